#pragma once

// Plays a recording back inside the webcam window: a QMediaPlayer whose video sink feeds a
// picture child at (9, 20), 380 x 265, of its owner (painted by the widget itself, so playback
// needs no native video window). At the end of the file the player rewinds, stops, hides
// its picture and tells the notify window with message 1354.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class CPlaybackPicture;
class QMediaPlayer;
class QWidget;

// Logs "[APP] DSAVIPlayer: " and the text of a failed result; 0 for a success, 1 for a failure.
int CheckPlayerResult(int result, const QString& text);

class DSAVIPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr int UM_PLAYBACK_END = 1354;

    DSAVIPlayer();
    ~DSAVIPlayer() override;

    // The file to play; set before Open.
    QString m_file;

    // Builds the player for the file with its picture inside videoOwner; 0 or a negative code.
    int Open(QWidget* notify, QWidget* videoOwner);
    int Play();
    int Pause();
    // Back to the start, stopped, the picture hidden, and 1354 sent to the notify window.
    int Rewind();
    int StopIfRunning();
    // Closes the player; nothing is left open.
    void Close();

    bool IsOpen() const { return m_player != nullptr; }
    QMediaPlayer* GetPlayer() const { return m_player.get(); }
    // The picture child inside the owner (null when closed) and the last frame it shows.
    QWidget* GetVideoWidget() const;
    QImage CurrentPicture() const;

private:
    QPointer<QWidget> m_notify;
    QPointer<CPlaybackPicture> m_video;
    std::unique_ptr<QMediaPlayer> m_player;
};
