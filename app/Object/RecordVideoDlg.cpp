/*
 * Moves one dialog through three stages: live picture, recording, and playback of the finished
 * file in the same camera window. Which buttons are hidden is also the state: a hidden m_record
 * means that recording was started, a visible m_stop that it has not been stopped. The file is
 * finished some time after the stop, so m_finishing covers the wait for the recorder's signal and
 * m_okPending keeps an OK pressed meanwhile. DoModal brackets it all: it builds the camera and
 * buttons, runs the dialog, then tears them down and deletes the file unless the result is IDOK.
 */
#include "Object/RecordVideoDlg.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <utility>

#include "Common/KavelMessage.h"
#include "Common/SemiTRBtn.h"
#include "Object/WebCamWin.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kRecordVideoLog = "[APP] ";
constexpr int kRecordClientWidth = 399;
constexpr int kRecordClientHeight = 357;
constexpr int kRecordStoppedHeight = 305;
constexpr int kRecordTitle = 59584;
constexpr int kRecordOkText = 59441;
constexpr int kRecordRetakeText = 3560;
constexpr int kRecordCloseQuestion = 59599;
constexpr int kRecordNameAttempts = 16;

struct RecordButtonRow {
    CSemiTRBtn* CRecordVideoDlg::*button;
    int normal, hover, pressed;
};

}  // namespace

CRecordVideoDlg::CRecordVideoDlg(QWidget* parent, WebCamBackendFactory backends)
    : CWebCamDlg(kTemplateId, QStringLiteral("RecordVideoDlg"), parent, std::move(backends)) {}

CRecordVideoDlg::~CRecordVideoDlg() {
    EndWebCam();
}

bool CRecordVideoDlg::OnInitDialog() {
    ORVI_LOG(2, kRecordVideoLog, "CRecordVideoDlg::OnInitDialog()");
    EndWebCam();
    setFixedSize(kRecordClientWidth, kRecordClientHeight);
    // Only forgotten, not deleted: after an earlier IDOK the file is the caller's.
    m_videoPath.clear();
    m_finishing = false;
    m_okPending = false;
    m_ok->hide();
    m_retake->hide();
    m_ok->setEnabled(true);
    m_retake->setEnabled(true);
    if (!CreateWebCam(QSize(kRecordClientWidth, kRecordClientHeight))) return false;
    setWindowTitle(KavelString(kRecordTitle));
    // EndWebCam deletes the sender, so these connections go with it and a second run of the dialog
    // does not double them.
    connect(m_webCam, &CWebCamWin::devicesChanged, this, [this] { OnDevicesChanged(); });
    connect(m_webCam, &CWebCamWin::recordingFinished, this, [this](bool ok) { OnFinished(ok); });
    connect(m_webCam, &CWebCamWin::webCamError, this, [this](const QString&) {
        // A recorder failure while recording or finishing loses the file.
        if (m_webCam != nullptr && (m_webCam->GetWebCam()->IsRecording() || m_finishing))
            OnFinished(false);
    });
    static const RecordButtonRow kRows[] = {
        {&CRecordVideoDlg::m_bottomBar, 3579, 3579, 3579},
        {&CRecordVideoDlg::m_record, 3593, 3594, 3595},
        {&CRecordVideoDlg::m_pause, 3587, 3588, 3589},
        {&CRecordVideoDlg::m_resume, 3596, 3597, 3598},
        {&CRecordVideoDlg::m_stop, 3599, 3600, 3601},
        {&CRecordVideoDlg::m_playbackBar, 3580, 3580, 3580},
        {&CRecordVideoDlg::m_play, 3590, 3591, 3592},
        {&CRecordVideoDlg::m_pausePlayback, 3675, 3676, 3677},
    };
    for (const RecordButtonRow& row : kRows)
        this->*row.button = MakeButton(row.normal, row.hover, row.pressed);
    return true;
}

void CRecordVideoDlg::EndWebCam() {
    // The player was opened on the camera window, so it is closed before that window is deleted.
    m_player.Close();
    for (CSemiTRBtn** button : {&m_bottomBar, &m_record, &m_pause, &m_resume, &m_stop,
                                &m_playbackBar, &m_play, &m_pausePlayback}) {
        delete *button;
        *button = nullptr;
    }
    delete m_webCam;
    m_webCam = nullptr;
    m_finishing = false;
}

int CRecordVideoDlg::DoModal() {
    if (!OnInitDialog()) return -1;
    const int result = exec();
    // Player and camera are shut down before the file is removed, and the path survives only for
    // IDOK.
    EndWebCam();
    if (result != IDOK) DeleteRecording();
    return result;
}

void CRecordVideoDlg::DeleteRecording() {
    if (!m_videoPath.isEmpty()) QFile::remove(m_videoPath);
    m_videoPath.clear();
}

