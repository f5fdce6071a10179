/*
 * Runs the memo window: it builds the canvas, the tool bar and the floating buttons once, then
 * stands between them, taking their numbered messages in OnKavelMessage and passing the work to
 * the view or its note helper. SetNote comes first, since it makes the view and then calls
 * InitWindow. The close button, Alt+F4, reject and the close event all end in CloseAfterConfirm.
 * Keys reach TranslateKey from the window's own events and, through the event filter, from the
 * view's child widgets.
 */
#include "Note/ScribletDlg.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QScreen>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/SemiTRBtn.h"
#include "Common/WndShadow.h"
#include "Note/ScribletToolBar.h"
#include "Note/ScribletView.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kScribletDlgLog = "[APP] ";
constexpr int kScribletViewId = 12345;
constexpr QRgb kScribletFrameColor = 0xFF98A2A9u;
constexpr int kCloseImages[3] = {3782, 3824, 3825};
constexpr int kArrowImage = 3889;
constexpr int kCaptionImages[3] = {3821, 3822, 3823};

QImage ScribletPicture(int id) {
    return QImage(QStringLiteral(":/kavel/PNG/%1.png").arg(id));
}

// A floating picture button over the Scriblet window: its click posts 1040 with the button's
// address.
CSemiTRBtn* MakeScribletButton(QWidget* owner, const int (&images)[3]) {
    auto* button = new CSemiTRBtn(owner);
    button->SetImages(images[0], images[1], images[2]);
    button->Create(QRect(0, 0, 16, 16));
    return button;
}

bool IsScribletArrowKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

}  // namespace

CScribletDlg::CScribletDlg(IScribletHost* host, QWidget* parent)
    : CKavelDialog(kTemplateId, parent), m_host(host) {
    setObjectName(QStringLiteral("ScribletDlg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The fixed size lets InitWindow lay out the bar and the view once, with no resize handling.
    setFixedSize(kWidth, kHeight);
    setModal(true);
}

CScribletDlg::~CScribletDlg() {
    // The view closes the memo as it goes, before the window's other parts.
    delete m_view;
    // The handlers test m_view before using it, so it must not keep pointing at the deleted view.
    m_view = nullptr;
    m_notePath.clear();
    // Both buttons are held by QPointer: if one is gone already, data() is null and the delete
    // does nothing.
    delete m_closeButton.data();
    delete m_arrowButton.data();
}

// The view gets its host and note info before InitWindow, which calls its OnInitialUpdate. A later
// call replaces only m_notePath; the view, its info and the title stay those of the first call.
// The wait cursor is stacked by Qt, so each set needs its restore.
void CScribletDlg::SetNote(const QString& path, const ControlCore::NoteOpenInfo& info) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_view == nullptr) {
        m_view = new CScribletView(this);
        m_view->SetHost(m_host);
        m_view->ResetNoteInfo();
        m_view->SetNoteInfo(info);
    }
    m_notePath = path;
    InitWindow();
    QGuiApplication::restoreOverrideCursor();
}

void CScribletDlg::InitWindow() {
    if (m_initialised) return;
    m_initialised = true;
    // Centres the window in the screen area free of task bars. With an area of 1920 x 1040 at (0,
    // 0) the centre is (959, 519), the window's own is (150, 289), and the window goes to (809,
    // 230).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_closeButton = MakeScribletButton(this, kCloseImages);
    // The close button is part of the window, over its caption strip: a window of its own would
    // be stacked by the window manager, often under the memo.
    m_closeButton->setParent(this, Qt::Widget);
    m_toolBar = new CScribletToolBar(this);
    // One pixel is left free at each side for the frame line that paintEvent draws.
    m_toolBar->setGeometry(1, kCaptionHeight, width() - 2, CScribletToolBar::kHeight);
    m_toolBar->show();
    if (m_view != nullptr) {
        // The view starts on the tool bar's last row. Both corner points are inside the rectangle,
        // so it ends at x 300 and y 577, leaving column 301 and row 578 to the frame.
        m_view->setGeometry(QRect(QPoint(1, kCaptionHeight + CScribletToolBar::kHeight - 1),
                                  QPoint(width() - 2, height() - 2)));
        m_view->setProperty("controlId", kScribletViewId);
        m_view->show();
        // Called last, when the view already has its size and is shown.
        m_view->OnInitialUpdate();
    }
    m_arrowButton = MakeScribletButton(this, {kArrowImage, kArrowImage, kArrowImage});
    m_arrowButton->hide();
    // One entry is added per index, an empty one without a host, so that a theme's index is also
    // its place in the list.
    for (int i = 0; i < kBackgroundCount; ++i)
        m_backgroundPaths << (m_host != nullptr ? m_host->GetScribletBackgroundPath(i) : QString());
    SetTitleFromFileTime();
    for (int i = 0; i < 3; ++i) m_caption[i] = ScribletPicture(kCaptionImages[i]);
    m_shadow = std::make_unique<CWndShadow>();
    m_shadow->Attach(this);
    m_shadow->SetShadowSize(4);
    m_shadow->SetShadowSharpness(15);
    m_shadow->SetShadowDarkness(160);
    m_shadow->SetShadowOffset(0, 0);
    m_shadow->SetShadowColor(qRgb(0, 0, 0));
    PlaceCloseButton();
}

