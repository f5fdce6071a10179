/*
 * Plays one local video in a black child window, driven by the signals of a QMediaPlayer. setItem
 * only stores the path and the place, and setPanelManger the panel layer, so both come before
 * OnInitDialog, which builds the player and starts it. From then on three handlers decide how
 * playback finishes: a stop, the end of the media or a failure. m_ended and m_failed record the
 * last two, so that the stop belonging to them is not handled as a plain one.
 */
#include "Object/PlayVideoDlg.h"

#include <QAudioOutput>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>
#include <QVideoWidget>

#include "Common/WMPPlayer4.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kLogTag = "Object/PlayVideoDlg";

}  // namespace

CObjectPlayVideoDlg::CObjectPlayVideoDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ObjectPlayVideoDlg"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    hide();
}

CObjectPlayVideoDlg::~CObjectPlayVideoDlg() {
    // No state change reaches the window while it goes.
    if (QMediaPlayer* player = GetMediaPlayer()) player->disconnect(this);
}

void CObjectPlayVideoDlg::setPanelManger(ControlCore::ObjectPanelManager* panelManager) {
    ORVI_LOG(1, kLogTag, "setPanelManger()");
    m_panelManager = panelManager;
}

// Nothing moves or loads here: the values are read once, in OnInitDialog.
void CObjectPlayVideoDlg::setItem(const QString& filePath, int x, int y, int width, int height) {
    ORVI_LOG(1, kLogPrefix, "setItem(filePath =%s, x =%d, y =%d, width =%d, height =%d)",
             filePath.toUtf8().constData(), x, y, width, height);
    m_filePath = filePath;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
}

// Null until OnInitDialog has made the player, which is why the callers test the result.
QMediaPlayer* CObjectPlayVideoDlg::GetMediaPlayer() const {
    return m_player ? m_player->GetPlayer() : nullptr;
}

void CObjectPlayVideoDlg::OnInitDialog(QWidget* canvasView) {
    // The player doubles as the mark that the window is set up, so a second call neither builds
    // another player nor restarts the file.
    if (m_player) return;
    if (m_panelManager) {
        m_panelManager->setPanelStyle(1);
        m_panelManager->hideObjectPanel();
        m_note = m_panelManager->getNote();
    }
    // Reparenting comes before setGeometry, so the coordinates count from the canvas view. It also
    // hides the widget, hence the show() further down.
    setParent(canvasView);
    setGeometry(m_x, m_y, m_width, m_height);
    // A 320 by 240 window gets a host of 330 by 245 at (-6, -3), which reaches 6 pixels past the
    // left edge, 3 past the top, 4 past the right and 2 past the bottom.
    m_player = new CWMPPlayer4;
    m_player->Create(
        QString(),
        QRect(kPlayerLeft, kPlayerTop, m_width + kPlayerExtraWidth, m_height + kPlayerExtraHeight),
        this, kPlayerControlId);
    m_player->GetVideoWidget()->setAspectRatioMode(Qt::IgnoreAspectRatio);
    // The signals are connected before setSource, so a failure reported while the file is being
    // opened still reaches the handlers.
    QMediaPlayer* player = m_player->GetPlayer();
    // The player reports the stop at the end of the media before the end itself: the state is
    // read once both are in.
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            &CObjectPlayVideoDlg::OnPlayStateChanged, Qt::QueuedConnection);
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            &CObjectPlayVideoDlg::OnMediaStatusChanged);
    connect(player, &QMediaPlayer::errorOccurred, this, &CObjectPlayVideoDlg::OnPlayerError);
    show();
    raise();
    // A path, never an address: whatever characters it holds name a local file.
    player->setSource(QUrl::fromLocalFile(m_filePath));
    player->play();
}

void CObjectPlayVideoDlg::OnOK() {
    // Stopping a playing or paused video queues a state change. OnPlayStateChanged then resets the
    // panel style and calls this method again, and that second stop() changes nothing.
    if (QMediaPlayer* player = GetMediaPlayer()) player->stop();
    hide();
}

void CObjectPlayVideoDlg::OnCancel() {
    OnOK();
}

void CObjectPlayVideoDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    ORVI_LOG(1, kLogPrefix, "OnLButtonDown(nFlags =%d, point.x =%d, point.y =%d)",
             static_cast<int>(event->buttons()), point.x(), point.y());
    QWidget::mousePressEvent(event);
    QMediaPlayer* player = GetMediaPlayer();
    if (!player || event->button() != Qt::LeftButton) return;
    switch (player->playbackState()) {
        case QMediaPlayer::PlayingState:
            player->pause();
            break;
        case QMediaPlayer::PausedState:
            player->play();
            break;
        // A click does not restart a stopped video.
        case QMediaPlayer::StoppedState:
            break;
    }
}

void CObjectPlayVideoDlg::OnPlayStateChanged(QMediaPlayer::PlaybackState state) {
    ORVI_LOG(1, kLogTag, "PlayStateChangeOcx1([NewState]:%d)", static_cast<int>(state));
    // Pausing and resuming end here too; only a stop goes further.
    if (state != QMediaPlayer::StoppedState || m_ended || m_failed) return;
    const QMediaPlayer* player = GetMediaPlayer();
    // Catches a stop at the end of the media that m_ended does not yet record, and handles it as
    // the end, which leaves the panel style alone.
    if (player && player->mediaStatus() == QMediaPlayer::EndOfMedia) {
        OnMediaStatusChanged(QMediaPlayer::EndOfMedia);
        return;
    }
    if (m_panelManager) m_panelManager->setPanelStyle(0);
    OnOK();
}

void CObjectPlayVideoDlg::OnMediaStatusChanged(QMediaPlayer::MediaStatus status) {
    // Tested ahead of the flags, since Fail has its own guard against a second report.
    if (status == QMediaPlayer::InvalidMedia) {
        Fail();
        return;
    }
    if (status != QMediaPlayer::EndOfMedia || m_ended || m_failed) return;
    m_ended = true;
    hide();
}

void CObjectPlayVideoDlg::OnPlayerError(QMediaPlayer::Error error, const QString& text) {
    if (error == QMediaPlayer::NoError) return;
    ORVI_LOG(0, kLogPrefix, "OnPlayerError(error =%d, text =%s)", static_cast<int>(error),
             text.toUtf8().constData());
    Fail();
}

// Invalid media and a player error can both report the same bad file, and m_failed lets
// playbackFailed go out once. The signal is emitted last, so nothing here touches the window after
// its receivers have run.
void CObjectPlayVideoDlg::Fail() {
    if (m_failed) return;
    m_failed = true;
    hide();
    emit playbackFailed();
}
