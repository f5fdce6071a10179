#include "orvi/OrviTextBox.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTabletEvent>
#include <QTransform>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "CommandEvent/OrviCommandEvent.h"
#include "Text/TextBoxLayout/TextBoxLayout.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace Orvi {

const int OrviTextBox::INPUT_END_MESSAGE = 1;
const int OrviTextBox::INPUT_DELAY = 200;
const int OrviTextBox::CURSOR_BLINK_MESSAGE = 100;
const int OrviTextBox::CURSOR_DELAY = 600;
const int OrviTextBox::CURSOR_RESUME_BLINK_MESSAGE = 200;
const int OrviTextBox::CURSOR_POSE_BLINK_MESSAGE = 300;
const int OrviTextBox::SCROLLBAR_MESSAGE = 400;
const int OrviTextBox::SCROLLBAR_DELAY = 1000;
const int OrviTextBox::UPDATE_TEXTBOX = 9998;
const int OrviTextBox::TEXT_INPUT_LIMITED = 5000;
const int OrviTextBox::MOVE_TEXT_LENGTH = 20;
const int OrviTextBox::DEFAULT_CONTEXTMENU_DELAY = 5000;
const int OrviTextBox::CURSOR_WIDTH = 1;
const int OrviTextBox::SCROLL_BAR_WIDTH = 4;
const int OrviTextBox::DEFAULT_PADDING = 5;
const int OrviTextBox::BORDER_STATIC_LINE_WIDTH = 4;
const uint32_t OrviTextBox::PRESS_AREA_COLOR_DARK = 0x50136A90;
const uint32_t OrviTextBox::PRESS_AREA_COLOR_LIGHT = 0x8079CAF2;
const uint32_t OrviTextBox::SCROLL_BAR_COLOR = 0x805F5F5F;
const float OrviTextBox::ITALIC_ANGLE_IN_DEGREE = 15.0f;
const float OrviTextBox::SIN_15_DEGREE = float(std::sin(15.0 * M_PI / 180.0));
const int OrviTextBox::HANDLE_START = 0;
const int OrviTextBox::HANDLE_MIDDLE = 1;
const int OrviTextBox::HANDLE_END = 2;
const int OrviTextBox::HANDLE_MAX = 3;
const int OrviTextBox::CUE_TOP = 0;
const int OrviTextBox::CUE_BOTTOM = 1;
const int OrviTextBox::CUE_MAX = 2;
const unsigned short OrviTextBox::CR_CHAR = 13;
const unsigned short OrviTextBox::LF_CHAR = 10;
const unsigned short OrviTextBox::SPACE_CHAR = 32;
const unsigned short OrviTextBox::TAB_CHAR = 9;
const bool OrviTextBox::DBG = true;

OrviTextBoxActionEventListener::OrviTextBoxActionEventListener() = default;
OrviTextBoxActionEventListener::OrviTextBoxActionEventListener(
    const OrviTextBoxActionEventListener&) = default;
OrviTextBoxActionEventListener& OrviTextBoxActionEventListener::operator=(
    const OrviTextBoxActionEventListener&) = default;
OrviTextBoxActionEventListener::~OrviTextBoxActionEventListener() = default;

namespace {

// The shorter side of the primary screen in pixels; 0 without a screen.
int ScreenShortSide() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QSize size = screen->size();
    return std::min(size.width(), size.height());
}

}  // namespace

// The window's state beside its layout: the listener, the context menu holder and the flags
// the control sets. Also the layout's host, reporting to the listener.
class OrviTextBoxImpl : public TextBoxLayout::Host {
public:
    OrviTextBoxImpl(OrviTextBox* owner, int pageWidth, int pageHeight)
        : box(owner), layout(this, float(pageWidth), float(pageHeight)) {}

    void RequestCoordinateInfo(ControlCoordinateInfo* info) override {
        if (listener) listener->OnRequestCoordinateInfo(info);
    }
    void RequestScroll(float dx, float dy) override {
        if (!listener) return;
        listener->OnRequestScroll(dx, dy);
        listener->OnObjectChanged(layout.GetObject(), false);
    }
    void ObjectChanged(bool flag) override {
        if (listener) listener->OnObjectChanged(layout.GetObject(), flag);
    }
    void ShowScrollBar() override { scrollBarShown = true; }
    void HideCursorHandleAndMenu() override { HideMenu(); }
    int ParentHeight() override { return box->parentWidget() ? box->parentWidget()->height() : 0; }
    void InvalidateParent() override {
        if (box->parentWidget()) box->parentWidget()->update();
    }

