// A small shared library for the exports check's own tests: an exported QObject class, a public
// function, and (when built with FIXTURE_LEAK) an exported function no public header declares.
#include "orvi/ExportsFixture.h"

#include "orvi/ExportedListener.h"

namespace Orvi {

ExportedListener::ExportedListener(QObject* parent) : QObject(parent) {}

ExportedListener::~ExportedListener() = default;

int ExportedListener::count() const {
    return count_;
}

void ExportedListener::bump() {
    emit changed(++count_);
}

int fixtureVersion() {
    return 1;
}

#ifdef FIXTURE_LEAK
FIXTURE_EXPORT int leakedHelper() {
    return 2;
}
#endif

}  // namespace Orvi
