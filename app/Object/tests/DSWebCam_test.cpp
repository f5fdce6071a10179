/*
 * Checks the webcam backend at three levels: over made-up camera lists, through the two dialogs
 * that use it, and with a real camera when the machine has one. The made-up lists are passed in as
 * a function, so the no-camera paths run the same on a machine that has a camera. The real
 * recording follows the order the backend needs: open on a sink, preview, record, stop, then wait
 * for the finished callback.
 */
#include "Object/DSWebCam.h"

#include <gtest/gtest.h>

#include <QCameraDevice>
#include <QFile>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>
#include <memory>

#include "Object/RecordVideoDlg.h"
#include "Object/TakePictureDlg.h"
#include "WebCamTestRig.h"

namespace {

using webcam_test::RunModal;

// The system's backend over a given list of cameras.
WebCamBackendFactory CameraListing(QList<QCameraDevice> cameras) {
    // Both lambdas hold their own copy of the list, so the factory and the backends it makes stay
    // valid after the caller's list is gone.
    return [cameras]() -> std::unique_ptr<IWebCamBackend> {
        return std::make_unique<CQtWebCamBackend>([cameras] { return cameras; });
    };
}

TEST(QtWebCamBackendTest, NoCameraAndANamelessOneAreNone) {
    QVideoSink sink;
    // A default-made QCameraDevice is a null device: the second list has one entry, yet it must
    // count as no camera.
    for (const QList<QCameraDevice>& cameras :
         {QList<QCameraDevice>{}, QList<QCameraDevice>{QCameraDevice()}}) {
        SCOPED_TRACE(cameras.size());
        std::unique_ptr<IWebCamBackend> backend = CameraListing(cameras)();
        EXPECT_EQ(backend->FindFirstDevice(), 0);
        EXPECT_EQ(backend->Open(&sink), kWebCamNoDevice);
        // Nothing was built: every step after it fails quietly.
        EXPECT_EQ(backend->StartPreview(), kWebCamFailed);
        EXPECT_EQ(backend->Record("/nonexistent/x.avi"), kWebCamFailed);
        EXPECT_EQ(backend->Pause(), kWebCamFailed);
        EXPECT_EQ(backend->Stop(), kWebCamFailed);
        backend->Close();
        // A fresh backend goes into DSWebCam, which turns the missing device into 0 from Init and
        // 0 cameras found.
        DSWebCam cam(CameraListing(cameras)());
        EXPECT_EQ(cam.Init(&sink), 0);
        EXPECT_EQ(cam.GetVideoFound(), 0);
    }
}

TEST(QtWebCamBackendTest, BothDialogsEndAtOnceWithoutACamera) {
    bool shown = false;
    // The step sets shown if the dialog gets as far as being displayed; -1 together with an unset
    // flag means it ended before that.
    CTakePictureDlg picture(nullptr, CameraListing({}));
    EXPECT_EQ(RunModal(picture, [&] { shown = true; }), -1);
    CRecordVideoDlg video(nullptr, CameraListing({QCameraDevice()}));
    EXPECT_EQ(RunModal(video, [&] { shown = true; }), -1);
    EXPECT_FALSE(shown);
}

TEST(QtWebCamBackendTest, TheRecordingFormatCanBeEncodedHere) {
    // As the recorder resolves it for a camera, with and without a microphone.
    for (const bool microphone : {true, false}) {
        SCOPED_TRACE(microphone);
        QMediaFormat format = WebCamRecordingFormat(microphone);
        // Resolving may replace a container or codec that cannot be encoded here, so the checks
        // after it show that AVI and VP8 survived.
        format.resolveForEncoding(QMediaFormat::RequiresVideo);
        EXPECT_EQ(format.fileFormat(), QMediaFormat::AVI);
        EXPECT_EQ(format.videoCodec(), QMediaFormat::VideoCodec::VP8);
        EXPECT_TRUE(format.isSupported(QMediaFormat::Encode));
        if (microphone) {
            EXPECT_EQ(format.audioCodec(), QMediaFormat::AudioCodec::MP3);
        }
    }
}

// The system's camera, where there is one: live frames, then a short recording.
TEST(RealWebCamTest, TheSystemCameraShowsFramesAndRecordsAFile) {
    if (QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "no capture device";
    QTemporaryDir dir;
    QVideoSink sink;
    int frames = 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&] { ++frames; });
    CQtWebCamBackend backend;
    ASSERT_EQ(backend.FindFirstDevice(), 1);
    ASSERT_EQ(backend.Open(&sink), kWebCamOk);
    ASSERT_EQ(backend.StartPreview(), kWebCamOk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 60000));
    bool finished = false;
    bool ok = false;
    // Set before Record, so a recording that fails early is still reported to the test.
    backend.onFinished = [&](bool result) {
        finished = true;
        ok = result;
    };
    const QString file = dir.path() + "/recording.avi";
    ASSERT_EQ(backend.Record(file), kWebCamOk);
    const int before = frames;
    // Waits for at least 11 more frames, for example from 5 to 16, so that the recording has
    // pictures in it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames > before + 10; }, 60000));
    ASSERT_EQ(backend.Stop(), kWebCamOk);
    // Stop returning kWebCamOk means just that the stop was accepted; the file is complete when
    // onFinished has run, so its size is read after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_TRUE(ok);
    EXPECT_GT(QFile(file).size(), 0);
    backend.Close();
}

}  // namespace