    void HideMenu() {
        if (menu) menu->hide();
    }

    // The caret before index in view pixels: the box-unit caret moved by the box's corner and
    // the text's pan, through the host's geometry.
    RectF CaretInView(int index, const ControlCoordinateInfo& info) {
        const Rect caret = layout.getCursorRect(index);
        ObjectTextBox* object = layout.GetObject();
        const RectF rect = object ? object->GetRect() : RectF{};
        const float pan = native_textboxview_getpan(layout.GetView());
        RectF r{float(caret.left) + rect.left, float(caret.top) + rect.top - pan,
                float(caret.right) + rect.left, float(caret.bottom) + rect.top - pan};
        info.ToView(&r);
        return r;
    }

    // The selection's ends in order.
    void Selection(int* min, int* max) {
        const Editable& editable = layout.GetEditable();
        *min = std::min(editable.GetSelectionStart(), editable.GetSelectionEnd());
        *max = std::max(editable.GetSelectionStart(), editable.GetSelectionEnd());
    }

    // Keeps the window over the box (its bounds once turned), so that keys and the wheel reach it
    // where the box is drawn.
    void FollowBox() {
        ObjectTextBox* object = layout.GetObject();
        if (!object) return;
        ControlCoordinateInfo info;
        layout.GetCoordinateInfo(&info);
        RectF drawn = object->GetDrawnRect();
        info.ToView(&drawn);
        if (!std::isfinite(drawn.left) || !std::isfinite(drawn.top) ||
            !std::isfinite(drawn.right) || !std::isfinite(drawn.bottom))
            return;
        const QRectF area(QPointF(drawn.left, drawn.top), QPointF(drawn.right, drawn.bottom));
        const QRect bounds =
            area.normalized().toAlignedRect().intersected(QRect(-32768, -32768, 65535, 65535));
        if (bounds.isValid() && bounds != box->geometry()) box->setGeometry(bounds);
    }

    OrviTextBox* box;
    TextBoxLayout layout;
    OrviTextBoxActionEventListener* listener = nullptr;
    OrviContextMenu* menu = nullptr;  // the control's
    bool showRequested = false;
    bool contextMenuVisible = true;
    bool textInputEnabled = false;
    bool viewModeEnabled = false;
    bool eraserMode = false;
    bool touchEnabled = true;
    bool cursorVisible = true;
    bool cursorHandleShown = false;
    bool scrollBarShown = false;
    bool movingText = false;
    int dragPointX = -1;
    int dragPointY = -1;
    std::unique_ptr<OrviGestureDetector> gestureDetector;
};

OrviTextBox::OrviTextBox(QWidget* parent, int pageWidth, int pageHeight)
    : QWidget(parent), m_impl(std::make_unique<OrviTextBoxImpl>(this, pageWidth, pageHeight)) {
    // Keys and the input method reach only a visible widget: the window is a visible,
    // transparent child that paints nothing.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    m_impl->layout.Construct(ScreenShortSide());
    m_impl->gestureDetector = std::make_unique<OrviGestureDetector>(this, this);
    m_impl->gestureDetector->SetOnDoubleTapListener(this);
    m_impl->gestureDetector->SetLongPressEnable(true);
}

OrviTextBox::~OrviTextBox() {
    m_impl->listener = nullptr;
    m_impl->layout.SetObject(nullptr);
}

void OrviTextBox::close() {
    m_impl->layout.Finalize();
    if (m_impl->menu) {
        m_impl->menu->hide();
        m_impl->menu->close();
    }
}

void OrviTextBox::setTextBoxListener(OrviTextBoxActionEventListener* listener) {
    m_impl->listener = listener;
    if (!listener) return;
    int min = 0, max = 0;
    m_impl->Selection(&min, &max);
    OrviSettingTextInfo info = getSettingInfo(min, max);
    listener->OnSettingTextInfoChanged(&info);
}

