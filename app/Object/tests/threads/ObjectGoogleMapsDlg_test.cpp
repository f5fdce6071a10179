// The map dialog over the map service stand-in: the stored position, search, capture to a
// bitmap whose pixels are the map's, the place reported, a retake, the error box, and the
// capture's preview.

#include "Object/ObjectGoogleMapsDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../MapTestServer.h"
#include "Common/KavelDialog.h"
#include "CoreRegistry/CoreRegistry.h"
#include "LibraryContext/ProgramPaths.h"
#include "Object/MapPage.h"
#include "Object/MapPage/MapCaptureFile.h"
#include "Object/ObjectGoogleCaptureDlg.h"
#include "Object/ObjectGoogleMapsCapturePreviewDlg.h"
#include "Object/ObjectGoogleMapsView.h"
#include "kavel_test/TempDir.h"

namespace {

constexpr int kDlgWaitMs = 20000;
const QString kPlacesPath = "/maps/api/place/textsearch/json";

class MapDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(settingsFolder.path()));
        QSettings settings;
        settings.setValue("Map/Host", QString::fromStdString(server.Host()));
        settings.setValue("Map/ApiKey", "dialog-key");
        ProgramPaths paths = ProgramPaths::defaults();
        paths.cacheFolder = cache.path();
        setProgramPaths(paths);
        oldPosition = CoreRegistry::getStringValue("GoogleMapPosition");
        CoreRegistry::setStringValue("GoogleMapPosition", "");
        // As the Map command does before it shows the dialog.
        ASSERT_TRUE(CObjectGoogleMapsDlg::MakeCacheFolder());
        server.Script(
            {{kPlacesPath + "?Paris", map_test::Answer{map_test::PlaceBody(
                                          48.856614, 2.3522219, "Paris: Ile-de-France")}}});
    }
    void TearDown() override {
        CoreRegistry::setStringValue("GoogleMapPosition", oldPosition);
        setProgramPaths(ProgramPaths::defaults());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    // Runs the dialog modally with steps run inside its loop once it shows.
    int Run(CObjectGoogleMapsDlg& dialog, std::function<void()> steps) {
        QTimer::singleShot(0, &dialog, [&dialog, steps] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetPage() != nullptr; }, kDlgWaitMs));
            steps();
        });
        return dialog.DoModal();
    }
    bool Idle(CObjectGoogleMapsDlg& dialog) {
        return QTest::qWaitFor(
            [&] { return dialog.GetPage() != nullptr && dialog.GetPage()->Pending() == 0; },
            kDlgWaitMs);
    }

    kavel_test::TempDir settingsFolder;
    kavel_test::TempDir cache;
    map_test::Server server;
    QString oldPosition;
};

