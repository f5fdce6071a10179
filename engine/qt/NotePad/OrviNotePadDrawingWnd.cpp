/*
 * Shows a frameless tool window with four picture buttons over a background picture and reports
 * presses and moves to one listener. Construct has to come before Create, because the state that
 * the methods share lives in m_impl. A press comes from a button as an OrviCommandEvent into
 * event, which turns its id into an index for the listener. Moves pass through moveEvent, where
 * the listener can change the position before it is told the final one.
 */
#include "orvi/OrviNotePadDrawingWnd.h"

#include <QImage>
#include <QMoveEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <new>

#include "CommandEvent/OrviCommandEvent.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Handle.h"
#include "orvi/OrviNotePadDrawingWndBtn.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSdkMFC] ", 0};
constexpr int kDrawingButtonWidth = 113;
constexpr int kButtonHeight = 49;
constexpr unsigned kDrawingBarBackground = 5140;
constexpr unsigned kButtonDownBackground = 5207;
// Left, right, next line, close: their pictures, and their places from the left edge (the
// last two from the right edge).
constexpr unsigned kButtonPictures[4] = {5205, 5208, 5203, 5202};

// With a width of 600 the lefts are 5, 118, 369 and 482. Each pair stands side by side, as 5 + 113
// = 118 and 369 + 113 = 482, and the last button ends 5 pixels before the right edge. Below a
// width of 462 the two pairs overlap.
int ButtonLeft(int index, int width) {
    switch (index) {
        case 0:
            return 5;
        case 1:
            return 118;
        case 2:
            return width - 231;
        default:
            return width - 118;
    }
}

// Takes 64 bits because the difference of two int edges can overflow an int. An inverted rectangle
// gives 0.
int Side(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, 16384));
}

}  // namespace

struct OrviNotePadDrawingWndBody {
    OrviNotePadDrawing* drawing = nullptr;
    // Not owned: it has to outlive its use here or be replaced through SetActionListener.
    OrviNotePadDrawingWnd::ActionListener* listener = nullptr;
    bool created = false;
    std::unique_ptr<OrviNotePadDrawingWndBtn> buttons[4];
    std::unique_ptr<CGdiPlusBitmapResource> background;
    // True while moveEvent itself moves the window.
    bool placing = false;
};

OrviNotePadDrawingWnd::OrviNotePadDrawingWnd() : QWidget(nullptr) {}

// A deleted QWidget takes itself off its parent's child list, so the base destructor does not
// delete the buttons a second time.
OrviNotePadDrawingWnd::~OrviNotePadDrawingWnd() {
    // The buttons go first: they are children that the window would end too.
    if (m_impl)
        for (auto& button : m_impl->buttons) button.reset();
}

// Works once; a second call returns false and keeps the first drawing.
bool OrviNotePadDrawingWnd::Construct(OrviNotePadDrawing* drawing) {
    if (m_impl) return false;
    m_impl.reset(new (std::nothrow) OrviNotePadDrawingWndBody);
    if (!m_impl) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    m_impl->drawing = drawing;
    return true;
}

// May be called again: owner, place and visibility are then applied anew, while the four buttons
// are kept.
bool OrviNotePadDrawingWnd::Create(QWidget* owner, const Rect& rect) {
    if (!m_impl) return false;
    // A window of its own, transient for the owner's: the owner never ends it.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (owner && owner->window()) {
        QWidget* ownerWindow = owner->window();
        // windowHandle is null until a native window exists, and winId forces one for both sides.
        ownerWindow->winId();
        winId();
        if (windowHandle() && ownerWindow->windowHandle())
            windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    setGeometry(rect.left, rect.top, Side(int64_t{rect.right} - rect.left),
                Side(int64_t{rect.bottom} - rect.top));
    if (!m_impl->created) {
        m_impl->created = true;
        for (int i = 0; i < 4; ++i) {
            auto button = std::make_unique<OrviNotePadDrawingWndBtn>();
            const int left = ButtonLeft(i, width());
            // The ids run from 1 to 4, and event takes the 1 off again.
            button->Create(QString(), 0, Rect{left, 0, left + kDrawingButtonWidth, kButtonHeight},
                           this, static_cast<unsigned>(i + 1));
            // One picture serves down, up and hover, so only the background shown while down tells
            // the states apart.
            button->LoadBitmaps(kButtonPictures[i], kButtonPictures[i], kButtonPictures[i],
                                kButtonDownBackground, 0, 0);
            m_impl->buttons[i] = std::move(button);
        }
    }
    // Needed on a repeated Create too, as setWindowFlags hides a visible window.
    show();
    raise();
    return true;
}

