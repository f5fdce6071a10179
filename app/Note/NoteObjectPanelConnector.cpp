#include "Note/NoteObjectPanelConnector.h"

#include <utility>

namespace {

CNoteObjectPanelConnection::Lookup& ConnectorLookup() {
    static CNoteObjectPanelConnection::Lookup lookup;
    return lookup;
}

}  // namespace

void CNoteObjectPanelConnection::SetConnectorLookup(Lookup lookup) {
    ConnectorLookup() = std::move(lookup);
}

INoteObjectPanelConnector* CNoteObjectPanelConnection::GetActiveConnector() {
    const Lookup& lookup = ConnectorLookup();
    return lookup ? lookup() : nullptr;
}
