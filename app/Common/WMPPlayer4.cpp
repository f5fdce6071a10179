/*
 * Builds the video widget, the audio output and the player as children of one host in Create, then
 * keeps the video at the host's size.
 */
#include "Common/WMPPlayer4.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoWidget>

CWMPPlayer4::CWMPPlayer4(QWidget* parent) : QWidget(parent) {}

// The outputs are children, deleted by the base class after this body, so they still exist here.
CWMPPlayer4::~CWMPPlayer4() {
    // The player stops before its outputs go.
    if (m_player != nullptr) m_player->stop();
}

bool CWMPPlayer4::Create(const QString& windowName, const QRect& rect, QWidget* parent,
                         int controlId) {
    if (parent == nullptr || m_player != nullptr) return false;
    setParent(parent);
    setWindowTitle(windowName);
    setObjectName(QStringLiteral("Control%1").arg(controlId));
    m_controlId = controlId;
    setGeometry(rect);
    m_video = new QVideoWidget(this);
    m_video->setGeometry(0, 0, rect.width(), rect.height());
    m_audio = new QAudioOutput(this);
    m_player = new QMediaPlayer(this);
    m_player->setVideoOutput(m_video);
    m_player->setAudioOutput(m_audio);
    show();
    return true;
}

void CWMPPlayer4::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Create sets the geometry before it makes m_video, so a resize can arrive while it is null.
    if (m_video != nullptr) m_video->setGeometry(rect());
}
