// The message toast and the zoom toast: their size and place, the timer a second request starts
// again, and the zoom's text.

#include "Note/ToastPopup.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <limits>

namespace {

TEST(ToastPopup, AnEmptyTextIsThirtyWideAtTheOwnersBottom) {
    QWidget owner;
    CToastPopup toast(&owner);
    toast.ShowToast(QRect(100, 200, 400, 300), QString());
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(toast.GetPopupWidth(), 30);
    // The owner's rectangle has its centre at x = 100 + 200 = 300 and ends at y = 200 + 300 = 500.
    // An empty text leaves just the 30 pixels of margin, half of them on each side of the centre.
    EXPECT_EQ(toast.geometry(), QRect(300 - 15, 500 - 48, 30, 47));
    EXPECT_TRUE(toast.GetTimer().isActive());
    EXPECT_EQ(toast.GetTimer().interval(), 2000);
    // Called directly, so the test need not wait out the two seconds.
    toast.OnTimer();
    EXPECT_FALSE(toast.isVisible());
    EXPECT_FALSE(toast.GetTimer().isActive());
}

TEST(ToastPopup, ASecondRequestOnlyStartsTheTimeAgain) {
    QWidget owner;
    CToastPopup toast(&owner);
    toast.ShowToast(QRect(0, 0, 600, 400), QStringLiteral("Saved"));
    const QRect placed = toast.geometry();
    EXPECT_EQ(toast.GetPopupWidth(), QFontMetrics(toast.font()).horizontalAdvance("Saved") + 30);
    // Stopped by hand, so a running timer afterwards can only be the second request's work.
    toast.GetTimer().stop();
    toast.ShowToast(QRect(50, 50, 100, 100), QStringLiteral("Saved to Kavel"));
    // While the toast is visible a new rectangle is ignored, and so is the longer text's width;
    // only the text and the time are renewed.
    EXPECT_EQ(toast.geometry(), placed);
    EXPECT_EQ(toast.GetText(), "Saved to Kavel");
    EXPECT_TRUE(toast.GetTimer().isActive());
    EXPECT_EQ(toast.GetTimer().interval(), 2000);
}

TEST(ZoomToast, TextsRoundHalfUp) {
    // 0.125 gives 12.5 and must become 13, where rounding to even would give 12. Values that are
    // not finite, or far too large, give an empty text.
    const struct {
        float zoom;
        const char* text;
    } cases[] = {{1.0f, "100%"},
                 {0.125f, "13%"},
                 {1.5f, "150%"},
                 {0.0f, "0%"},
                 {0.004f, "0%"},
                 {0.375f, "38%"},
                 {std::numeric_limits<float>::quiet_NaN(), ""},
                 {std::numeric_limits<float>::infinity(), ""},
                 {1e12f, ""}};
    for (const auto& c : cases) EXPECT_EQ(CZoomToast::ZoomText(c.zoom), c.text) << c.zoom;
}

TEST(ZoomToast, ShowsCentredForOneSecondAndAgainWhenShownAgain) {
    QWidget parent;
    parent.resize(640, 480);
    parent.show();
    CZoomToast toast(&parent);
    toast.ShowZoom(2.0f);
    EXPECT_TRUE(toast.isVisible());
    // Centred in the parent: (640 - 120) / 2 = 260 and (480 - 50) / 2 = 215.
    EXPECT_EQ(toast.geometry(), QRect(260, 215, 120, 50));
    EXPECT_EQ(toast.GetTimer().interval(), 1000);
    parent.resize(1000, 300);
    toast.ShowZoom(0.5f);
    // Unlike the message toast, a second request places it anew: (1000 - 120) / 2 = 440 and (300 -
    // 50) / 2 = 125.
    EXPECT_EQ(toast.geometry(), QRect(440, 125, 120, 50));
    EXPECT_FLOAT_EQ(toast.GetZoom(), 0.5f);
    EXPECT_TRUE(toast.GetTimer().isActive());
}

}  // namespace
