/*
 * Drives a webcam through a backend that owns one Qt capture session with a camera, an optional
 * microphone, a recorder and the caller's video sink. Open builds the session and ties its signals
 * to the backend's callbacks, the preview and recording calls act on what Open built, and Close
 * takes it all apart. DSWebCam sits on top and remembers what was found and whether a recording
 * was begun. Init has to succeed first, because without a camera or recorder the backend's calls
 * return kWebCamFailed.
 */
#include "Object/DSWebCam.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <QVideoSink>
#include <cerrno>
#include <cstring>

#include "orvi/Log.h"

namespace {

constexpr const char* kWebCamLog = "[APP] ";

}  // namespace

// Positive values count as success too. An empty text still returns 1 for a failure but writes no
// log line.
int CheckWebCamResult(int result, const QString& text) {
    if (result >= 0) return 0;
    if (!text.isEmpty()) ORVI_LOG(0, kWebCamLog, "DSWebCam: %s", text.toUtf8().constData());
    return 1;
}

// Only the last folder gets mode 0700; missing parents are made by mkpath with the default
// permissions.
bool MakePrivateFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray name = QFile::encodeName(folder);
    // EEXIST is let through because the checks below decide whether the existing entry will do.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        ORVI_LOG(0, kWebCamLog, "DSWebCam: the folder %s cannot be made: %s", name.constData(),
                 std::strerror(errno));
        return false;
    }
    struct stat info = {};
    // lstat looks at the entry itself, so a symbolic link is refused even when it points to a
    // folder.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        ORVI_LOG(0, kWebCamLog, "DSWebCam: %s is not a private folder", name.constData());
        return false;
    }
    // The mask picks the group and other bits: 0755 leaves 055 and is tightened to 0700, while
    // 0700 leaves 0 and is not touched.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) return false;
    return true;
}

QMediaFormat WebCamRecordingFormat(bool microphone) {
    QMediaFormat format(QMediaFormat::AVI);
    format.setVideoCodec(QMediaFormat::VideoCodec::VP8);
    if (microphone) format.setAudioCodec(QMediaFormat::AudioCodec::MP3);
    return format;
}

// ---- The system's devices

struct CQtWebCamBackend::Parts {
    QMediaDevices devices;
    // The session only points to the camera, audio input and recorder below; the unique_ptrs own
    // them.
    QMediaCaptureSession session;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QAudioInput> audio;
    std::unique_ptr<QMediaRecorder> recorder;
};

CQtWebCamBackend::CQtWebCamBackend(std::function<QList<QCameraDevice>()> inputs)
    : m_inputs(inputs ? std::move(inputs) : [] { return QMediaDevices::videoInputs(); }),
      m_parts(std::make_unique<Parts>()) {
    // onDevicesChanged is looked up when the signal arrives, so the owner can set it after
    // construction.
    connect(&m_parts->devices, &QMediaDevices::videoInputsChanged, this, [this] {
        if (onDevicesChanged) onDevicesChanged();
    });
}

CQtWebCamBackend::~CQtWebCamBackend() {
    Close();
}

// Only the first camera is asked: when it has no name the result is 0, even if a named one
// follows.
int CQtWebCamBackend::FindFirstDevice() {
    const QList<QCameraDevice> inputs = m_inputs();
    if (inputs.isEmpty()) return 0;
    // A camera without a name counts as none.
    return inputs.first().description().isEmpty() ? 0 : 1;
}

bool CQtWebCamBackend::HasMicrophone() {
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    return !inputs.isEmpty() && !inputs.first().isNull();
}

int CQtWebCamBackend::Open(QVideoSink* sink) {
    // Closing first lets Open be called again without leaving an older camera or recorder in the
    // session.
    Close();
    const QList<QCameraDevice> inputs = m_inputs();
    // Tested again here because the list may have changed since FindFirstDevice was called.
    if (inputs.isEmpty() || inputs.first().description().isEmpty()) return kWebCamNoDevice;
    m_parts->camera = std::make_unique<QCamera>(inputs.first());
    connect(m_parts->camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& text) {
                if (onError) onError(text);
            });
    m_parts->session.setCamera(m_parts->camera.get());
    m_parts->session.setVideoSink(sink);
    const bool microphone = HasMicrophone();
    if (microphone) {
        m_parts->audio = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
        m_parts->session.setAudioInput(m_parts->audio.get());
    }
    const QMediaFormat format = WebCamRecordingFormat(microphone);
    m_parts->recorder = std::make_unique<QMediaRecorder>();
    m_parts->recorder->setMediaFormat(format);
    m_parts->session.setRecorder(m_parts->recorder.get());
    // The state handler captures this bare pointer; Close disconnects the handler before it frees
    // the recorder.
    QMediaRecorder* recorder = m_parts->recorder.get();
    connect(recorder, &QMediaRecorder::errorOccurred, this,
            [this](QMediaRecorder::Error, const QString& text) {
                if (onError) onError(text);
            });
    connect(recorder, &QMediaRecorder::recorderStateChanged, this,
            [this, recorder](QMediaRecorder::RecorderState state) {
                // The signal also fires for recording and paused; only the stopped state ends a
                // file.
                if (state != QMediaRecorder::StoppedState || !onFinished) return;
                onFinished(recorder->error() == QMediaRecorder::NoError);
            });
    // After this failure the parts stay built until the next Open or Close.
    if (m_parts->camera->error() != QCamera::NoError) {
        CheckWebCamResult(kWebCamFailed, m_parts->camera->errorString());
        return kWebCamFailed;
    }
    return kWebCamOk;
}

