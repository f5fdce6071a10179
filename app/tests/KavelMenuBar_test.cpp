#include "KavelMenuBar.h"

#include <gtest/gtest.h>

#include <QTest>

#include "MainFrm.h"

namespace {

// Every pixel of the grab's outermost rows and columns.
std::vector<QRgb> BorderPixels(const QImage& image) {
    std::vector<QRgb> pixels;
    for (int x = 0; x < image.width(); ++x) {
        pixels.push_back(image.pixel(x, 0));
        pixels.push_back(image.pixel(x, image.height() - 1));
    }
    for (int y = 0; y < image.height(); ++y) {
        pixels.push_back(image.pixel(0, y));
        pixels.push_back(image.pixel(image.width() - 1, y));
    }
    return pixels;
}

TEST(KavelMenuBarTest, TheFramesMenuBarIsLightBlueToItsBorder) {
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto* bar = qobject_cast<CKavelMenuBar*>(frame.menuWidget());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("MenuBar"));
    EXPECT_EQ(bar->font().pixelSize(), 16);
    const QImage grab = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(grab.isNull());
    for (QRgb pixel : BorderPixels(grab)) ASSERT_EQ(pixel, qRgb(202, 228, 243));
    // Behind the items too: the area between the first item's text and its edge.
    QAction* first = bar->actions().value(0);
    ASSERT_NE(first, nullptr);
    const QRect item = bar->actionGeometry(first);
    EXPECT_EQ(grab.pixel(item.left() + 1, item.top() + 1), qRgb(202, 228, 243));
    // Past the last item.
    EXPECT_EQ(grab.pixel(grab.width() - 40, grab.height() / 2), qRgb(202, 228, 243));
}

}  // namespace