TEST_F(MapDialogTest, SearchCaptureAndRetake) {
    CObjectGoogleMapsDlg dialog;
    MapRect rect{};
    QImage expected;
    const int result = Run(dialog, [&] {
        ASSERT_TRUE(Idle(dialog));
        // Nothing stored: the language's default position.
        EXPECT_EQ(dialog.GetPage()->Viewport().Center().lat, 38.8935965);
        EXPECT_EQ(dialog.GetPage()->Viewport().Center().lng, -77.014576);
        // An empty search asks nothing.
        const size_t before = server.Requests().size();
        dialog.OnSearch(QString());
        EXPECT_EQ(server.Requests().size(), before);
        QLineEdit* edit = dialog.GetOverlay()->GetSearchEdit();
        edit->setText("Paris");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.GetPage()->LocationMarker().has_value(); },
                                    kDlgWaitMs));
        ASSERT_TRUE(Idle(dialog));
        rect = dialog.GetOverlay()->GetCaptureRect();
        expected =
            dialog.GetPage()->Composed().copy(rect.left, rect.top, rect.Width(), rect.Height());
        dialog.OnCapture();
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetLatLng(), "48.856614, 2.3522219");
    // ':' in the address is kept.
    EXPECT_EQ(dialog.GetAddress(), "Paris: Ile-de-France");
    EXPECT_EQ(CoreRegistry::getStringValue("GoogleMapPosition"), "48.856614, 2.3522219");
    EXPECT_EQ(rect, (MapRect{171, 184, 513, 553}));

    // The bitmap's pixels are the map's under the rectangle.
    const QString path = dialog.GetImagePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(QString::fromStdString(cache.path())));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    const uint32_t row = map_capture::RowBytes(rect.Width());
    ASSERT_EQ(static_cast<uint32_t>(bmp.size()), 54 + row * rect.Height());
    bool same = true;
    for (int y = 0; y < rect.Height() && same; ++y)
        for (int x = 0; x < rect.Width() && same; ++x) {
            const char* px = bmp.constData() + 54 + (rect.Height() - 1 - y) * row + x * 3;
            const QRgb want = expected.pixel(x, y);
            same = uint8_t(px[0]) == qBlue(want) && uint8_t(px[1]) == qGreen(want) &&
                   uint8_t(px[2]) == qRed(want);
        }
    EXPECT_TRUE(same);
    // The centre of the map is the server's picture: blue is the zoom.
    EXPECT_EQ(qBlue(expected.pixel(100, 30)), 16);

    // A retake opens with the previous rectangle and place.
    dialog.m_bRetake = true;
    const int again = Run(dialog, [&] {
        ASSERT_TRUE(Idle(dialog));
        EXPECT_EQ(dialog.GetOverlay()->GetCaptureRect(), rect);
        EXPECT_EQ(dialog.GetPage()->DefaultPosition().lat, 48.856614);
        EXPECT_NEAR(dialog.GetPage()->Viewport().Center().lng, 2.3522219, 1e-12);
        dialog.done(IDCANCEL);
    });
    EXPECT_EQ(again, IDCANCEL);
}

TEST_F(MapDialogTest, StoredPositionsThatAreNotOneFallBackToTheDefault) {
    for (const char* stored : {"0", "", "abc", "91,181", "1,2,3", "12.5, -3.25"}) {
        SCOPED_TRACE(stored);
        CoreRegistry::setStringValue("GoogleMapPosition", stored);
        CObjectGoogleMapsDlg dialog;
        MapLatLng centre;
        Run(dialog, [&] {
            // Centred once the fallback position is taken.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return dialog.GetPage()->Viewport().Center().lat != 48.8566; }, kDlgWaitMs));
            centre = dialog.GetPage()->Viewport().Center();
            dialog.done(IDCANCEL);
        });
        const bool good = std::string(stored) == "12.5, -3.25";
        EXPECT_EQ(centre.lat, good ? 12.5 : 38.8935965);
        EXPECT_EQ(centre.lng, good ? -3.25 : -77.014576);
    }
}

TEST_F(MapDialogTest, TwoFailuresShowOneBox) {
    CObjectGoogleMapsDlg dialog;
    QStringList messages;
    bool disabledMeanwhile = true;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        messages << box->m_strMessage;
        disabledMeanwhile = disabledMeanwhile && !dialog.GetOverlay()->isEnabled();
        // A second failure while the box shows is dropped.
        emit dialog.GetPage()->SEARCHRESULTGOOGLEMAP("Geocoder failed due to: ZERO_RESULTS");
        box->accept();
    });
    answer.start();
    Run(dialog, [&] {
        emit dialog.GetPage()->SEARCHRESULTGOOGLEMAP(
            "Geocode was not successful for the following reason: ZERO_RESULTS");
        EXPECT_TRUE(dialog.GetOverlay()->isEnabled());
        // Once the box is gone, the next failure shows one again.
        emit dialog.GetPage()->SEARCHRESULTGOOGLEMAP("Directions failed due to:UNKNOWN_ERROR");
        dialog.done(IDCANCEL);
    });
    EXPECT_EQ(messages, (QStringList{KavelString(2185), KavelString(105)}));
    EXPECT_TRUE(disabledMeanwhile);
}