// The window title is also the text paintEvent draws in the strip. If the file does not exist the
// title stays as it was.
void CScribletDlg::SetTitleFromFileTime() {
    const QFileInfo file(m_notePath);
    if (!file.exists()) return;
    setWindowTitle(file.lastModified().toString(QStringLiteral("MM/dd/yyyy HH:mm")));
}

// In the 302-pixel window the 16-pixel button stands at x 282 to 297, and raise() keeps it above
// its siblings. The test covers a show or move that comes before InitWindow has made the button.
void CScribletDlg::PlaceCloseButton() {
    if (!m_closeButton) return;
    m_closeButton->move(width() - 20, 2);
    m_closeButton->raise();
}

// HidePopups also gives the focus back to this window.
void CScribletDlg::HideArrowAndPopups() {
    if (m_arrowButton) m_arrowButton->hide();
    if (m_toolBar) m_toolBar->HidePopups();
}

// m_closing is set while the view is asked, so a second close request arriving during the question
// is dropped. It is cleared before done(), and after a refusal the next request asks again.
// Without a view there is nothing to ask.
void CScribletDlg::CloseAfterConfirm() {
    if (m_closing) return;
    m_closing = true;
    const bool agreed = m_view == nullptr || m_view->ConfirmClose();
    m_closing = false;
    if (agreed) done(IDCANCEL);
}

void CScribletDlg::reject() {
    // Qt dialogs answer Escape with reject(), so that way out passes the question too.
    CloseAfterConfirm();
}

void CScribletDlg::closeEvent(QCloseEvent* event) {
    // A close the view asked for after a conversion, or the window system's: both pass the
    // view's question.
    event->ignore();
    // The event was ignored first because an accepted close would take the window away whatever
    // the answer; an agreed close ends through done() instead.
    CloseAfterConfirm();
}

void CScribletDlg::NotifyAlreadyOpen() {
    if (!isEnabled()) return;
    HideArrowAndPopups();
    if (m_closeButton) m_closeButton->setEnabled(false);
    COneButtonDialog box(this);
    box.m_strTitle = KavelString(59587);
    box.m_strMessage = KavelString(59685);
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
    // Tested again because the button may have gone while the box was open.
    if (m_closeButton) m_closeButton->setEnabled(true);
}

// The result travels back to the sender through event(): 1 for a message handled, the view's own
// value for a save, 0 for an unknown message or a missing part.
intptr_t CScribletDlg::OnKavelMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case UM_SEMI_BUTTON:
            // Both floating buttons send this message and wParam holds the sender's address; a
            // click on the pointer is taken without effect.
            if (wParam == reinterpret_cast<intptr_t>(m_closeButton.data())) {
                HideArrowAndPopups();
                CloseAfterConfirm();
            }
            return 1;
        case UM_SAVE:
            // 1 comes from the tool bar's save-as-note button, 0 from its save button and Ctrl+S.
            // The close button stays disabled until UM_CLOSE_ENABLE arrives with a non-zero
            // wParam.
            if (wParam == 1 && m_closeButton) m_closeButton->setEnabled(false);
            return m_view != nullptr ? m_view->OnScribletSave(static_cast<int>(wParam)) : 0;
        case UM_CLEAR_ALL:
            if (m_arrowButton) m_arrowButton->hide();
            if (m_view != nullptr) m_view->ClearAll();
            return 1;
        case UM_PEN_COLOR: {
            if (m_arrowButton) m_arrowButton->hide();
            // The message carries red in the lowest byte, the note helper takes it in the third,
            // so red and blue swap and the top byte drops out: 0xFF8C4156 becomes 0x56418C.
            const uint32_t c = static_cast<uint32_t>(wParam);
            const int rgb =
                static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
            if (m_view != nullptr && m_view->GetNoteHelper() != nullptr)
                m_view->GetNoteHelper()->setSettingPenColor(rgb);
            setFocus();
            return 1;
        }
        case UM_THEME: {
            if (m_arrowButton) m_arrowButton->hide();
            // An index outside 0 to 7 becomes -1 and applies no theme, though the focus still
            // returns to the window.
            const int index =
                wParam >= 0 && wParam < kBackgroundCount ? static_cast<int>(wParam) : -1;
            if (m_view != nullptr && index >= 0)
                m_view->ApplyTheme(m_backgroundPaths.value(index), index);
            setFocus();
            return 1;
        }
        case UM_INITIAL_COLORS: {
            if (m_toolBar == nullptr) return 0;
            const int theme = CScribletView::ThemeOf(static_cast<int>(lParam));
            const uint32_t pen = static_cast<uint32_t>(wParam) | 0xFF000000u;
            // ShowPenSwatchOnly sends nothing; ShowPenSwatch would send UM_PEN_COLOR straight back
            // here.
            m_toolBar->ShowPenSwatchOnly(pen);
            m_toolBar->SetBarColor(CScribletColorPaletteDlg::kThemeColors[theme]);
            return 1;
        }
        case UM_CANVAS_MOUSE:
            HideArrowAndPopups();
            return 1;
        case UM_CANVAS_MODE:
            if (m_arrowButton && m_arrowButton->isVisible()) m_arrowButton->hide();
            if (m_view != nullptr && m_view->GetNoteHelper() != nullptr)
                m_view->GetNoteHelper()->setCanvasMode(wParam == 1
                                                           ? ControlCore::CanvasHelper::kModeRemover
                                                           : ControlCore::CanvasHelper::kModePen);
            return 1;
        case UM_SHOW_POINTER:
            if (m_arrowButton && lParam == 0 && wParam != 0) {
                // wParam is the address of a rectangle in the sender's stack frame, so this
                // message must be sent, never posted. The rectangle is in screen coordinates, as
                // the pointer is a window of its own.
                const QRect& r = *reinterpret_cast<const QRect*>(wParam);
                m_arrowButton->move(r.topLeft());
                m_arrowButton->show();
            }
            return 1;
        case UM_CLOSE_ENABLE:
            if (m_closeButton) m_closeButton->setEnabled(wParam != 0);
            return 1;
        default:
            return 0;
    }
}

