#include "Note/NoteObjectPanelSlot.h"

#include <memory>
#include <utility>

namespace {

CNoteObjectPanelSlot::Maker& SlotMaker() {
    static CNoteObjectPanelSlot::Maker maker;
    return maker;
}

}  // namespace

void CNoteObjectPanelSlot::SetMaker(Maker maker) {
    SlotMaker() = std::move(maker);
}

std::unique_ptr<INoteObjectPanelSlot> CNoteObjectPanelSlot::Make(
    QWidget* editorView, ControlCore::NoteHelper* note, ControlCore::ObjectManager* objects) {
    const Maker& maker = SlotMaker();
    return maker ? maker(editorView, note, objects) : nullptr;
}
