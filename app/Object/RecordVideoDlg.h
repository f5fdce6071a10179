#pragma once

// The record-video dialog: the live webcam picture with record, pause, resume and stop; after
// stopping, the recording plays back in the same place with play and pause, and the user keeps
// it (OK) or records again (Retake). The recording is written in the camcorder's private
// folder; the dialog ends with IDOK only once the recorder has finished the file, whose path is
// then GetVideoPath(). Every other ending deletes the file. Without a camera, or when it goes
// away, the dialog ends with -1.

#include <QString>
#include <memory>

#include "Common/KavelDialog.h"
#include "Object/DSAVIPlayer.h"
#include "Object/DSWebCam.h"

class CSemiTRBtn;
class CWebCamWin;
class QPushButton;

class CRecordVideoDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3539;
    static constexpr int kRetakeId = 1044;

    explicit CRecordVideoDlg(QWidget* parent = nullptr, WebCamBackendFactory backends = nullptr);
    ~CRecordVideoDlg() override;

    // The folder recordings are written to (the camcorder cache folder by default).
    void SetCacheFolder(const QString& folder) { m_cacheFolder = folder; }
    // Runs the dialog: IDOK with the recording finished, IDCANCEL, or -1 without a camera.
    int DoModal();
    QString GetVideoPath() const { return m_videoPath; }

    CWebCamWin* GetWebCamWin() const { return m_webCam; }
    DSAVIPlayer& GetPlayer() { return m_player; }
    CSemiTRBtn* BottomBar() const { return m_bottomBar; }
    CSemiTRBtn* RecordButton() const { return m_record; }
    CSemiTRBtn* PauseButton() const { return m_pause; }
    CSemiTRBtn* ResumeButton() const { return m_resume; }
    CSemiTRBtn* StopButton() const { return m_stop; }
    CSemiTRBtn* PlaybackBar() const { return m_playbackBar; }
    CSemiTRBtn* PlayButton() const { return m_play; }
    CSemiTRBtn* PausePlaybackButton() const { return m_pausePlayback; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* RetakeButton() const { return m_retake; }
    // The recorder was asked to stop and has not finished the file yet.
    bool IsFinishing() const { return m_finishing; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    bool OnInitDialog();
    void EndWebCam();
    void PlaceButtons();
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
    void OnOk();
    void OnRetake();
    void BackToLive();
    void OnDevicesChanged();
    void DeleteRecording();

    WebCamBackendFactory m_backends;
    QString m_cacheFolder;
    QString m_videoPath;
    DSAVIPlayer m_player;
    CWebCamWin* m_webCam = nullptr;
    CSemiTRBtn* m_bottomBar = nullptr;
    CSemiTRBtn* m_record = nullptr;
    CSemiTRBtn* m_pause = nullptr;
    CSemiTRBtn* m_resume = nullptr;
    CSemiTRBtn* m_stop = nullptr;
    CSemiTRBtn* m_playbackBar = nullptr;
    CSemiTRBtn* m_play = nullptr;
    CSemiTRBtn* m_pausePlayback = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_retake = nullptr;
    int m_devicesFound = 0;
    bool m_finishing = false;
    bool m_okPending = false;
};
