// The connector's property operations for the text and selection forms: font, size, style,
// alignment and colour of text boxes, fill, and the colour and width of lines and borders,
// which go to borders, lines or both by what the selection has.

#include <QString>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Note/NoteTextObjectConnector.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectPanelStroke/ObjectPanelStroke.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/List.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kPrefix = "[APP] ";

// Line/border kinds of a selection.
constexpr int kBorders = 1;
constexpr int kLines = 2;
// Equals kBorders | kLines (1 | 2), so testing a result with & kLines is true for 2 and 3 and
// false for 1.
constexpr int kBoth = 3;

// Handled apart from the other outlined Types, because its outline counts only when a pen is
// visible.
constexpr int kTypeStroke = 26;

// Compares through ObjectUtil::isEqualType, not with ==, and stops at the first match; an empty
// list gives false.
bool isType(int type, std::initializer_list<int> types) {
    return std::any_of(types.begin(), types.end(),
                       [type](int t) { return ObjectUtil::isEqualType(type, t); });
}
bool isTextBoxType(int type) {
    // A plain range check with both ends included: 17 and 21 pass, 16 and 22 don't.
    return type >= 17 && type <= 21;
}

// The selection's Type values; empty without an object manager or a selection.
std::vector<int> selectionTypes(ControlCore::ObjectManager* objects) {
    std::vector<int> out;
    if (!objects) return out;
    Orvi::List list;
    if (!list.Construct()) return out;
    // The list receives pointers to ints, whose values are copied out here; null entries are
    // skipped.
    if (objects->getObjectTypeList(&list)) {
        for (int i = 0; i < list.GetCount(); ++i)
            if (const auto* type = static_cast<const int*>(list.Get(i))) out.push_back(*type);
    }
    // The ints belong to this function and are freed whatever getObjectTypeList returned, so
    // entries added before a failure don't leak. RemoveAll comes last because the deletion needs
    // the pointers still in the list.
    for (int i = 0; i < list.GetCount(); ++i) delete static_cast<int*>(list.Get(i));
    list.RemoveAll();
    return out;
}

// The text form's view of the active note's connector.
class CObjectTextConnector : public INoteTextObjectConnector {
public:
    void setFontName(const QString& name) override {
        // The text form has the panel hidden before the font changes, hence true. As in every
        // setter of this class, the call does nothing when no connector is active.
        if (auto* c = CObjectPanelConnector::Active()) c->setFontName(name, true);
    }
    void setFontSize(float size) override {
        if (auto* c = CObjectPanelConnector::Active()) c->setFontSize(size);
    }
    void setFontStyle(int bit, bool on) override {
        // The connector takes the switch as an int and tests it against zero, so the bool becomes
        // 1 or 0.
        if (auto* c = CObjectPanelConnector::Active()) c->setFontStyle(bit, on ? 1 : 0);
    }
    void setFontAlign(int align) override {
        if (auto* c = CObjectPanelConnector::Active()) c->setFontAlign(align);
    }
    void setFontColor(int argb) override {
        if (auto* c = CObjectPanelConnector::Active()) c->setFontColor(argb);
    }
    void setFillColor(int argb) override {
        if (auto* c = CObjectPanelConnector::Active()) c->setFillColor(argb);
    }
    void setLineColor(int argb) override {
        if (auto* c = CObjectPanelConnector::Active()) c->setLineColor(argb);
    }
    int getLineColor() override {
        auto* c = CObjectPanelConnector::Active();
        // 0 stands for no active connector; -1 comes through from the connector when border and
        // line colours differ.
        return c ? c->getLineColor() : 0;
    }
    void setLineSize(int size) override {
        // The form works in whole widths and the connector in floats, so sizes are converted in
        // both directions.
        if (auto* c = CObjectPanelConnector::Active()) c->setLineSize(static_cast<float>(size));
    }
    int getLineSize() override {
        auto* c = CObjectPanelConnector::Active();
        // The cast drops any fraction, so a border width of 2.7 reads as 2, while the connector's
        // -1.0 for differing widths stays -1.
        return c ? static_cast<int>(c->getLineSize()) : 0;
    }
    void setBringToFront() override {
        if (auto* c = CObjectPanelConnector::Active()) c->setBringToFront();
    }
    void setSendToBack() override {
        if (auto* c = CObjectPanelConnector::Active()) c->setSendToBack();
    }
};

}  // namespace

