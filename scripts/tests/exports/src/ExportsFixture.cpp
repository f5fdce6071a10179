// A small shared library for the exports check's own tests: an exported QObject class, a public
// function, and (when built with FIXTURE_LEAK) an exported function no public header declares.
#include "orvi/ExportsFixture.h"

#include <QString>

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
    // Taking the address of an inline member of Qt's exported QString (declared in the class,
    // defined inline after it) makes the compiler emit a weak copy with Qt's visibility, as an
    // unoptimised build does for every call it does not inline: the check must take it for
    // Qt's name, not this library's.
    static QChar& (QString::*volatile at)(qsizetype) = &QString::operator[];
    QString one(QStringLiteral("1"));
    return (one.*at)(0) == QLatin1Char('1') ? 1 : 0;
}

#ifdef FIXTURE_LEAK
FIXTURE_EXPORT int leakedHelper() {
    return 2;
}
#endif

}  // namespace Orvi
