// The connector's Properties command: the property window's group mask from the selection's
// Types, and the window run over the note's panel manager and object layer.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "Common/KavelDialog.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/PropertyMain.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/List.h"
#include "orvi/Log.h"

namespace {

constexpr int kPropertiesTitle = 59429;  // "Properties"

// The static is constructed on first use and holds an empty function until a runner is set. An
// empty runner is a normal state here: openPropertyWindow tests it and falls back to DoModal.
CObjectPanelConnector::PropertyWindowRunner& PropertyRunner() {
    static CObjectPanelConnector::PropertyWindowRunner runner;
    return runner;
}

// The groups of one Type.
unsigned PagesOfType(int type, bool strokeLine) {
    using W = CObjectPropertyMain;
    // A type without a case yields 0, so it adds no groups to the mask built from the selection.
    // Type 26 is the one case that depends on strokeLine: it offers the line group alone when the
    // flag is set and the size group alone when it is not.
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 5:
        case 9:
        case 8:
        case 10:
            return W::kSizeBit | W::kFrameBit | W::kEffectBit;
        case 7:
            return W::kSizeBit | W::kFillBit | W::kLineBit;
        case 11:
            return W::kSizeBit | W::kEffectBit | W::kLineBit;
        case 12:
        case 13:
        case 14:
            return W::kSizeBit | W::kKeepRatioBit;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return W::kSizeBit | W::kFillBit | W::kLineBit | W::kFontBit | W::kParagraphBit;
        case 24:
            return W::kSizeBit;
        case 26:
            return strokeLine ? W::kLineBit : W::kSizeBit;
        default:
            return 0;
    }
}

// The selection's Types; the list's ints are freed here.
std::vector<int> SelectedTypes(ControlCore::ObjectManager* objects) {
    // An empty result covers a null manager, a list that fails to construct and a selection that
    // yields no types; openPropertyWindow treats them alike and opens nothing.
    std::vector<int> out;
    if (!objects) return out;
    Orvi::List list;
    if (!list.Construct()) return out;
    if (objects->getObjectTypeList(&list))
        for (int i = 0; i < list.GetCount(); ++i)
            if (const auto* type = static_cast<const int*>(list.Get(i))) out.push_back(*type);
    // This loop stands outside the success test above, so entries added before getObjectTypeList
    // reported failure are freed too. The values were copied into the result first, and the list
    // is emptied afterwards so that it keeps no dangling pointers.
    for (int i = 0; i < list.GetCount(); ++i) delete static_cast<int*>(list.Get(i));
    list.RemoveAll();
    return out;
}

}  // namespace

unsigned CObjectPanelConnector::PropertyPagesMask(const std::vector<int>& types, bool strokeLine,
                                                  bool keepRatio) {
    // The groups are a union over the selection: types 7 and 12 together give size, fill, line and
    // keep-ratio. The effect bit goes last, once every type has been added, and it depends on the
    // number of entries, not of distinct types: two objects of type 1 keep size and frame but lose
    // effect.
    unsigned mask = 0;
    for (int type : types) mask |= PagesOfType(type, strokeLine);
    if (keepRatio) mask |= CObjectPropertyMain::kKeepRatioBit;
    if (types.size() > 1) mask &= ~CObjectPropertyMain::kEffectBit;
    return mask;
}

void CObjectPanelConnector::SetPropertyWindowRunner(PropertyWindowRunner runner) {
    PropertyRunner() = std::move(runner);
}

void CObjectPanelConnector::openPropertyWindow() {
    ORVI_LOG(1, "[APP] ", "openPropertyWindow()");
    if (!m_objectManager || !m_panelManager) return;
    const std::vector<int> types = SelectedTypes(m_objectManager);
    if (types.empty()) return;
    const bool strokeLine = isLineEnabled();
    const unsigned mask =
        PropertyPagesMask(types, strokeLine, m_objectManager->findKeepRatioObject());
    if (mask == 0) return;
    // Reached only when there is a window to show; the returns above leave the note untouched.
    m_objectManager->updateNote();
    QWidget* owner = m_editorView ? m_editorView->window() : nullptr;
    // On the heap and watched: a window whose owner goes while it runs goes with it.
    QPointer<CObjectPropertyMain> window =
        new CObjectPropertyMain(m_panelManager.get(), m_objectManager, owner);
    window->setTitle(KavelString(kPropertiesTitle));
    window->setPropertyMask(mask);
    // toAlignedRect widens the fractional selection to whole pixels. Only the corner is mapped to
    // screen coordinates, since the size is the same in both.
    if (m_editorView && !m_selectionRect.isEmpty()) {
        const QRect view = m_selectionRect.toAlignedRect();
        window->setSelectionRect(QRect(m_editorView->mapToGlobal(view.topLeft()), view.size()));
    }
    if (PropertyRunner())
        PropertyRunner()(*window);
    else
        window->DoModal();
    // The QPointer turns null if the owner has already destroyed the window, and deleting null
    // does nothing. A runner must not keep its reference to the window past its return, because
    // the window ends here.
    delete window.data();
    if (m_editorView) m_editorView->setFocus();
}