bool CScribletDlg::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        // The result is written into the event for the sender to read. Unknown messages are taken
        // as well, with result 0.
        message.result = OnKavelMessage(message.message, message.wParam, message.lParam);
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress && TranslateKey(key)) return true;
        // Accepting the override stops Qt from using these keys as shortcuts, so they come back as
        // ordinary key presses for TranslateKey.
        if (event->type() == QEvent::ShortcutOverride &&
            (IsScribletArrowKey(key->key()) ||
             (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier))) {
            event->accept();
            return true;
        }
    }
    return CKavelDialog::event(event);
}

// True means the key goes no further. The arrows are taken without any action; Ctrl+S sends a
// plain save.
bool CScribletDlg::TranslateKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier) {
        SendKavelMessage(this, UM_SAVE, 0, 0);
        return true;
    }
    if (IsScribletArrowKey(key->key())) return true;
    if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier)) {
        CloseAfterConfirm();
        return true;
    }
    return false;
}

bool CScribletDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && TranslateKey(static_cast<QKeyEvent*>(event)))
        return true;
    return CKavelDialog::eventFilter(watched, event);
}

void CScribletDlg::keyPressEvent(QKeyEvent* event) {
    if (TranslateKey(event)) return;
    // Swallowed because a Qt dialog would otherwise press its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    CKavelDialog::keyPressEvent(event);
}

void CScribletDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    PlaceCloseButton();
    if (m_closeButton) m_closeButton->show();
    // Keys pressed on the canvas pass the window's own keys first.
    if (m_view != nullptr) {
        // Reinstalling a filter on a later show only moves it to the front, so no key is handled
        // twice.
        for (QWidget* child : m_view->findChildren<QWidget*>()) child->installEventFilter(this);
    }
}

void CScribletDlg::hideEvent(QHideEvent* event) {
    if (m_closeButton) m_closeButton->hide();
    if (m_arrowButton) m_arrowButton->hide();
    CKavelDialog::hideEvent(event);
}

void CScribletDlg::moveEvent(QMoveEvent* event) {
    CKavelDialog::moveEvent(event);
    // The pointer is placed in screen coordinates and would stay behind when the window moves.
    HideArrowAndPopups();
    PlaceCloseButton();
}

void CScribletDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight) {
        // The strip moves the window by hand: a system move is not offered everywhere.
        m_dragging = true;
        // With the window at (809, 230) and the pointer at (830, 240) the offset is (21, 10);
        // dragging to (900, 300) then puts the corner at (879, 290).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    CKavelDialog::mousePressEvent(event);
}

void CScribletDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    CKavelDialog::mouseMoveEvent(event);
}

void CScribletDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        return;
    }
    CKavelDialog::mouseReleaseEvent(event);
}

void CScribletDlg::paintEvent(QPaintEvent*) {
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        const int w = width();
        if (!m_caption[0].isNull()) painter.drawImage(QRect(0, 0, 10, 21), m_caption[0]);
        if (!m_caption[1].isNull())
            painter.fillRect(QRect(10, 0, w - 20, 21), QBrush(m_caption[1]));
        else
            painter.fillRect(QRect(0, 0, w, 21), QColor(0xE8, 0xEC, 0xEF));
        if (!m_caption[2].isNull()) painter.drawImage(QRect(w - 10, 0, 10, 21), m_caption[2]);
        painter.setPen(QColor::fromRgba(kScribletFrameColor));
        // drawRect's right and bottom lines fall at x plus width and y plus height, so the frame
        // runs from row 21, just below the strip, to column 301 and row 578.
        painter.drawRect(QRect(0, 21, w - 1, height() - 22));
    }
    QPainter screen(this);
    screen.drawImage(0, 0, canvas);
    QFont font = UiLogFont;
    font.setPixelSize(12);
    screen.setFont(font);
    screen.setPen(Qt::black);
    screen.drawText(QRect(10, 3, width(), 21), Qt::AlignLeft | Qt::AlignTop, windowTitle());
}
