#include "Object/PropertyMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "Common/KavelDialog.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectListBoxEx.h"
#include "Object/PropertyFill.h"
#include "Object/PropertyFont.h"
#include "Object/PropertyFrame.h"
#include "Object/PropertyLine.h"
#include "Object/PropertyPanelLayer.h"
#include "Object/PropertyParagraph.h"
#include "Object/PropertySize.h"
#include "Object/PropertySketch.h"
#include "ObjectManager/ObjectManager.h"
#include "SettingView/SettingView.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kPropertyLogPrefix = "[APP] ";
constexpr int kPropertyCloseText = 59448;
constexpr float kPropertyDefaultDensity = 3.0f;

// Client rectangles of the list and the panes, and the Close button's right edge and top.
const QRect kPropertyMenuListRect(9, 8, 125, 333);
const QRect kPropertyPaneRect(142, 8, 403, 333);
constexpr int kPropertyCloseRight = 545;
constexpr int kPropertyCloseTop = 351;
constexpr int kPropertyCloseWidth = 90;
constexpr int kPropertyCloseHeight = 28;

struct PropertyGroupRow {
    unsigned bit;
    int titleId;
    int templateId;
};

constexpr PropertyGroupRow kPropertyGroups[CObjectPropertyMain::kGroupCount] = {
    {CObjectPropertyMain::kFontBit, 59427, CObjectPropertyFont::kTemplateId},
    {CObjectPropertyMain::kParagraphBit, 59428, CObjectPropertyParagraph::kTemplateId},
    {CObjectPropertyMain::kFillBit, 59422, CObjectPropertyFill::kTemplateId},
    {CObjectPropertyMain::kLineBit, 59423, CObjectPropertyLine::kTemplateId},
    {CObjectPropertyMain::kFrameBit, 59424, CObjectPropertyFrame::kTemplateId},
    {CObjectPropertyMain::kEffectBit, 59425, CObjectPropertySketch::kTemplateId},
    {CObjectPropertyMain::kSizeBit, 59426, CObjectPropertySize::kTemplateId},
};

CObjectPropertyPane* MakePropertyPane(CObjectPropertyMain::Group group,
                                      CObjectPropertyMain* owner) {
    switch (group) {
        case CObjectPropertyMain::kGroupFont:
            return new CObjectPropertyFont(owner, owner);
        case CObjectPropertyMain::kGroupParagraph:
            return new CObjectPropertyParagraph(owner, owner);
        case CObjectPropertyMain::kGroupFill:
            return new CObjectPropertyFill(owner, owner);
        case CObjectPropertyMain::kGroupLine:
            return new CObjectPropertyLine(owner, owner);
        case CObjectPropertyMain::kGroupFrame:
            return new CObjectPropertyFrame(owner, owner);
        case CObjectPropertyMain::kGroupEffect:
            return new CObjectPropertySketch(owner, owner);
        case CObjectPropertyMain::kGroupSize:
            return new CObjectPropertySize(owner, owner);
        default:
            return nullptr;
    }
}

QByteArray PropertyUtf8(const QString& text) {
    return text.toUtf8();
}

}  // namespace

unsigned CObjectPropertyMain::GroupBit(Group group) {
    return group >= 0 && group < kGroupCount ? kPropertyGroups[group].bit : 0u;
}
int CObjectPropertyMain::GroupTitleId(Group group) {
    return group >= 0 && group < kGroupCount ? kPropertyGroups[group].titleId : 0;
}
int CObjectPropertyMain::GroupTemplateId(Group group) {
    return group >= 0 && group < kGroupCount ? kPropertyGroups[group].templateId : 0;
}

CObjectPropertyMain::CObjectPropertyMain(ControlCore::ObjectPanelManager* panels,
                                         ControlCore::ObjectManager* objects, QWidget* parent)
    : CObjectPropertyMain(MakeObjectPropertyPanelLayer(panels), objects, parent) {}

