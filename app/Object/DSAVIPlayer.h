#pragma once

// Plays a recording back inside the webcam window: a QMediaPlayer drawing into a QVideoWidget
// at (9, 20), 380 x 265, of its owner. At the end of the file the player rewinds, stops, hides
// its picture and tells the notify window with message 1354.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QMediaPlayer;
#include <QVideoWidget>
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
    QVideoWidget* GetVideoWidget() const { return m_video.data(); }

private:
    QPointer<QWidget> m_notify;
    QPointer<QVideoWidget> m_video;
    std::unique_ptr<QMediaPlayer> m_player;
};
