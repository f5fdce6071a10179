#pragma once

// The window that hosts the media player of the video playback dialog: a video widget filling
// the window and the player that draws into it. The dialog sets the player's source and
// options and reads its state through GetPlayer(); the host adds nothing to them.

#include <QRect>
#include <QString>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

class CWMPPlayer4 : public QWidget {
    Q_OBJECT

public:
    explicit CWMPPlayer4(QWidget* parent = nullptr);
    ~CWMPPlayer4() override;

    // Places the host in the parent at the rectangle under the control id (its object name
    // "Control<id>") and makes the player; false without a parent or once made.
    bool Create(const QString& windowName, const QRect& rect, QWidget* parent, int controlId);

    QMediaPlayer* GetPlayer() const { return m_player; }
    QVideoWidget* GetVideoWidget() const { return m_video; }
    QAudioOutput* GetAudioOutput() const { return m_audio; }
    int GetControlId() const { return m_controlId; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVideoWidget* m_video = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    int m_controlId = 0;
};