int CQtWebCamBackend::StartPreview() {
    if (!m_parts->camera) return kWebCamFailed;
    m_parts->camera->start();
    // Only an error known right after start is returned here; a later one arrives through onError.
    if (m_parts->camera->error() != QCamera::NoError) {
        CheckWebCamResult(kWebCamFailed, m_parts->camera->errorString());
        return kWebCamFailed;
    }
    return kWebCamOk;
}

int CQtWebCamBackend::StopPreview() {
    if (!m_parts->camera) return kWebCamFailed;
    m_parts->camera->stop();
    return kWebCamOk;
}

int CQtWebCamBackend::Record(const QString& file) {
    QMediaRecorder* recorder = m_parts->recorder.get();
    if (recorder == nullptr) return kWebCamFailed;
    // The file is set only from the stopped state. A paused recorder skips this and goes on with
    // its current file, whatever name is passed.
    if (recorder->recorderState() == QMediaRecorder::StoppedState)
        recorder->setOutputLocation(QUrl::fromLocalFile(file));
    recorder->record();
    if (recorder->error() != QMediaRecorder::NoError) {
        CheckWebCamResult(kWebCamFailed, recorder->errorString());
        return kWebCamFailed;
    }
    return kWebCamOk;
}

int CQtWebCamBackend::Pause() {
    if (!m_parts->recorder) return kWebCamFailed;
    m_parts->recorder->pause();
    return kWebCamOk;
}

int CQtWebCamBackend::Stop() {
    if (!m_parts->recorder) return kWebCamFailed;
    m_parts->recorder->stop();
    return kWebCamOk;
}

void CQtWebCamBackend::Close() {
    if (m_parts->recorder) {
        // Disconnecting comes before stopping, so a recording cut off by Close does not call
        // onFinished or onError on an owner that may be going away.
        m_parts->recorder->disconnect(this);
        m_parts->recorder->stop();
    }
    if (m_parts->camera) {
        m_parts->camera->disconnect(this);
        m_parts->camera->stop();
    }
    // The session is emptied before the objects are freed, so it is not left pointing to them.
    m_parts->session.setRecorder(nullptr);
    m_parts->session.setAudioInput(nullptr);
    m_parts->session.setCamera(nullptr);
    m_parts->session.setVideoSink(nullptr);
    m_parts->recorder.reset();
    m_parts->audio.reset();
    m_parts->camera.reset();
}

// ---- The webcam

DSWebCam::DSWebCam(std::unique_ptr<IWebCamBackend> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<CQtWebCamBackend>()) {}

DSWebCam::~DSWebCam() {
    Cleanup();
}

int DSWebCam::FindFirstDevice() {
    return m_backend->FindFirstDevice();
}

int DSWebCam::Init(QVideoSink* sink) {
    m_videoFound = m_backend->FindFirstDevice();
    if (m_videoFound <= 0) return 0;
    m_audioPresent = m_backend->HasMicrophone();
    const int opened = m_backend->Open(sink);
    // The empty text keeps this check out of the log. Init's codes differ from the backend's:
    // kWebCamOk (0) becomes 1, while a failure such as -2 is passed on unchanged.
    if (CheckWebCamResult(opened, QString())) return opened;
    return 1;
}

int DSWebCam::StartPreview() {
    return m_backend->StartPreview();
}

int DSWebCam::StopPreview() {
    return m_backend->StopPreview();
}

int DSWebCam::StartRecording() {
    const int result = m_backend->Record(m_outputFile);
    // Pausing leaves the flag set, so IsRecording stays true until StopRecording or Cleanup.
    if (result == kWebCamOk) m_recording = true;
    return result;
}

int DSWebCam::PauseRecording() {
    return m_backend->Pause();
}

int DSWebCam::StopRecording() {
    // Cleared at once, before the recorder has finished its file.
    m_recording = false;
    return m_backend->Stop();
}

// The backend object is kept, so Init can open it again; the found and audio values keep their
// last state.
void DSWebCam::Cleanup() {
    m_recording = false;
    if (m_backend) m_backend->Close();
}