void CRecordVideoDlg::PlaceButtons() {
    if (m_webCam == nullptr) return;
    // The buttons are placed in screen coordinates: with the client area at (100, 100), m_record
    // goes to (254, 411). Record, pause and resume share that spot, so each handler hides one as
    // it shows the next.
    const QPoint o = mapToGlobal(QPoint(0, 0));
    m_bottomBar->move(o + QPoint(1, 297));
    for (CSemiTRBtn* button : {m_record, m_pause, m_resume}) button->move(o + QPoint(154, 311));
    m_stop->move(o + QPoint(199, 311));
    m_playbackBar->move(o + QPoint(9, 225));
    for (CSemiTRBtn* button : {m_play, m_pausePlayback}) button->move(o + QPoint(154, 239));
}

void CRecordVideoDlg::HideAllButtons() {
    for (CSemiTRBtn* button :
         {m_bottomBar, m_record, m_pause, m_resume, m_stop, m_playbackBar, m_play, m_pausePlayback})
        if (button != nullptr) button->hide();
}

void CRecordVideoDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    PlaceButtons();
    if (m_webCam != nullptr) {
        m_bottomBar->show();
        m_record->show();
    }
}

void CRecordVideoDlg::hideEvent(QHideEvent* event) {
    HideAllButtons();
    CKavelDialog::hideEvent(event);
}

bool CRecordVideoDlg::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        if (m_webCam != nullptr) {
            if (message.message == CSemiTRBtn::UM_SEMI_CLICK) OnButton(message.wParam);
            if (message.message == DSAVIPlayer::UM_PLAYBACK_END) OnPlaybackEnd();
        }
        message.result = 1;
        return true;
    }
    return CKavelDialog::event(event);
}

void CRecordVideoDlg::OnButton(intptr_t button) {
    // A click that arrives after its button was hidden or disabled does nothing.
    const auto is = [button](CSemiTRBtn* b) {
        return b != nullptr && button == reinterpret_cast<intptr_t>(b) && !b->isHidden() &&
               b->isEnabled();
    };
    if (is(m_record)) {
        OnRecord();
    } else if (is(m_pause)) {
        OnPause();
    } else if (is(m_resume)) {
        OnResume();
    } else if (is(m_stop)) {
        OnStop();
    } else if (is(m_play)) {
        OnPlay();
    } else if (is(m_pausePlayback)) {
        OnPausePlayback();
    }
}

void CRecordVideoDlg::OnRecord() {
    m_webCam->m_bFrozen = false;
    DeleteRecording();
    if (MakePrivateFolder(m_cacheFolder)) {
        // The first free name wins, and 16 taken names leave the path empty. The random number is
        // written as 16 hex digits with leading zeros: 255 gives Recording_00000000000000ff.avi.
        for (int attempt = 0; attempt < kRecordNameAttempts && m_videoPath.isEmpty(); ++attempt) {
            const QString path = m_cacheFolder + QStringLiteral("/Recording_%1.avi")
                                                     .arg(QRandomGenerator::global()->generate64(),
                                                          16, 16, QLatin1Char('0'));
            if (!QFile::exists(path)) m_videoPath = path;
        }
    }
    m_webCam->GetWebCam()->m_outputFile = m_videoPath;
    if (m_videoPath.isEmpty())
        CheckWebCamResult(kWebCamFailed, QStringLiteral("no folder for the recording"));
    else
        m_webCam->GetWebCam()->StartRecording();
    m_webCam->GrabFrame();
    m_record->hide();
    m_pause->show();
    m_stop->show();
}

void CRecordVideoDlg::OnPause() {
    m_webCam->GetWebCam()->PauseRecording();
    m_pause->hide();
    m_resume->show();
}

void CRecordVideoDlg::OnResume() {
    m_webCam->GetWebCam()->StartRecording();
    m_resume->hide();
    m_pause->show();
}

void CRecordVideoDlg::OnStop() {
    DSWebCam* cam = m_webCam->GetWebCam();
    const bool recording = cam->IsRecording();
    cam->StopRecording();
    // The file is complete only once the recorder says so.
    m_finishing = recording;
    m_webCam->m_bFrozen = true;
    // Painting is held back while the camera window shrinks from 357 to 305 pixels, which frees
    // the bottom 52 of the client area.
    setUpdatesEnabled(false);
    m_webCam->resize(kRecordClientWidth, kRecordStoppedHeight);
    setUpdatesEnabled(true);
    m_webCam->update();
    for (CSemiTRBtn* button : {m_bottomBar, m_record, m_pause, m_resume, m_stop}) button->hide();
    m_playbackBar->show();
    m_play->show();
    m_play->setEnabled(false);
    ShowOkRetake(kRecordOkText, kRecordRetakeText);
    // Nothing was recording, so there is no finish signal to wait for; this goes straight back to
    // live.
    if (!recording) OnFinished(false);
}

