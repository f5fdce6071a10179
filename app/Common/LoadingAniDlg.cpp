/*
 * Covers a window with a translucent black sheet and blocks in a modal loop until it is told to
 * end. DoModal shows it, showEvent lays it out, and a timer redraws the spinner and the current
 * text into one label. End, called directly or through a message event, latches a value in m_end
 * and queues FinishIfEnded, which closes the dialog on its own thread. DoModal, showEvent and
 * FinishIfEnded all read that latch, so an end that arrives before the dialog is visible still
 * takes effect.
 */
#include "Common/LoadingAniDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QTimer>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

QWidget* MainWindow() {
    return qobject_cast<QWidget*>(GetMainFrameWindow());
}

}  // namespace

CLoadingAniDlg::CLoadingAniDlg() : QDialog(nullptr) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowOpacity(150.0 / 255.0);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CLoadingAniDlg::OnTimer);
    m_strText = tr("Loading...");
}

CLoadingAniDlg::~CLoadingAniDlg() = default;

void CLoadingAniDlg::SetConfigureProgress(const Orvi::String* notePath, int current, int total) {
    QString name = stringToCString(notePath);
    // Keeps what follows the last separator of either kind: "a/b\c" has them at 1 and 3, so "c"
    // remains. Without a separator both searches give -1 and the whole name stays.
    const int cut =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    // One arg call fills all three places in a single pass, so a "%2" inside the file name is not
    // replaced. The total is padded to two characters.
    m_strText = tr("%1 is configuring database... (%2/%3)")
                    .arg(name, QString::number(current), QStringLiteral("%1").arg(total, 2));
}

void CLoadingAniDlg::End(intptr_t wParam) {
    intptr_t expected = 0;
    // Zero means "not ended", so wParam is stored plus one: 0 becomes 1. The exchange succeeds
    // only from zero, so the first end wins and later ones keep its value.
    m_end.compare_exchange_strong(expected, wParam + 1);
    // The UI thread finishes it once it runs its events; before DoModal, DoModal sees the latch.
    QMetaObject::invokeMethod(this, &CLoadingAniDlg::FinishIfEnded, Qt::QueuedConnection);
}

void CLoadingAniDlg::FinishIfEnded() {
    const intptr_t end = m_end.load();
    if (end == 0 || m_finishing) return;
    if (!isVisible()) return;  // DoModal ends it as soon as it starts
    // Set before done, so that closeEvent lets the close through and a second queued call, say one
    // from End and one from showEvent, returns at the check above.
    m_finishing = true;
    m_timer->stop();
    if (end - 1 == kEndAndEnableMessage) {
        if (QWidget* frame = MainWindow()) frame->setEnabled(true);
    }
    done(IDOK);
}

int CLoadingAniDlg::DoModal() {
    const intptr_t end = m_end.load();
    if (end != 0) {
        if (end - 1 == kEndAndEnableMessage) {
            if (QWidget* frame = MainWindow()) frame->setEnabled(true);
        }
        return IDOK;
    }
    // Still true after an earlier run; left so, FinishIfEnded would return early and exec would
    // not end.
    m_finishing = false;
    return exec();
}

void CLoadingAniDlg::showEvent(QShowEvent* event) {
    // Runs before the base handler, which positions a dialog that has not been placed yet.
    Prepare();
    QDialog::showEvent(event);
    // An end that came while the veil was being shown.
    if (m_end.load() != 0)
        QMetaObject::invokeMethod(this, &CLoadingAniDlg::FinishIfEnded, Qt::QueuedConnection);
}

void CLoadingAniDlg::Prepare() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    QWidget* frame = MainWindow();
    if (frame == nullptr) return;
    const bool smallCaption = CaptionHeight == 19;
    const QRect frameRect = frame->frameGeometry();
    // Trims the frame's borders and caption. A 1000 x 700 frame with caption height 19 gives 992 x
    // 674, and centrePicture then puts the label at (76, 277).
    const QRect inset =
        smallCaption ? frameRect.adjusted(4, 22, -4, -4) : frameRect.adjusted(8, 28, -8, -8);
    auto centrePicture = [this](int width, int height) {
        m_picture->setGeometry(width / 2 - 420, height / 2 - 60, 840, 120);
    };
    switch (m_nPosition) {
        case 0:
            setGeometry(inset);
            centrePicture(inset.width(), inset.height());
            m_timer->start();
            break;
        case 1:
            if (auto* client = frame->findChild<QWidget*>(QStringLiteral("MDIClient")))
                centrePicture(client->width(), client->height());
            break;
        case 2: {
            QWidget* active = QApplication::activeWindow();
            // The dialog may itself be the active window by now; it must not be measured against
            // itself.
            if (active == nullptr || active == this) active = frame;
            const QRect r = active->frameGeometry();
            setGeometry(r);
            centrePicture(r.width(), r.height());
            m_timer->start();
            break;
        }
        default:
            setGeometry(inset);
            break;
    }
}

bool CLoadingAniDlg::IsTimerRunning() const {
    return m_timer->isActive();
}

void CLoadingAniDlg::OnTimer() {
    m_picture->setPixmap(QPixmap::fromImage(LoadAnimationImage()));
}

QImage CLoadingAniDlg::LoadAnimationImage() {
    ORVI_LOG(2, kLogPrefix, "LoadAnimationImage()");
    // The counter is one past the last frame after a full turn, so it wraps here, before the
    // picture id is derived from it.
    if (m_nFrame >= kFrameCount || m_nFrame < 0) m_nFrame = 0;
    QImage image(840, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_lastFrameId = kFirstFrameId + static_cast<unsigned>(m_nFrame);
    const QImage spinner = LoadPngResourceImage(m_lastFrameId);
    // A 55-pixel spinner centred in 840 starts at about 393. If the picture is missing, the text
    // is still drawn.
    if (!spinner.isNull()) painter.drawImage(QRect(393, 0, 55, 55), spinner);
    QFont font = UiLogFont;
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 70, 840, 16), Qt::AlignHCenter | Qt::AlignTop, m_strText);
    if (!m_strSubText.isEmpty())
        painter.drawText(QRect(0, 86, 840, 16), Qt::AlignHCenter | Qt::AlignTop, m_strSubText);
    ++m_nFrame;
    return image;
}

bool CLoadingAniDlg::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        if (message.message == kEndMessage || message.message == kEndAndEnableMessage) {
            End(message.wParam);
            message.result = 1;
        }
        // Other program messages are consumed too, with result left at 0. For an end message the
        // sender gets 1 before the dialog closes, since End only queues the closing.
        return true;
    }
    return QDialog::event(event);
}

void CLoadingAniDlg::keyPressEvent(QKeyEvent* event) {
    // The user cannot close the veil: only its end does.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_F4:
            // Accepted without action; passed on, Escape would make QDialog reject the dialog.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CLoadingAniDlg::closeEvent(QCloseEvent* event) {
    // Refuses close requests that do not come through FinishIfEnded, such as one from the window
    // system.
    if (!m_finishing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