void OrviTextBox::setObjectText(ObjectTextBox* object) {
    if (!object || !m_impl->layout.GetView()) return;
    m_impl->layout.SetObject(object);
    m_impl->layout.measureText();
    m_impl->FollowBox();
}

ObjectTextBox* OrviTextBox::getObjectText() const {
    return m_impl->layout.GetObject();
}

void OrviTextBox::enableTextInput(bool enabled) {
    m_impl->textInputEnabled = enabled;
    m_impl->layout.SetFocused(enabled);
    if (enabled) {
        show();
        setFocus(Qt::OtherFocusReason);
    }
}

bool OrviTextBox::isTextInputable() const {
    return m_impl->textInputEnabled;
}

bool OrviTextBox::isFocused() const {
    return m_impl->textInputEnabled;
}

bool OrviTextBox::HasFocus() const {
    return hasFocus();
}

void OrviTextBox::setViewModeEnabled(bool enabled) {
    m_impl->viewModeEnabled = enabled;
    m_impl->layout.SetViewMode(enabled);
    if (enabled) fit(true);
}

bool OrviTextBox::isViewModeEnabled() const {
    return m_impl->viewModeEnabled;
}

void OrviTextBox::setEraserMode(bool enabled) {
    m_impl->eraserMode = enabled;
}

void OrviTextBox::enableTouch(bool enabled) {
    m_impl->touchEnabled = enabled;
}

bool OrviTextBox::isTouchEnabled() const {
    return m_impl->touchEnabled;
}

bool OrviTextBox::IsMoveText() const {
    return m_impl->movingText;
}

void OrviTextBox::checkHoverScroll(bool check) {
    m_impl->layout.SetCheckCursorOnScroll(check);
}

void OrviTextBox::setCheckCursorOnScroll(bool check) {
    m_impl->layout.SetCheckCursorOnScroll(check);
}

void OrviTextBox::setMargin(int left, int top, int right, int bottom) {
    m_impl->layout.SetMargin(left, top, right, bottom);
}

void OrviTextBox::showCursorHandle() {
    m_impl->cursorHandleShown = true;
}

void OrviTextBox::showScrollBar() {
    m_impl->scrollBarShown = true;
}

bool OrviTextBox::isScrollBarShown() const {
    return m_impl->scrollBarShown;
}

void OrviTextBox::showDragText(bool show, int x, int y) {
    if (!m_impl->layout.GetObject()) return;
    m_impl->dragPointX = show ? x : -1;
    m_impl->dragPointY = show ? y : -1;
}

bool OrviTextBox::shouldBlink() const {
    return m_impl->textInputEnabled;
}

void OrviTextBox::setContextMenu(OrviContextMenu* menu) {
    m_impl->HideMenu();
    m_impl->menu = menu;
}

void OrviTextBox::setContextMenuVisible(bool visible) {
    m_impl->contextMenuVisible = visible;
}

bool OrviTextBox::isContextMenuVisible() const {
    return m_impl->contextMenuVisible;
}

bool OrviTextBox::isContextMenuShowing() const {
    return m_impl->menu && m_impl->menu->isShowing();
}

bool OrviTextBox::ShowContextMenu(int x, int y) {
    OrviTextBoxImpl& d = *m_impl;
    int min = 0, max = 0;
    d.Selection(&min, &max);
    ControlCoordinateInfo info;
    d.layout.GetCoordinateInfo(&info);
    const RectF atMax = d.CaretInView(max, info);
    if (!d.menu) return true;
    d.showRequested = true;
    if (!d.contextMenuVisible) return true;
    d.showRequested = false;
    const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint();
    if (x == -1 && y == -1) {
        x = int(atMax.left);
        y = int(atMax.bottom);
    }
    d.menu->show(origin.x() + x, origin.y() + y);
    return true;
}