CObjectPropertyMain::CObjectPropertyMain(std::unique_ptr<IObjectPropertyPanelLayer> layer,
                                         ControlCore::ObjectManager* objects, QWidget* parent)
    : CKavelDialog(kTemplateId, parent),
      m_layer(layer ? std::move(layer) : MakeObjectPropertyPanelLayer(nullptr)),
      m_objects(objects) {
    setObjectName(QStringLiteral("ObjectPropertyMain"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("Close"));
    m_close->setAutoDefault(true);
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CObjectPropertyMain::~CObjectPropertyMain() {
    if (m_filtering) qApp->removeEventFilter(this);
    // The panes go before the layer they reach through this window.
    for (auto& pane : m_panes) delete pane.data();
}

ControlCore::ObjectPanelManager* CObjectPropertyMain::panelManager() const {
    return m_layer->panelManager();
}

void CObjectPropertyMain::OnInitDialog() {
    if (m_initDone) return;
    m_initDone = true;
    ORVI_LOG(1, kPropertyLogPrefix, "OnInitDialog()");
    resize(kWidth, kHeight);
    if (parentWidget()) MoveCentredOver(this, parentWidget());

    m_menuList = new CObjectListBoxEx(this);
    m_menuList->m_nItemHeight = 30;
    m_menuList->m_bVScroll = false;
    m_menuList->Create(kPropertyMenuListRect, this, kMenuListId);
    m_menuList->setFocusPolicy(Qt::StrongFocus);
    connect(m_menuList, &QListWidget::currentRowChanged, this,
            [this](int row) { onMenuEntrySelected(row); });

    createPanes();

    m_close->setGeometry(kPropertyCloseRight - kPropertyCloseWidth, kPropertyCloseTop,
                         kPropertyCloseWidth, kPropertyCloseHeight);
    m_menuList->setFocus();
    onMenuTitleSet();
    m_close->setText(KavelString(kPropertyCloseText));
    resize(width() + kGrowWidth, height() + kGrowHeight);
    placeBesideSelection();
}

std::optional<QPoint> CObjectPropertyMain::PlaceBesideSelection(const QSize& frame,
                                                                const QRect& selection,
                                                                const QRect& screen) {
    if (frame.isEmpty() || selection.isEmpty() || screen.isEmpty()) return std::nullopt;
    if (frame.width() > screen.width() || frame.height() > screen.height()) return std::nullopt;
    // Level with the selection's top where the screen allows, else as near as it does.
    const int top = std::clamp(selection.top(), screen.top(), screen.bottom() + 1 - frame.height());
    const int right = selection.right() + 1 + kSelectionGap;
    if (right + frame.width() <= screen.right() + 1) return QPoint(right, top);
    const int left = selection.left() - kSelectionGap - frame.width();
    if (left >= screen.left()) return QPoint(left, top);
    const int below = selection.bottom() + 1 + kSelectionGap;
    if (below + frame.height() <= screen.bottom() + 1) {
        const int x =
            std::clamp(selection.left(), screen.left(), screen.right() + 1 - frame.width());
        return QPoint(x, below);
    }
    return std::nullopt;
}

void CObjectPropertyMain::placeBesideSelection() {
    if (m_selectionRect.isEmpty()) return;
    QScreen* screen = QGuiApplication::screenAt(m_selectionRect.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The window manager's frame is not there before the first showing: its title bar and
    // borders are reckoned from the style.
    const int border = 4;
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight) + border;
    const QSize frame(width() + 2 * border, height() + title + border);
    if (const std::optional<QPoint> at =
            PlaceBesideSelection(frame, m_selectionRect, screen->availableGeometry()))
        move(*at);  // a window's position is its frame's
}

void CObjectPropertyMain::createPanes() {
    for (int g = 0; g < kGroupCount; ++g) {
        const auto group = static_cast<Group>(g);
        if (!(m_mask & GroupBit(group))) continue;
        CObjectPropertyPane* pane = MakePropertyPane(group, this);
        if (!pane) continue;
        pane->setGeometry(kPropertyPaneRect);
        pane->show();
        m_panes[g] = pane;
        pane->InitialUpdate();
    }
}

void CObjectPropertyMain::onMenuTitleSet() {
    ORVI_LOG(1, kPropertyLogPrefix, "onMenuTitleSet(title =%s, property =%u)",
             PropertyUtf8(m_title).constData(), m_mask);
    m_layer->hideObjectPanel();
    setWindowTitle(m_title);
    if (!m_menuList) return;
    const QSignalBlocker block(m_menuList);
    m_menuList->clear();
    m_entryCount = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        const auto group = static_cast<Group>(g);
        if (!m_panes[g]) continue;
        m_menuList->addItem(KavelString(GroupTitleId(group)));
        m_entryGroups[static_cast<size_t>(m_entryCount++)] = group;
    }
    if (m_entryCount > 0) showGroup(m_entryGroups[0]);
    if (m_panes[kGroupSize] && (m_mask & kKeepRatioBit))
        static_cast<CObjectPropertySize*>(m_panes[kGroupSize].data())->SetKeepRatioLocked(true);
    m_current = m_entryCount > 0 ? 0 : -1;
    if (m_entryCount > 0) m_menuList->setCurrentRow(0);
}

void CObjectPropertyMain::showGroup(Group group) {
    setUpdatesEnabled(false);
    for (int g = 0; g < kGroupCount; ++g)
        if (m_panes[g] && g != group) m_panes[g]->hide();
    if (group >= 0 && group < kGroupCount && m_panes[group]) m_panes[group]->show();
    setUpdatesEnabled(true);
}

void CObjectPropertyMain::onMenuSet(const QString& title) {
    for (int g = 0; g < kGroupCount; ++g) {
        const auto group = static_cast<Group>(g);
        if (m_panes[g] && KavelString(GroupTitleId(group)) == title) {
            showGroup(group);
            return;
        }
    }
    showGroup(kGroupCount);
}

void CObjectPropertyMain::onMenuEntrySelected(int index) {
    const QString text =
        m_menuList && m_menuList->item(index) ? m_menuList->item(index)->text() : QString();
    ORVI_LOG(1, kPropertyLogPrefix, "OnLbnSelchangeMenulist(index =%d, str =%s)", index,
             PropertyUtf8(text).constData());
    if (index == m_current) return;
    if (index < 0 || index >= m_entryCount) return;
    m_current = index;
    showGroup(m_entryGroups[static_cast<size_t>(index)]);
}

CObjectPropertyMain::Group CObjectPropertyMain::groupOfEntry(int index) const {
    if (index < 0 || index >= m_entryCount) return kGroupCount;
    return m_entryGroups[static_cast<size_t>(index)];
}

CObjectPropertyPane* CObjectPropertyMain::pane(Group group) const {
    return group >= 0 && group < kGroupCount ? m_panes[group].data() : nullptr;
}

CObjectPropertyPane* CObjectPropertyMain::currentPane() const {
    return pane(groupOfEntry(m_current));
}

void CObjectPropertyMain::focusCloseButton() {
    m_close->setFocus(Qt::TabFocusReason);
}

void CObjectPropertyMain::reject() {
    done(IDCANCEL);
}

void CObjectPropertyMain::showEvent(QShowEvent* event) {
    if (!m_initDone) OnInitDialog();
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    CKavelDialog::showEvent(event);
}

void CObjectPropertyMain::hideEvent(QHideEvent* event) {
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    CKavelDialog::hideEvent(event);
}

bool CObjectPropertyMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver || (receiver != this && !isAncestorOf(receiver))) return false;
    // Only the first delivery, to the window's focus widget (the key then travels up).
    QWidget* focus = focusWidget();
    if (receiver != (focus ? focus : this)) return false;
    return handleKeyBeforeDispatch(receiver, static_cast<QKeyEvent*>(event));
}