void CRecordVideoDlg::OnFinished(bool ok) {
    if (m_webCam == nullptr) return;
    // The flag is cleared first and remembered, so that success counts only as the answer to a
    // stop, while failure is handled at any time.
    const bool wasFinishing = m_finishing;
    m_finishing = false;
    if (!ok || m_videoPath.isEmpty() || !QFile::exists(m_videoPath)) {
        ORVI_LOG(0, kRecordVideoLog, "CRecordVideoDlg: the recording %s was not finished",
                 m_videoPath.toUtf8().constData());
        if (m_webCam->GetWebCam()->IsRecording()) m_webCam->GetWebCam()->StopRecording();
        m_okPending = false;
        BackToLive();
        return;
    }
    if (!wasFinishing) return;
    m_player.m_file = m_videoPath;
    CheckPlayerResult(m_player.Open(this, m_webCam), QString());
    if (m_play != nullptr) m_play->setEnabled(true);
    // OK was pressed while the file was being finished; the dialog can end now that the file
    // exists.
    if (m_okPending) {
        m_okPending = false;
        done(IDOK);
    }
}

void CRecordVideoDlg::OnPlay() {
    m_playbackBar->hide();
    m_play->hide();
    m_pausePlayback->show();
    // Retake would delete the file being played and OK would end the dialog, so both wait for a
    // pause or the end.
    m_retake->setEnabled(false);
    m_ok->setEnabled(false);
    m_player.Play();
}

void CRecordVideoDlg::OnPausePlayback() {
    m_playbackBar->show();
    m_play->show();
    m_pausePlayback->hide();
    m_retake->setEnabled(true);
    m_ok->setEnabled(true);
    m_player.Pause();
}

void CRecordVideoDlg::OnPlaybackEnd() {
    m_playbackBar->show();
    m_play->show();
    m_pausePlayback->hide();
    m_retake->setEnabled(true);
    m_ok->setEnabled(true);
}

void CRecordVideoDlg::OnOk() {
    // Nothing to keep before recording started.
    if (m_webCam == nullptr || m_record == nullptr || !m_record->isHidden()) return;
    // OK during recording stops it first. If nothing was being recorded, OnStop has already gone
    // back to live and cleared the path, so the check below keeps the dialog open; otherwise
    // m_finishing is set and OnFinished ends it.
    if (!m_stop->isHidden()) OnStop();
    if (m_finishing) {
        m_okPending = true;
        return;
    }
    if (m_videoPath.isEmpty() || !QFile::exists(m_videoPath)) return;
    done(IDOK);
}

void CRecordVideoDlg::OnRetake() {
    // While the recorder is still finishing, going back would delete the file it is writing.
    if (m_webCam == nullptr || m_finishing) return;
    BackToLive();
}

void CRecordVideoDlg::BackToLive() {
    // The player lets go of the file before it is deleted, and the enabled states changed by
    // OnStop, OnPlay or closeEvent are put back for the next recording.
    m_player.Close();
    m_webCam->m_bFrozen = false;
    m_webCam->GetWebCam()->StartPreview();
    DeleteRecording();
    HideAllButtons();
    m_bottomBar->show();
    m_record->show();
    m_play->setEnabled(true);
    m_pausePlayback->setEnabled(true);
    m_ok->hide();
    m_retake->hide();
    m_ok->setEnabled(true);
    m_retake->setEnabled(true);
    m_webCam->resize(kRecordClientWidth, kRecordClientHeight);
    m_webCam->update();
}

void CRecordVideoDlg::OnDevicesChanged() {
    if (m_webCam == nullptr || !isVisible()) return;
    // Only a drop below m_devicesFound matters: 2 going to 1 ends the dialog, 1 going to 2 does
    // nothing.
    if (m_webCam->GetWebCam()->FindFirstDevice() >= m_devicesFound) return;
    // The camera went away: a recording in progress is lost.
    if (m_webCam->GetWebCam()->IsRecording()) m_webCam->GetWebCam()->StopRecording();
    m_okPending = false;
    done(-1);
}

void CRecordVideoDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape takes the path of closing the window, so that closeEvent can ask first.
        close();
        return;
    }
    CKavelDialog::keyPressEvent(event);
}

void CRecordVideoDlg::closeEvent(QCloseEvent* event) {
    // The question is asked only once recording was started. Recording is stopped and playback
    // paused before it, so neither runs on behind the box.
    if (m_record != nullptr && m_record->isHidden() && isVisible()) {
        if (!m_stop->isHidden())
            OnStop();
        else if (!m_pausePlayback->isHidden())
            OnPausePlayback();
        m_play->setEnabled(false);
        m_pausePlayback->setEnabled(false);
        CYesNoDialog box;
        box.SetMessage(KavelString(kRecordCloseQuestion));
        if (box.DoModal() != IDOK) {
            // On refusal, play comes back only if the file is finished; otherwise OnFinished
            // enables it.
            m_play->setEnabled(!m_finishing);
            m_pausePlayback->setEnabled(true);
            event->ignore();
            return;
        }
    }
    event->accept();
    // A finish signal still to come must not turn this cancel into an IDOK.
    m_okPending = false;
    done(IDCANCEL);
}
