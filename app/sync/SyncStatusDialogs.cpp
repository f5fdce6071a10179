/*
 * Shows a toast that hides itself and two message boxes built on a shared base. The toast measures
 * its text once, at construction, but is placed over the frame anew at each show, which also
 * starts the single-shot timer that hides it. The boxes make their controls in the constructor and
 * leave sizes, positions, fonts and texts to Prepare. Their showEvent calls Prepare before passing
 * the event on, so a title or text set after construction still takes effect.
 */
#include "sync/SyncStatusDialogs.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "Common/ToastBand.h"

namespace {

constexpr int kBoxWidth = 458;
constexpr int kButtonHeight = 26;
constexpr int kMinButtonWidth = 86;

}  // namespace

// ---- The toast

CSyncCompleteDialog::CSyncCompleteDialog(QWidget* frame)
    : QWidget(frame, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_frame(frame) {
    setObjectName(QStringLiteral("SyncCompleteToast"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Set before the width is measured, because font() below must already be the one paintEvent
    // draws with.
    setFont(ToastFont());
    m_text = KavelString(2202);
    m_width = QFontMetrics(font()).horizontalAdvance(m_text) + kTextMargin;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSyncCompleteDialog::OnTimer);
    hide();
}

QFont CSyncCompleteDialog::ToastFont() {
    QFont font = UiLogFont;
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    return font;
}

void CSyncCompleteDialog::ShowToastWithTimer() {
    // show() on a visible window raises no showEvent, so the running timer is started afresh here.
    if (isVisible()) {
        m_timer.start(kShowMilliseconds);
        return;
    }
    show();
}

void CSyncCompleteDialog::Place() {
    // Over the frame's horizontal centre, its top 88 pixels above the frame's bottom edge; the
    // frame may have moved since the last time.
    const QRect frame = m_frame != nullptr ? m_frame->frameGeometry() : QRect();
    // right() is left + width - 1, hence the + 1. A frame at 100, 800 wide, has its centre at (100
    // + 899 + 1) / 2 = 500, and a toast 230 wide starts at 385.
    const int x = (frame.left() + frame.right() + 1) / 2 - m_width / 2;
    setGeometry(x, frame.bottom() + 1 - kBottomOffset, m_width, kToastBandHeight);
}

void CSyncCompleteDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Place();
    m_timer.start(kShowMilliseconds);
}

void CSyncCompleteDialog::OnTimer() {
    m_timer.stop();
    hide();
}

void CSyncCompleteDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintToastBand(painter, width(), font(), m_text, 15);
    // One extra repaint follows the first. Clearing the flag keeps it to one; otherwise each paint
    // would ask for the next without end.
    if (m_firstPaint) {
        m_firstPaint = false;
        update();
    }
}

// ---- The local-drive notice

CSyncInfoDlg::CSyncInfoDlg(QWidget* parent) : CMessageBoxBase(1964, parent) {
    m_icon = QImage();  // this box shows no icon
    m_text = MakeText("Text");
    m_ok = MakeButton("OkButton", IDOK);
    // Return and Escape are the box's own keys.
    m_ok->setAutoDefault(false);
    m_ok->installEventFilter(this);
}

void CSyncInfoDlg::Prepare() {
    // The text is measured with the window's font as it comes, before the box's own is set on
    // the text.
    const int h = TextHeight(QFontMetrics(QWidget::font()).horizontalAdvance(m_strText));
    // A text 850 pixels wide takes 850 / 400 + 1 = 3 lines, so h is 48 and the box 167 high; the
    // button then ends at 157, 10 above the bottom.
    setFixedSize(kBoxWidth, 119 + h);
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
    m_text->setFont(KavelDialogFont(500));
    m_ok->setFont(KavelDialogFont(500));
    m_text->setGeometry(30, 33, 400, h + 2);
    m_separator->setGeometry(0, h + 74, kBoxWidth, 1);
    m_ok->setGeometry(358, h + 83, kMinButtonWidth, kButtonHeight);
    setWindowTitle(m_strTitle);
    m_text->setText(m_strText);
    m_ok->setText(KavelString(59441));
}

void CSyncInfoDlg::showEvent(QShowEvent* event) {
    Prepare();
    CMessageBoxBase::showEvent(event);
}

bool CSyncInfoDlg::HandleKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Left to QDialog, Escape would reject the box instead of ending it with IDOK.
            done(IDOK);
            return true;
        default:
            return false;
    }
}

bool CSyncInfoDlg::eventFilter(QObject* watched, QEvent* event) {
    // The focused button gets key presses before the box does. True keeps it from handling the key
    // as well.
    if (watched == m_ok && event->type() == QEvent::KeyPress &&
        HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return CMessageBoxBase::eventFilter(watched, event);
}

void CSyncInfoDlg::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) CMessageBoxBase::keyPressEvent(event);
}

// ---- Sync not set up

CSyncNoSetDialog::CSyncNoSetDialog(QWidget* parent) : CMessageBoxBase(1499, parent) {
    m_icon = KavelIconPicture(1468);
    m_iconSize = QSize(30, 30);
    m_text = MakeText("Text");
    m_settings = MakeButton("SettingsButton", IDOK);
    m_cancel = MakeButton("CancelButton", IDCANCEL);
    m_settings->setDefault(true);
}

// A text gets six pixels more than its width; the smallest widths differ, 86 for Cancel and 89 for
// a settings text of up to 80. Texts of 120 and 40 give 126 and 86.
std::pair<int, int> CSyncNoSetDialog::ButtonWidths(int settingsTextWidth, int cancelTextWidth) {
    const int cancel = std::max(cancelTextWidth + 6, kMinButtonWidth);
    const int settings = settingsTextWidth + 6 > kMinButtonWidth ? settingsTextWidth + 6 : 89;
    return {settings, cancel};
}

void CSyncNoSetDialog::Prepare() {
    setFixedSize(kBoxWidth, 147);
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
    const QFont font = KavelDialogFont(500);
    for (QWidget* part : {static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_settings),
                          static_cast<QWidget*>(m_cancel)})
        part->setFont(font);
    m_text->setGeometry(86, 33, 340, 30);
    m_separator->setGeometry(0, 102, kBoxWidth, 1);
    const QFontMetrics metrics(font);
    const QString settingsText = KavelString(2206);
    const QString cancelText = KavelString(59442);
    const auto [s, c] = ButtonWidths(metrics.horizontalAdvance(settingsText),
                                     metrics.horizontalAdvance(cancelText));
    // Placed from the right inwards, with 10 pixels between the buttons: widths s = 126 and c = 86
    // put Cancel at 358 and the settings button at 222, ending at 348.
    m_cancel->setGeometry(444 - c, 111, c, kButtonHeight);
    m_settings->setGeometry(434 - c - s, 111, s, kButtonHeight);
    setWindowTitle(KavelString(151));
    m_text->setText(KavelString(2205));
    m_settings->setText(settingsText);
    m_cancel->setText(cancelText);
}

void CSyncNoSetDialog::showEvent(QShowEvent* event) {
    Prepare();
    CMessageBoxBase::showEvent(event);
}