// The lookup gives null while no connector is active, so a caller has to check it. The adapter
// itself is static, so a pointer obtained earlier stays valid after its connector is gone; its
// methods then find no connector, or whichever one is active by that time.
void CObjectPanelConnector::InstallTextConnector() {
    CNoteTextObjectConnector::SetLookup([]() -> INoteTextObjectConnector* {
        // Stateless: every call looks the active connector up anew.
        static CObjectTextConnector adapter;
        return CObjectPanelConnector::Active() ? &adapter : nullptr;
    });
}

void CObjectPanelConnector::setFontName(const QString& font, bool hidePanel) {
    ORVI_LOG(1, kPrefix, "setFontName(font = %s)", font.toUtf8().constData());
    if (!m_panelManager) return;
    // The one text setter where hiding is the caller's choice; the font is set either way.
    if (hidePanel) m_panelManager->hideObjectPanel();
    m_panelManager->setTextFontName(font);
}

void CObjectPanelConnector::setFontSize(float size) {
    ORVI_LOG(1, kPrefix, "setFontSize(size = %f)", static_cast<double>(size));
    if (!m_panelManager) return;
    // The panel is hidden before the change goes to the manager, the order the setters here share.
    m_panelManager->hideObjectPanel();
    m_panelManager->setTextSize(size);
}

void CObjectPanelConnector::setFontStyle(int style, int on) {
    ORVI_LOG(1, kPrefix, "setFontStyle(style = %d)", style);
    if (!m_panelManager) return;
    m_panelManager->hideObjectPanel();
    // Any nonzero value switches the style on, so 1 and 4 act alike.
    m_panelManager->setTextStyle(style, on != 0);
}

void CObjectPanelConnector::setFontAlign(int align) {
    ORVI_LOG(1, kPrefix, "setFontAlign(align = %d)", align);
    if (!m_panelManager) return;
    m_panelManager->hideObjectPanel();
    m_panelManager->setTextAlign(align);
}

void CObjectPanelConnector::setFontColor(int argb) {
    ORVI_LOG(1, kPrefix, "setFontColor(color = %d)", argb);
    if (!m_panelManager) return;
    m_panelManager->hideObjectPanel();
    m_panelManager->setTextColor(argb);
}

void CObjectPanelConnector::setFillColor(int argb) {
    ORVI_LOG(1, kPrefix, "setFillColor(color = %d)", argb);
    if (!m_panelManager) return;
    m_panelManager->hideObjectPanel();
    m_panelManager->setFill(argb);
}

int CObjectPanelConnector::getFillColor() {
    ORVI_LOG(1, kPrefix, "getFillColor()");
    // Without a manager the answer is -1, unlike the line getters below, which give 0.
    if (!m_panelManager) return -1;
    return static_cast<int>(m_panelManager->getFill());
}

void CObjectPanelConnector::setLineColor(int argb) {
    ORVI_LOG(1, kPrefix, "setLineColor(color = %d)", argb);
    if (!m_panelManager) return;
    m_panelManager->hideObjectPanel();
    // Asks the manager what the selection has and sends the colour only there. With neither
    // borders nor lines the default case applies: the panel has been hidden already, but no colour
    // changes.
    switch (m_panelManager->selectAllObjectInCurrentPageDoc()) {
        case kBorders:
            m_panelManager->setBorderColor(argb);
            break;
        case kLines:
            m_panelManager->setLineColor(argb);
            break;
        case kBoth:
            m_panelManager->setBorderColor(argb);
            // The kind is queried again after the border step instead of reusing the first answer.
            // Lines get the colour only if the new result still has the line bit, so 2 or 3 goes
            // on and 1 stops here.
            if (m_panelManager->selectAllObjectInCurrentPageDoc() & kLines)
                m_panelManager->setLineColor(argb);
            break;
        default:
            break;
    }
}

// One colour for the whole selection: that of its borders or its lines, or, when it has both, the
// common colour, with -1 if they differ. It is 0 without a manager or when there is neither.
// Unlike the setters it leaves the panel open.
int CObjectPanelConnector::getLineColor() {
    if (!m_panelManager) return 0;
    switch (m_panelManager->selectAllObjectInCurrentPageDoc()) {
        case kBorders:
            return m_panelManager->getBorderColor();
        case kLines:
            return m_panelManager->getLineColor();
        case kBoth: {
            const int border = m_panelManager->getBorderColor();
            return border == m_panelManager->getLineColor() ? border : -1;
        }
        default:
            return 0;
    }
}