bool CObjectPropertyMain::handleKeyBeforeDispatch(QWidget* receiver, QKeyEvent* event) {
    for (QWidget* w = receiver; w && w != this; w = w->parentWidget())
        if (auto* hook = dynamic_cast<IObjectPropertyKeyHook*>(w))
            if (hook->PreTranslateKey(event)) return true;
    if (event->key() != Qt::Key_Tab) return false;
    if (receiver == m_close) {
        if (m_menuList) m_menuList->setFocus(Qt::TabFocusReason);
        return true;
    }
    CObjectPropertyPane* shown = pane(groupOfEntry(m_menuList ? m_menuList->currentRow() : -1));
    return shown && shown->FocusFromTab();
}

// ---- Bridge operations

void CObjectPropertyMain::setFontValue(const QString& font) {
    ORVI_LOG(1, kPropertyLogPrefix, "setFontValue(font =%s)", PropertyUtf8(font).constData());
    m_layer->setTextFontName(font);
}

QString CObjectPropertyMain::getFontValue() {
    QString font;
    if (!m_layer->getTextFontName(font)) font.clear();
    ORVI_LOG(1, kPropertyLogPrefix, "getFontValue()");
    return font;
}

void CObjectPropertyMain::setFontSize(int size) {
    ORVI_LOG(1, kPropertyLogPrefix, "setFontSize(fontSize =%d)", size);
    m_layer->setTextSize(static_cast<float>(size));
    if (auto* sizePane = static_cast<CObjectPropertySize*>(m_panes[kGroupSize].data()))
        sizePane->RefreshObjectSize();
}

