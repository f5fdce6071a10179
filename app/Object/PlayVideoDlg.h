#pragma once

// The window that plays a video object where it stands: a black child of the canvas view over
// the object, holding the media player's host with the video stretched to the host and the
// host's border pushed outside the window. No controls: a click pauses a playing video and
// resumes a paused one. A stop (other than the end of the media) puts the panel style back to
// 0 and hides the window; the end of the media hides it. A file the player cannot play hides
// it and reports playbackFailed. The panel connector makes, places and deletes the window.
// UI thread only.

#include <QMediaPlayer>
#include <QString>
#include <QWidget>

class CWMPPlayer4;
class QMouseEvent;

namespace ControlCore {
class NoteHelper;
class ObjectPanelManager;
}  // namespace ControlCore

class CObjectPlayVideoDlg : public QWidget {
    Q_OBJECT

public:
    // The player host's control id.
    static constexpr int kPlayerControlId = 1215;
    // Where the host lies against the window: its border falls outside.
    static constexpr int kPlayerLeft = -6;
    static constexpr int kPlayerTop = -3;
    static constexpr int kPlayerExtraWidth = 10;
    static constexpr int kPlayerExtraHeight = 5;

    explicit CObjectPlayVideoDlg(QWidget* parent = nullptr);
    ~CObjectPlayVideoDlg() override;
    CObjectPlayVideoDlg(const CObjectPlayVideoDlg&) = delete;
    CObjectPlayVideoDlg& operator=(const CObjectPlayVideoDlg&) = delete;

    // The note's panel layer (not owned).
    void setPanelManger(ControlCore::ObjectPanelManager* panelManager);
    // The video file, the position in the canvas view and the window's size.
    void setItem(const QString& filePath, int x, int y, int width, int height);

    // Becomes a child of the canvas view at the stored position and size, takes panel style 1
    // and hides the panel's menu, makes the player and starts the file, which goes to the
    // player as a local file.
    void OnInitDialog(QWidget* canvasView);
    // Stops the player and hides the window.
    void OnOK();
    void OnCancel();

    CWMPPlayer4* GetPlayer() const { return m_player; }
    QMediaPlayer* GetMediaPlayer() const;
    const QString& GetFilePath() const { return m_filePath; }
    ControlCore::NoteHelper* GetNote() const { return m_note; }

signals:
    // The player refused the file (unknown format, unreadable); the window is hidden.
    void playbackFailed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnPlayStateChanged(QMediaPlayer::PlaybackState state);
    void OnMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void OnPlayerError(QMediaPlayer::Error error, const QString& text);
    void Fail();

    ControlCore::ObjectPanelManager* m_panelManager = nullptr;
    ControlCore::NoteHelper* m_note = nullptr;
    CWMPPlayer4* m_player = nullptr;
    QString m_filePath;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    // The media ended or failed: the stop that follows is not the user's.
    bool m_ended = false;
    bool m_failed = false;
};
