#pragma once

// The record-video dialog: the live webcam picture with record, pause, resume and stop; after
// stopping, the recording plays back in the same place with play and pause, and the user keeps
// it (OK) or records again (Retake). The recording is written in the camcorder's private
// folder; the dialog ends with IDOK only once the recorder has finished the file, whose path is
// then GetVideoPath(). Every other ending deletes the file. Without a camera, or when it goes
// away, the dialog ends with -1.

#include <QString>
#include <memory>

#include "Object/DSAVIPlayer.h"
#include "Object/WebCamDlg.h"

class CSemiTRBtn;
class CWebCamWin;
class QPushButton;

class CRecordVideoDlg : public CWebCamDlg {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3539;
    static constexpr int kRetakeId = 1044;

    explicit CRecordVideoDlg(QWidget* parent = nullptr, WebCamBackendFactory backends = nullptr);
    ~CRecordVideoDlg() override;

    // Runs the dialog: IDOK with the recording finished, IDCANCEL, or -1 without a camera.
    int DoModal();
    QString GetVideoPath() const { return m_videoPath; }

    DSAVIPlayer& GetPlayer() { return m_player; }
    CSemiTRBtn* BottomBar() const { return m_bottomBar; }
    CSemiTRBtn* RecordButton() const { return m_record; }
    CSemiTRBtn* PauseButton() const { return m_pause; }
    CSemiTRBtn* ResumeButton() const { return m_resume; }
    CSemiTRBtn* StopButton() const { return m_stop; }
    CSemiTRBtn* PlaybackBar() const { return m_playbackBar; }
    CSemiTRBtn* PlayButton() const { return m_play; }
    CSemiTRBtn* PausePlaybackButton() const { return m_pausePlayback; }
    // The recorder was asked to stop and has not finished the file yet.
    bool IsFinishing() const { return m_finishing; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OnInitDialog();
    void EndWebCam();
    void PlaceButtons() override;
    void HideAllButtons();
    void OnButton(intptr_t button);
    void OnRecord();
    void OnPause();
    void OnResume();
    void OnStop();
    void OnPlay();
    void OnPausePlayback();
    void OnPlaybackEnd();
    void OnFinished(bool ok);
    void OnOk() override;
    void OnRetake() override;
    void BackToLive();
    void OnDevicesChanged();
    void DeleteRecording();

    QString m_videoPath;
    DSAVIPlayer m_player;
    CSemiTRBtn* m_bottomBar = nullptr;
    CSemiTRBtn* m_record = nullptr;
    CSemiTRBtn* m_pause = nullptr;
    CSemiTRBtn* m_resume = nullptr;
    CSemiTRBtn* m_stop = nullptr;
    CSemiTRBtn* m_playbackBar = nullptr;
    CSemiTRBtn* m_play = nullptr;
    CSemiTRBtn* m_pausePlayback = nullptr;
    bool m_finishing = false;
    bool m_okPending = false;
};