void OrviTextBox::updateContextmenu() {
    OrviTextBoxImpl& d = *m_impl;
    if (!d.menu) return;
    if (d.showRequested && d.contextMenuVisible) {
        d.showRequested = false;
        int min = 0, max = 0;
        d.Selection(&min, &max);
        ControlCoordinateInfo info;
        d.layout.GetCoordinateInfo(&info);
        const RectF anchor = d.CaretInView(min, info);
        d.menu->setRect(anchor);
        if (parentWidget()) {
            const QPoint origin = parentWidget()->mapToGlobal(QPoint(0, 0));
            d.menu->show(origin.x() + int(anchor.left), origin.y() + int(anchor.top));
        }
    } else if (!d.contextMenuVisible && d.menu->isShowing()) {
        d.menu->hide();
    }
}

void OrviTextBox::updateContextMenuLocation() {
    if (!m_impl->menu) return;
    m_impl->showRequested = true;
    updateContextmenu();
}

void OrviTextBox::onDraw(QPainter* painter) {
    OrviTextBoxImpl& d = *m_impl;
    Bitmap* bitmap = d.layout.GetBitmap();
    ObjectTextBox* object = d.layout.GetObject();
    if (!painter || !bitmap || !object) return;
    ControlCoordinateInfo info;
    d.layout.GetCoordinateInfo(&info);
    const RectF box = d.layout.BoxInView(info);
    const QRectF target(QPointF(box.left, box.top), QPointF(box.right, box.bottom));
    if (!target.isValid()) return;
    // The bitmap's pixels are premultiplied ARGB words: drawn as they are, without a copy.
    const QImage image(bitmap->GetBuffer(), bitmap->GetWidth(), bitmap->GetHeight(),
                       bitmap->GetRowBytes(), QImage::Format_ARGB32_Premultiplied);
    painter->save();
    const QPointF centre = target.center();
    painter->translate(centre);
    const float rotation = object->GetRotation();
    if (std::isfinite(rotation)) painter->rotate(rotation);
    painter->translate(-centre);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    // The caret, selection and scroll bar read the tables, which are laid out only when stale.
    if (d.textInputEnabled) d.layout.EnsureMeasured();
    painter->restore();
}

uint32_t OrviTextBox::getPixel(int x, int y) const {
    return m_impl->layout.getPixel(x, y);
}

QTransform OrviTextBox::getInvMatrix() const {
    return QTransform();
}

bool OrviTextBox::fit(bool adjust) {
    const bool fitted = m_impl->layout.fit(adjust);
    m_impl->FollowBox();
    return fitted;
}

void OrviTextBox::measureText() {
    m_impl->layout.measureText();
}

float OrviTextBox::getMaximumWidth() {
    return m_impl->layout.getMaximumWidth();
}

float OrviTextBox::getMaximumHeight() {
    return m_impl->layout.getMaximumHeight();
}

int OrviTextBox::getDefaultWidth() {
    return m_impl->layout.getDefaultWidth();
}

int OrviTextBox::getDefaultHeight() {
    return m_impl->layout.getDefaultHeight();
}

void OrviTextBox::scrollTextbox(float dy) {
    m_impl->layout.scrollTextbox(dy);
}

OrviSettingTextInfo OrviTextBox::getSettingInfo(int start, int end) {
    OrviSettingTextInfo info;
    m_impl->layout.GetSettingInfo(start, end, &info);
    return info;
}

bool OrviTextBox::OnSingleTapUp(MotionEvent*) {
    return false;
}

bool OrviTextBox::OnScroll(MotionEvent*, MotionEvent*, float, float) {
    return false;
}

void OrviTextBox::OnLongPress(MotionEvent*) {}

bool OrviTextBox::OnDoubleTap(MotionEvent*) {
    return false;
}

void OrviTextBox::paintEvent(QPaintEvent*) {
    // The canvas view draws the text through onDraw; the window itself stays transparent.
}

void OrviTextBox::wheelEvent(QWheelEvent* event) {
    const bool control = event->modifiers() == Qt::ControlModifier;
    m_impl->layout.OnMouseWheel(control, event->angleDelta().y());
    event->accept();
}

// Pointer events go on to the canvas view, which routes them through the control.
void OrviTextBox::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::mouseReleaseEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->ignore();
}

void OrviTextBox::tabletEvent(QTabletEvent* event) {
    event->ignore();
}

}  // namespace Orvi
