/*
 * Checks that each of five embedded pictures carries the PNG signature and decodes to a square of
 * the expected side.
 */
#include "Setting/CPenSettingImage.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(CPenSettingImage, HoldsFivePngPicturesOfTheirSizes) {
    struct Case {
        QByteArray png;
        int side;
    } const cases[] = {
        {Orvi::CPenSettingImage::m_PenUserColor(), 78},
        {Orvi::CPenSettingImage::mPenColorFocus(), 87},
        {Orvi::CPenSettingImage::mPenUserColorFocus(), 23},
        {Orvi::CPenSettingImage::mPenColorShadow(), 78},
        {Orvi::CPenSettingImage::mColorPickerImg(), 48},
    };
    for (const Case& c : cases) {
        // The hex escape ends before P, which is no hex digit, so this is byte 0x89 followed by
        // three letters.
        ASSERT_TRUE(c.png.startsWith("\x89PNG")) << c.side;
        const QImage image = QImage::fromData(c.png, "PNG");
        EXPECT_EQ(image.size(), QSize(c.side, c.side));
    }
}

}  // namespace
