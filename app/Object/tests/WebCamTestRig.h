#pragma once

// Shared pieces of the webcam window and dialog tests: a camera stand-in that records its calls
// and writes a real file when it records, frames made from pictures for the video sink, a video
// made with GStreamer's command line, and helpers that run a modal dialog and answer its boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QWidget>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Object/DSWebCam.h"

namespace webcam_test {

// What the stand-in camera was asked, and what it answers.
struct FakeCamState {
    int devices = 1;
    bool microphone = true;
    int openResult = kWebCamOk;
    int recordResult = kWebCamOk;
    // Copied to the recording's file when recording starts (an empty file without one).
    QString recordingSource;
    QStringList calls;
    QString recordedFile;
    QVideoSink* sink = nullptr;
    IWebCamBackend* live = nullptr;
};

class FakeWebCamBackend : public IWebCamBackend {
public:
    explicit FakeWebCamBackend(std::shared_ptr<FakeCamState> state) : m_state(std::move(state)) {
        m_state->live = this;
    }
    ~FakeWebCamBackend() override {
        if (m_state->live == this) m_state->live = nullptr;
    }
    int FindFirstDevice() override { return m_state->devices > 0 ? 1 : 0; }
    bool HasMicrophone() override { return m_state->microphone; }
    int Open(QVideoSink* sink) override {
        m_state->calls << QStringLiteral("open");
        m_state->sink = sink;
        return m_state->openResult;
    }
    int StartPreview() override { return Call(QStringLiteral("preview")); }
    int StopPreview() override { return Call(QStringLiteral("stop preview")); }
    int Record(const QString& file) override {
        m_state->calls << QStringLiteral("record");
        if (m_state->recordResult != kWebCamOk) return m_state->recordResult;
        if (!QFile::exists(file)) {
            m_state->recordedFile = file;
            if (!m_state->recordingSource.isEmpty()) {
                QFile::copy(m_state->recordingSource, file);
            } else {
                QFile out(file);
                if (out.open(QIODevice::WriteOnly)) out.write("RIFF", 4);
            }
        }
        return kWebCamOk;
    }
    int Pause() override { return Call(QStringLiteral("pause")); }
    int Stop() override { return Call(QStringLiteral("stop")); }
    void Close() override { m_state->calls << QStringLiteral("close"); }

private:
    int Call(const QString& name) {
        m_state->calls << name;
        return kWebCamOk;
    }
    std::shared_ptr<FakeCamState> m_state;
};

inline WebCamBackendFactory FakeBackends(const std::shared_ptr<FakeCamState>& state) {
    return [state]() -> std::unique_ptr<IWebCamBackend> {
        return std::make_unique<FakeWebCamBackend>(state);
    };
}

// The recorder reports the file finished, or the list of cameras changed.
inline void Finish(const FakeCamState& state, bool ok) {
    ASSERT_NE(state.live, nullptr);
    ASSERT_TRUE(state.live->onFinished);
    state.live->onFinished(ok);
}
inline void DevicesChanged(const FakeCamState& state) {
    ASSERT_NE(state.live, nullptr);
    ASSERT_TRUE(state.live->onDevicesChanged);
    state.live->onDevicesChanged();
}

// A video frame holding the picture (32-bit BGRA).
inline QVideoFrame MakeFrame(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(argb.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly)) return QVideoFrame();
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), argb.constScanLine(y),
                    static_cast<size_t>(argb.width()) * 4);
    frame.unmap();
    return frame;
}

// A picture of 10 x 10 bands of 40 pixels: band (i, j) has red 20 + 20 i and green 20 + 20 j.
inline QColor BandColor(int column, int row) {
    return QColor(20 + 20 * column, 20 + 20 * row, 128);
}
inline QImage BandPicture() {
    QImage image(400, 400, QImage::Format_ARGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) image.setPixelColor(x, y, BandColor(x / 40, y / 40));
    return image;
}

inline bool Near(const QColor& a, const QColor& b, int tolerance = 4) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A short VP8 AVI written by GStreamer; empty when it could not be made.
inline QString MakeVideo(const QString& folder, int frames = 8) {
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) return QString();
    const QString path = folder + QStringLiteral("/made.avi");
    QProcess process;
    process.start(gst, {QStringLiteral("-q"), QStringLiteral("videotestsrc"),
                        QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
                        QStringLiteral("video/x-raw,width=160,height=120,framerate=20/1"),
                        QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("!"),
                        QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
                        QStringLiteral("location=") + path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return QString();
    return QFile::exists(path) ? path : QString();
}

// A widget that keeps the program messages it receives.
class MessageSink : public QWidget {
public:
    struct Message {
        int id;
        intptr_t wParam;
    };
    std::vector<Message> messages;
    int Count(int id) const {
        int n = 0;
        for (const Message& m : messages) n += m.id == id ? 1 : 0;
        return n;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == CKavelMessageEvent::EventType()) {
            auto& message = static_cast<CKavelMessageEvent&>(*event);
            messages.push_back({message.message, message.wParam});
            return true;
        }
        return QWidget::event(event);
    }
};

// Delivers the messages posted to receiver.
inline void Deliver(QObject* receiver) {
    QCoreApplication::sendPostedEvents(receiver, CKavelMessageEvent::EventType());
}

// Answers the next OK/Cancel box with OK or Cancel, keeping its text; lives as long as the
// object that holds it.
class BoxAnswer : public QObject {
public:
    explicit BoxAnswer(bool ok) : m_ok(ok) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<CYesNoDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            m_timer.stop();
            text = box->m_strMessage;
            ++answered;
            (m_ok ? box->GetOkButton() : box->GetCancelButton())->click();
        });
        m_timer.start();
    }
    QString text;
    int answered = 0;

private:
    bool m_ok;
    QTimer m_timer;
};

// Runs script once on the first modal dialog of the class that shows; lives as long as the
// object that holds it.
template <typename Dialog>
class DialogAnswer : public QObject {
public:
    explicit DialogAnswer(std::function<void(Dialog&)> script) : m_script(std::move(script)) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            m_timer.stop();
            ++answered;
            m_script(*dialog);
        });
        m_timer.start();
    }
    int answered = 0;

private:
    std::function<void(Dialog&)> m_script;
    QTimer m_timer;
};

// Runs the dialog modally with script run once it shows; a dialog the script leaves open ends
// with kLeftOpen.
constexpr int kLeftOpen = 99;
template <typename Dialog>
int RunModal(Dialog& dialog, const std::function<void()>& script) {
    QTimer::singleShot(0, &dialog, [&dialog, script] {
        if (!dialog.isVisible()) return;
        script();
        if (dialog.isVisible()) dialog.done(kLeftOpen);
    });
    return dialog.DoModal();
}

}  // namespace webcam_test
