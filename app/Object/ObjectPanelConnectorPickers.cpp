// The date and time objects' commands of the panel connector.

#include <memory>

#include "Object/DateTimePickerDlg.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[APP] ";
}

// Wraps the note's panel manager in a panel layer made for this one command, then hands it to the
// picker; without a manager no picker opens.
void CObjectPanelConnector::pickDate() {
    ORVI_LOG(1, kLogPrefix, "pickDate()");
    if (!m_panelManager) return;
    // The layer dies when this method returns, so nothing started by the picker may keep the
    // reference.
    const std::unique_ptr<IDateTimePanelLayer> panels =
        DateTimePicker::PanelLayerOf(*m_panelManager);
    DateTimePicker::PickDate(*panels, m_editorView);
}

void CObjectPanelConnector::pickStartTime() {
    ORVI_LOG(1, kLogPrefix, "pickStartTime()");
    if (!m_panelManager) return;
    const std::unique_ptr<IDateTimePanelLayer> panels =
        DateTimePicker::PanelLayerOf(*m_panelManager);
    // Built anew from the manager for each command, so no layer state carries over from the date
    // command.
    DateTimePicker::PickStartTime(*panels, m_editorView);
}

void CObjectPanelConnector::pickEndTime() {
    ORVI_LOG(1, kLogPrefix, "pickEndTime()");
    if (!m_panelManager) return;
    const std::unique_ptr<IDateTimePanelLayer> panels =
        DateTimePicker::PanelLayerOf(*m_panelManager);
    // The view is a QPointer, which turns null once the widget is destroyed.
    DateTimePicker::PickEndTime(*panels, m_editorView);
}