TEST_F(MapDialogTest, ACaptureThatCannotBeWrittenLeavesNoPath) {
    CObjectGoogleMapsDlg dialog;
    server.Script(
        {{"/maps/api/geocode/json", map_test::Answer{map_test::PlaceBody(1, 2, "Somewhere")}}});
    const int result = Run(dialog, [&] {
        ASSERT_TRUE(Idle(dialog));
        std::filesystem::remove_all(cache.path());
        dialog.OnCapture();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dialog.GetImagePath().isEmpty());
    EXPECT_EQ(dialog.GetAddress(), "Somewhere");
}

TEST(MapPreviewDialog, FitsTheCaptureAndClosesWith8) {
    kavel_test::TempDir dir;
    QImage picture(700, 400, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string bytes = map_capture::BuildBitmap(700, 400, picture.constBits(),
                                                       static_cast<size_t>(picture.bytesPerLine()));
    ASSERT_TRUE(map_capture::WriteFile(dir / "c.bmp", bytes));
    CObjectGoogleMapsCapturePreviewDlg preview;
    preview.SetImagePath(QString::fromStdString(dir / "c.bmp"));
    const QRect at = preview.PictureRect();
    EXPECT_EQ(at.size(), QSize(680, 388));
    // Centred on client top + 346.
    EXPECT_EQ(at.top(), 346 - 388 / 2);
    EXPECT_EQ(at.left(), (CObjectGoogleMapsCapturePreviewDlg::kClientWidth - 680) / 2);
    QTimer::singleShot(0, &preview, [&] { preview.reject(); });
    EXPECT_EQ(preview.DoModal(), CObjectGoogleMapsCapturePreviewDlg::kClosed);
    QTimer::singleShot(0, &preview, [&] { preview.GetRetakeButton()->click(); });
    EXPECT_EQ(preview.DoModal(), IDCANCEL);
    preview.SetImagePath(QString::fromStdString(dir / "missing.bmp"));
    EXPECT_TRUE(preview.PictureRect().isNull());
}

}  // namespace

namespace {

// Pointer input on the overlay: a handle drag resizes the rectangle, a press elsewhere pans the
// map beneath, and the search box's Return searches.
TEST_F(MapDialogTest, TheOverlayResizesOnHandlesAndPassesOtherPressesToTheMap) {
    CObjectGoogleMapsDlg dialog;
    Run(dialog, [&] {
        ASSERT_TRUE(Idle(dialog));
        CObjectGoogleCaptureDlg* overlay = dialog.GetOverlay();
        const MapRect start = overlay->GetCaptureRect();
        // The right edge's handle, dragged 30 to the right.
        const QPoint handle(start.right - 2, (start.top + start.bottom) / 2);
        QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, handle);
        QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(30, 0)),
                         overlay->mapToGlobal(QPointF(handle + QPoint(30, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &move);
        QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, handle + QPoint(30, 0));
        EXPECT_EQ(overlay->GetCaptureRect().right, start.right + 30);
        EXPECT_EQ(overlay->GetCaptureRect().left, start.left);

        // Inside the rectangle away from the handles: the map moves, the rectangle stays.
        const MapLatLng before = dialog.GetPage()->Viewport().Center();
        const QPoint inside(300, 300);
        QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, inside);
        QMouseEvent pan(QEvent::MouseMove, QPointF(inside + QPoint(-40, 0)),
                        overlay->mapToGlobal(QPointF(inside + QPoint(-40, 0))), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &pan);
        QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, inside + QPoint(-40, 0));
        EXPECT_EQ(overlay->GetCaptureRect().right, start.right + 30);
        EXPECT_GT(dialog.GetPage()->Viewport().Center().lng, before.lng);
        dialog.done(IDCANCEL);
    });
}

}  // namespace
