#pragma once

// The webcam under the take-picture and record-video dialogs, over Qt Multimedia: the first
// camera of the system with its live picture in a video sink, the first microphone when there
// is one, and a recorder writing an AVI file (VP8 video, MP3 audio) that can be paused and
// resumed while the live picture keeps running. The camera and the recorder sit behind a small
// interface so that the dialogs run the same way over the system's devices and over a stand-in.

#include <QList>
#include <QMediaFormat>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QCameraDevice;
class QVideoSink;

// Results of the webcam's operations: 0 success, negative codes for failures.
enum WebCamResult : int {
    kWebCamOk = 0,
    kWebCamNoDevice = -1,
    kWebCamFailed = -2,
};

// Logs "[APP] DSWebCam: " and the text of a failed result; 0 for a success, 1 for a failure.
int CheckWebCamResult(int result, const QString& text);

// The camera, microphone and recorder the webcam drives.
class IWebCamBackend {
public:
    virtual ~IWebCamBackend() = default;
    // 1 when the first camera has a name, 0 when there is none (or it has no name).
    virtual int FindFirstDevice() = 0;
    virtual bool HasMicrophone() = 0;
    // Builds the capture session feeding the sink; kWebCamOk or a failure.
    virtual int Open(QVideoSink* sink) = 0;
    virtual int StartPreview() = 0;
    virtual int StopPreview() = 0;
    // Starts recording into file, or resumes a paused recording.
    virtual int Record(const QString& file) = 0;
    virtual int Pause() = 0;
    // Asks the recorder to stop; the file is complete once the finished callback has run.
    virtual int Stop() = 0;
    virtual void Close() = 0;
    // Called on the UI thread: the recorder finished its file (ok false after an error), a
    // recorder or camera failure (its text), the system's list of cameras changed.
    std::function<void(bool ok)> onFinished;
    std::function<void(const QString& error)> onError;
    std::function<void()> onDevicesChanged;
};

// The system's devices through QMediaDevices, QCamera, QAudioInput and QMediaRecorder.
class CQtWebCamBackend : public QObject, public IWebCamBackend {
    Q_OBJECT

public:
    // inputs lists the cameras (the system's by default).
    explicit CQtWebCamBackend(std::function<QList<QCameraDevice>()> inputs = nullptr);
    ~CQtWebCamBackend() override;

    int FindFirstDevice() override;
    bool HasMicrophone() override;
    int Open(QVideoSink* sink) override;
    int StartPreview() override;
    int StopPreview() override;
    int Record(const QString& file) override;
    int Pause() override;
    int Stop() override;
    void Close() override;

private:
    struct Parts;
    std::function<QList<QCameraDevice>()> m_inputs;
    std::unique_ptr<Parts> m_parts;
};

// Makes the camera, microphone and recorder of a webcam dialog; null for the system's.
using WebCamBackendFactory = std::function<std::unique_ptr<IWebCamBackend>()>;

// The recording's format: AVI with VP8 video, and MP3 audio with a microphone (without one the
// recorder picks the audio codec it would use; the file then has no audio stream).
QMediaFormat WebCamRecordingFormat(bool microphone);

// Makes the folder with mode 0700 when it is missing; false when it cannot be made or is not a
// folder of the user's alone.
bool MakePrivateFolder(const QString& folder);

class DSWebCam {
public:
    explicit DSWebCam(std::unique_ptr<IWebCamBackend> backend);
    ~DSWebCam();

    // The file recording writes; set by the owner before Init.
    QString m_outputFile;

    // 1 when the live picture and the recorder are ready, 0 without a camera, a negative code
    // when the session could not be built.
    int Init(QVideoSink* sink);
    int StartPreview();
    int StopPreview();
    // Starts the recording, or resumes a paused one.
    int StartRecording();
    int PauseRecording();
    int StopRecording();
    int FindFirstDevice();
    void Cleanup();

    bool IsAudioPresent() const { return m_audioPresent; }
    int GetVideoFound() const { return m_videoFound; }
    bool IsRecording() const { return m_recording; }
    IWebCamBackend* GetBackend() const { return m_backend.get(); }

private:
    std::unique_ptr<IWebCamBackend> m_backend;
    bool m_audioPresent = false;
    bool m_recording = false;
    int m_videoFound = 0;
};