void CObjectPanelConnector::setLineSize(float size) {
    ORVI_LOG(1, kPrefix, "setLineSize(size = %f)", static_cast<double>(size));
    if (!m_panelManager) return;
    m_panelManager->hideObjectPanel();
    switch (m_panelManager->selectAllObjectInCurrentPageDoc()) {
        case kBorders:
            m_panelManager->setBorderWidth(size);
            break;
        case kLines:
            // Line widths are whole numbers in the manager while border widths are floats, so 2.5
            // reaches lines as 2 but borders as 2.5.
            m_panelManager->setLineSize(static_cast<int>(size));
            break;
        case kBoth:
            m_panelManager->setBorderWidth(size);
            // Same fresh query as for the colour: the line width follows only if the selection
            // still has lines after the border change.
            if (m_panelManager->selectAllObjectInCurrentPageDoc() & kLines)
                m_panelManager->setLineSize(static_cast<int>(size));
            break;
        default:
            break;
    }
}

float CObjectPanelConnector::getLineSize() {
    ORVI_LOG(1, kPrefix, "getLineSize()");
    if (!m_panelManager) return 0;
    switch (m_panelManager->selectAllObjectInCurrentPageDoc()) {
        case kBorders:
            return m_panelManager->getBorderWidth();
        case kLines:
            return static_cast<float>(m_panelManager->getLineSize());
        case kBoth: {
            const float border = m_panelManager->getBorderWidth();
            return border == static_cast<float>(m_panelManager->getLineSize()) ? border : -1.0f;
        }
        default:
            return 0;
    }
}

float CObjectPanelConnector::getMaxLineSize() {
    ORVI_LOG(1, kPrefix, "getMaxLineSize()");
    if (!m_panelManager) return 0;
    switch (m_panelManager->selectAllObjectInCurrentPageDoc()) {
        case kBorders:
            return static_cast<float>(m_panelManager->getMaxBorderWidth());
        case kLines:
            return static_cast<float>(m_panelManager->getMaxLineSize());
        case kBoth:
            // The smaller maximum wins, since a larger width would exceed the limit of one of the
            // kinds.
            return static_cast<float>(
                std::min(m_panelManager->getMaxBorderWidth(), m_panelManager->getMaxLineSize()));
        default:
            return 0;
    }
}

float CObjectPanelConnector::getMinLineSize() {
    ORVI_LOG(1, kPrefix, "getMinLineSize()");
    if (!m_panelManager) return 0;
    switch (m_panelManager->selectAllObjectInCurrentPageDoc()) {
        case kBorders:
            return static_cast<float>(m_panelManager->getMinBorderWidth());
        case kLines:
            return static_cast<float>(m_panelManager->getMinLineSize());
        case kBoth:
            // The larger minimum wins, for the matching reason at the lower end.
            return static_cast<float>(
                std::max(m_panelManager->getMinBorderWidth(), m_panelManager->getMinLineSize()));
        default:
            return 0;
    }
}

// One matching object is enough: Type 7 or a text box Type. An empty selection or a missing object
// manager gives an empty list and so false.
bool CObjectPanelConnector::isFillEnabled() {
    for (int type : selectionTypes(m_objectManager))
        if (ObjectUtil::isEqualType(type, 7) || isTextBoxType(type)) return true;
    return false;
}

bool CObjectPanelConnector::isLineEnabled() {
    for (int type : selectionTypes(m_objectManager)) {
        // These Types count as outlined by their Type alone, without looking at colour or width.
        if (isType(type, {1, 2, 3, 5, 7, 8, 9, 10, 11}) || isTextBoxType(type)) return true;
        // A stroke's pen can be read only through the panel manager, so without one strokes are
        // passed over and the remaining Types still decide.
        if (!ObjectUtil::isEqualType(type, kTypeStroke) || !m_panelManager) continue;
        // The stroke panel is asked first; the list panel is tried only when the cast yields null,
        // which covers both a missing panel and one of another class. A stroke panel with a
        // transparent pen therefore ends the check for this entry, and the loop moves on.
        if (auto* stroke =
                dynamic_cast<ControlCore::ObjectPanelStroke*>(m_panelManager->getStrokePanel())) {
            if (!stroke->isTransperentPen()) return true;
        } else if (auto* list = dynamic_cast<ControlCore::ObjectPanelList*>(
                       m_panelManager->getListPanel())) {
            // A single visible pen among the listed objects is enough for true.
            if (!list->isAllTransparentPen()) return true;
        }
    }
    return false;
}

// The interface's entry to the same test, so callers through either name get the same answer.
bool CObjectPanelConnector::HasFillableType() {
    return isFillEnabled();
}

bool CObjectPanelConnector::HasOutlinedType() {
    return isLineEnabled();
}