int CObjectPropertyMain::getFontSize() {
    const float value = m_layer->getTextSize();
    // Truncated toward zero; what cannot be an int reads as none.
    const int size =
        std::isfinite(value) && std::fabs(value) < 2.0e9f ? static_cast<int>(value) : -1;
    ORVI_LOG(1, kPropertyLogPrefix, "getFontSize(fontSize =%d)", size);
    return size;
}

void CObjectPropertyMain::setFontColor(int argb) {
    ORVI_LOG(1, kPropertyLogPrefix, "setFontColor(colorREF =%d)", argb);
    m_layer->setTextColor(argb);
}

void CObjectPropertyMain::setFontBoldCheck(bool on) {
    ORVI_LOG(1, kPropertyLogPrefix, "setFontBoldCheck(boldCheck =%d)", on ? 1 : 0);
    m_layer->setTextStyle(1, on);
}

void CObjectPropertyMain::setFontItalicCheck(bool on) {
    ORVI_LOG(1, kPropertyLogPrefix, "setFontItalicCheck(italicCheck =%d)", on ? 1 : 0);
    m_layer->setTextStyle(2, on);
}

void CObjectPropertyMain::setFontUnderlineCheck(bool on) {
    ORVI_LOG(1, kPropertyLogPrefix, "setFontUnderlineCheck(underlineCheck =%d)", on ? 1 : 0);
    m_layer->setTextStyle(4, on);
}

int CObjectPropertyMain::getFontStyle() {
    const int style = m_layer->getTextStyle();
    ORVI_LOG(1, kPropertyLogPrefix, "getFontStyle(fontStyle =%d)", style);
    return style;
}

void CObjectPropertyMain::setParagraphLineSize(float spacing, int mode) {
    ORVI_LOG(1, kPropertyLogPrefix, "setParagraphLineSize(lineSize =%f)",
             static_cast<double>(spacing));
    m_layer->setTextLineSpacing(spacing, mode);
}

float CObjectPropertyMain::getParagraphLineSize() {
    const float spacing = m_layer->getTextLineSpacing();
    ORVI_LOG(1, kPropertyLogPrefix, "getParagraphLineSize(paragraphLineSize =%f)",
             static_cast<double>(spacing));
    return spacing;
}

int CObjectPropertyMain::getParagraphLineValueOption() {
    const int mode = m_layer->getTextLineSpacingMode();
    ORVI_LOG(1, kPropertyLogPrefix, "getParagraphLineValueOption(paragraphLineValueOption =%d)",
             mode);
    return mode;
}

void CObjectPropertyMain::setParagraphLineValueSort(int align) {
    ORVI_LOG(1, kPropertyLogPrefix, "setParagraphLineValueSort(lineValueSort =%d)", align);
    m_layer->setTextAlign(align);
}

void CObjectPropertyMain::setFillColorREF(int argb) {
    ORVI_LOG(1, kPropertyLogPrefix, "setFillColorREF(colorREF =%d)", argb);
    m_layer->setFill(argb);
}

void CObjectPropertyMain::setLineColorREF(int argb) {
    ORVI_LOG(1, kPropertyLogPrefix, "setLineColorREF(colorREF =%d)", argb);
    m_layer->setLineColor(argb);
}

void CObjectPropertyMain::setLineSize(int size) {
    ORVI_LOG(1, kPropertyLogPrefix, "setLineSize(nSize =%d)", size);
    m_layer->setLineSize(size);
}

int CObjectPropertyMain::getLineSize() {
    const int size = m_layer->getLineSize();
    ORVI_LOG(1, kPropertyLogPrefix, "getLineSize(size =%d)", size);
    return size;
}

int CObjectPropertyMain::getMinLineSize() {
    const int size = m_layer->getMinLineSize();
    ORVI_LOG(1, kPropertyLogPrefix, "getMinLineSize(size =%d)", size);
    return size;
}

int CObjectPropertyMain::getMaxLineSize() {
    const int size = m_layer->getMaxLineSize();
    ORVI_LOG(1, kPropertyLogPrefix, "getMaxLineSize(size =%d)", size);
    return size;
}

void CObjectPropertyMain::setBorderNone() {
    ORVI_LOG(1, kPropertyLogPrefix, "setBorderNone()");
    m_layer->setBorderNone();
}