// A changed position reaches the listener through moveEvent as well, since placing is not set
// here.
void OrviNotePadDrawingWnd::UpdatePosition(int x, int y, int w, int h) {
    if (!m_impl) return;
    setGeometry(x, y, std::clamp(w, 0, 16384), std::clamp(h, 0, 16384));
    update();
}

void OrviNotePadDrawingWnd::SetActionListener(ActionListener* listener) {
    if (m_impl) m_impl->listener = listener;
}

// moveEvent reports the steps of a move but not its end, which the listener learns only from this
// call.
void OrviNotePadDrawingWnd::EndMove() {
    if (m_impl && m_impl->listener) m_impl->listener->OnExitSizeMove();
}

// The window keeps ownership. The result is null for an index outside 0 to 3 and before Create has
// made the buttons.
OrviNotePadDrawingWndBtn* OrviNotePadDrawingWnd::Button(int index) const {
    if (!m_impl || index < 0 || index > 3) return nullptr;
    return m_impl->buttons[index].get();
}

OrviNotePadDrawing* OrviNotePadDrawingWnd::Drawing() const {
    return m_impl ? m_impl->drawing : nullptr;
}

// A resize can arrive before Create has made the buttons, hence the check of each pointer.
void OrviNotePadDrawingWnd::PlaceButtons() {
    if (!m_impl) return;
    for (int i = 0; i < 4; ++i)
        if (OrviNotePadDrawingWndBtn* button = m_impl->buttons[i].get())
            button->setGeometry(ButtonLeft(i, width()), 0, kDrawingButtonWidth, kButtonHeight);
}

bool OrviNotePadDrawingWnd::event(QEvent* event) {
    if (event->type() != OrviCommandEvent::EventType()) return QWidget::event(event);
    // The low word of the command: buttons 1 to 4 are the indices 0 to 3.
    const int id = static_cast<OrviCommandEvent*>(event)->command & 0xFFFF;
    if (m_impl && m_impl->listener && id >= 1 && id <= 4) m_impl->listener->OnButtonClicked(id - 1);
    // A command counts as handled even when there is no listener or the id is outside 1 to 4.
    return true;
}

void OrviNotePadDrawingWnd::paintEvent(QPaintEvent*) {
    if (!m_impl) return;
    // Loaded on the first paint; after a failed load the next paint tries again.
    if (!m_impl->background) {
        auto picture = std::make_unique<CGdiPlusBitmapResource>();
        if (picture->Construct() && picture->Load(kDrawingBarBackground, u"PNG", nullptr))
            m_impl->background = std::move(picture);
    }
    const QImage* background =
        m_impl->background ? m_impl->background->GetGdiplusBitmap() : nullptr;
    if (!background) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, width(), kButtonHeight), *background);
}

void OrviNotePadDrawingWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceButtons();
}

void OrviNotePadDrawingWnd::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!m_impl || !m_impl->listener || m_impl->placing) return;
    // The listener may hold the frame elsewhere; the frame then goes there.
    const QRect at = geometry();
    // The right and bottom edges are exclusive, unlike QRect::right: a left of 10 and a width of
    // 100 give 110, not 109.
    Rect proposed{at.left(), at.top(), at.left() + at.width(), at.top() + at.height()};
    m_impl->listener->OnMoving(&proposed);
    // Only left and top are read back, so the listener can shift the window here but not resize
    // it.
    if (proposed.left != at.left() || proposed.top != at.top()) {
        // move can bring a nested moveEvent; the flag ends that one early, so the listener is not
        // asked again about its own correction.
        m_impl->placing = true;
        move(proposed.left, proposed.top);
        m_impl->placing = false;
    }
    m_impl->listener->OnMove(x(), y());
}

}  // namespace Orvi