void CObjectPropertyMain::setBorderColor(int argb) {
    ORVI_LOG(1, kPropertyLogPrefix, "setBorderColor(color =%d)", argb);
    m_layer->setBorderColor(argb);
}

int CObjectPropertyMain::getBorderColor() {
    const int colour = m_layer->getBorderColor();
    ORVI_LOG(1, kPropertyLogPrefix, "getBorderColor(color =%d)", colour);
    return colour;
}

void CObjectPropertyMain::setBorderWidth(int width) {
    ORVI_LOG(1, kPropertyLogPrefix, "setBorderWidth(nSize =%d)", width);
    m_layer->setBorderWidth(static_cast<float>(width));
}

int CObjectPropertyMain::getBorderWidth() {
    const float value = m_layer->getBorderWidth();
    const int width =
        std::isfinite(value) && std::fabs(value) < 2.0e9f ? static_cast<int>(value) : -1;
    ORVI_LOG(1, kPropertyLogPrefix, "getBorderWidth(size =%d)", width);
    return width;
}

void CObjectPropertyMain::setImageBorder(const QString& path, int index, int stretchLeft,
                                         int stretchTop, int stretchRight, int stretchBottom,
                                         float insetLeft, float insetTop, float insetRight,
                                         float insetBottom) {
    ORVI_LOG(1, kPropertyLogPrefix,
             "setImageBorder(filePath =%s, rect.bottom =%f, rect.left =%f, rect.right =%f, "
             "rect.top =%f)",
             PropertyUtf8(path).constData(), static_cast<double>(insetBottom),
             static_cast<double>(insetLeft), static_cast<double>(insetRight),
             static_cast<double>(insetTop));
    m_layer->setImageBorder(path, index, stretchLeft, stretchTop, stretchRight, stretchBottom,
                            insetLeft, insetTop, insetRight, insetBottom);
}

void CObjectPropertyMain::setSketchEffect(int type, int level) {
    ORVI_LOG(1, kPropertyLogPrefix, "setSketchEffect(sketchIType =%d, sketchIndex =%d)", type,
             level);
    m_layer->setSketchEffect(type, level);
}

void CObjectPropertyMain::setObjectRect(float width, float height) {
    ORVI_LOG(1, kPropertyLogPrefix, "setObjectRect(width =%f, height =%f)",
             static_cast<double>(width), static_cast<double>(height));
    m_layer->setObjectRect(width, height);
}

float CObjectPropertyMain::getObjectWidth() {
    const float width = m_layer->getObjectWidth();
    ORVI_LOG(1, kPropertyLogPrefix, "getObjectWidth(mObjectWidth =%f)", static_cast<double>(width));
    return width;
}

float CObjectPropertyMain::getObjectHeight() {
    const float height = m_layer->getObjectHeight();
    ORVI_LOG(1, kPropertyLogPrefix, "getObjectHeight(mObjectHeight =%f)",
             static_cast<double>(height));
    return height;
}

void CObjectPropertyMain::setSizeKeepRatioCheck(bool keep) {
    ORVI_LOG(1, kPropertyLogPrefix, "setSizeKeepRatioCheck(keep =%d)", keep ? 1 : 0);
    m_layer->setKeepRatio(keep);
}

bool CObjectPropertyMain::getSizeKeepRatioCheck() {
    const bool keep = m_layer->getKeepRatio();
    ORVI_LOG(1, kPropertyLogPrefix, "getSizeKeepRatioCheck(keep =%d)", keep ? 1 : 0);
    return keep;
}

unsigned CObjectPropertyMain::getFill() {
    return m_layer->getFill();
}

int CObjectPropertyMain::getBorderType() {
    return m_layer->getBorderType();
}

float CObjectPropertyMain::noteDensity() {
    ControlCore::NoteHelper* note = m_objects ? m_objects->getNote() : nullptr;
    if (!note || !note->isConstructed() || !note->getNoteDocHelper()) return 0.0f;
    const auto* view = note->getSettingView();
    return view ? view->getDensity() : 0.0f;
}

float CObjectPropertyMain::getDensity() {
    if (m_density > 0.0f && std::isfinite(m_density)) return m_density;
    // A density that is not finite or not above 0 would divide the text sizes by nothing.
    const float density = noteDensity();
    m_density = std::isfinite(density) && density > 0.0f ? density : kPropertyDefaultDensity;
    return m_density;
}
