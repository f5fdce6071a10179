/*
 * Pins how a resource picture is found, decoded and held, by loading known pictures and checking
 * their size, pixels and error code. A test makes its own resource object, calls Construct once
 * and then Load as often as it likes; GetGdiplusBitmap gives the picture of the last Load, or null
 * if that failed. A null module searches the program's pictures first and then the engine's, while
 * a named module is searched alone. Error::SetError(0) clears the shared error code first where a
 * test must show that a call left it untouched.
 */
#include "orvi/CGdiPlusBitmapResource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <string>

#include "kavel_test/AllocationFailure.h"
#include "orvi/Error.h"

namespace {

using Orvi::CGdiPlusBitmapResource;
using Orvi::Error;

// Passed as the module to search the engine's pictures alone, past any program picture of the same
// id.
constexpr const char* kEnginePictures = CGdiPlusBitmapResource::kEngineModule;

// The program's pictures of this test program (tests/data/kavel_test_pictures.qrc).
constexpr unsigned kShadowedId = 5202;  // 4 x 3, red; the engine's own 5202 is 226 x 98
// Present among the program's resources but not decodable, and absent from the engine's, so Load
// fails with either module.
constexpr unsigned kNotAPictureId = 5990;
constexpr unsigned kEmptyId = 5991;
constexpr unsigned kNumberedTypeId = 5992;  // type 10, 3 x 3
constexpr unsigned kRcData = 10;

// Uses EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and so fit only
// void functions. If Construct fails, the test goes on and its Loads fail too.
CGdiPlusBitmapResource* ConstructedPicture(CGdiPlusBitmapResource& resource) {
    EXPECT_TRUE(resource.Construct());
    return &resource;
}

// With no picture held this gives the invalid size (-1, -1), which equals no real picture's size,
// so a comparison fails instead of reading through null.
QSize PictureSizeOf(const CGdiPlusBitmapResource& resource) {
    const QImage* image = resource.GetGdiplusBitmap();
    return image ? image->size() : QSize();
}

// The rows repeat the ids and sizes of kZoomPadPictures; a picture resized there must be changed
// here as well.
TEST(CGdiPlusBitmapResourceTest, EveryEnginePictureIsThereAtItsSize) {
    const struct {
        unsigned id;
        int width;
        int height;
    } pictures[] = {
        {5140, 1600, 98}, {5141, 63, 69},  {5142, 51, 51},  {5143, 51, 51},
        {5202, 226, 98},  {5203, 226, 98}, {5204, 226, 98}, {5205, 226, 98},
        {5206, 226, 98},  {5207, 226, 98}, {5208, 226, 98},
    };
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    for (const auto& picture : pictures) {
        ASSERT_TRUE(resource.Load(picture.id, u"PNG", kEnginePictures)) << picture.id;
        const QImage* image = resource.GetGdiplusBitmap();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), QSize(picture.width, picture.height)) << picture.id;
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied) << picture.id;
        // Something is drawn: no picture is wholly transparent.
        bool drawn = false;
        // Both loops stop at the first pixel with alpha above zero. Looking at one fixed pixel
        // would not do: 5207 paints its pane 6 pixels inside its area, and only at alpha 48.
        for (int y = 0; y < image->height() && !drawn; ++y)
            for (int x = 0; x < image->width() && !drawn; ++x)
                drawn = qAlpha(image->pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << picture.id;
        // Without a module the program has none of these but 5202, so the engine's copy comes.
        if (picture.id != kShadowedId) {
            ASSERT_TRUE(resource.Load(picture.id, u"PNG", nullptr)) << picture.id;
            EXPECT_EQ(PictureSizeOf(resource), QSize(picture.width, picture.height)) << picture.id;
        }
    }
}

TEST(CGdiPlusBitmapResourceTest, EveryGeneratedPictureLoadsByItsName) {
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    const QStringList names = QDir(QStringLiteral(":/orvi/PNG")).entryList(QDir::Files);
    // Without a lower bound an empty folder would pass, as the loop would check nothing. More than
    // 11 pictures are allowed.
    EXPECT_GE(names.size(), 11);
    for (const QString& name : names) {
        ASSERT_TRUE(name.endsWith(QStringLiteral(".png"))) << name.toStdString();
        // Drops the four characters of ".png", so "5140.png" is asked for as the text "5140",
        // without a leading "#".
        const std::u16string key = name.chopped(4).toStdU16String();
        EXPECT_TRUE(resource.Load(key.c_str(), u"PNG", kEnginePictures)) << name.toStdString();
    }
}

TEST(CGdiPlusBitmapResourceTest, TheProgramsPictureShadowsTheEnginesCopy) {
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    ASSERT_TRUE(resource.Load(kShadowedId, u"PNG", nullptr));
    EXPECT_EQ(PictureSizeOf(resource), QSize(4, 3));
    EXPECT_EQ(resource.GetGdiplusBitmap()->pixel(0, 0), qRgba(255, 0, 0, 255));
    // Asked of the engine's root, the engine's own copy.
    ASSERT_TRUE(resource.Load(kShadowedId, u"PNG", kEnginePictures));
    EXPECT_EQ(PictureSizeOf(resource), QSize(226, 98));
    // Asked of the program's root, the program's picture; the engine's pictures are not there.
    ASSERT_TRUE(resource.Load(kShadowedId, u"PNG", CGdiPlusBitmapResource::kProgramModule));
    EXPECT_EQ(PictureSizeOf(resource), QSize(4, 3));
    // Naming a module turns the fallback off: 5140 exists in the engine, yet it is not found here.
    EXPECT_FALSE(resource.Load(5140, u"PNG", CGdiPlusBitmapResource::kProgramModule));
}

TEST(CGdiPlusBitmapResourceTest, LoadBeforeConstructAnswersFalse) {
    CGdiPlusBitmapResource resource;
    Error::SetError(0);
    EXPECT_FALSE(resource.Load(5140, u"PNG", nullptr));
    EXPECT_EQ(resource.GetGdiplusBitmap(), nullptr);
    // The conversion operator must agree with GetGdiplusBitmap and give null too.
    EXPECT_EQ(static_cast<const QImage*>(resource), nullptr);
    EXPECT_EQ(Error::GetError(), 0u);
}

TEST(CGdiPlusBitmapResourceTest, AFailedLoadLeavesNoPictureAndNoError) {
    const struct {
        const char* what;
        unsigned id;
        const char16_t* type;
        const char* module;
    } cases[] = {
        {"missing", 4999, u"PNG", nullptr},
        {"missing in the engine", kNotAPictureId, u"PNG", kEnginePictures},
        {"not a picture", kNotAPictureId, u"PNG", nullptr},
        {"empty", kEmptyId, u"PNG", nullptr},
        {"unknown type", 5140, u"JPEG", nullptr},
        {"null type", 5140, nullptr, nullptr},
        {"empty type", 5140, u"", nullptr},
        {"unknown module", 5140, u"PNG", ":/nowhere"},
        {"a file, not a resource root", 5140, u"PNG", "/"},
    };
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    for (const auto& c : cases) {
        // Each row starts from a held picture, so the null seen afterwards comes from the failed
        // load and not from an object that was empty all along.
        ASSERT_TRUE(resource.Load(5141, u"PNG", nullptr)) << c.what;
        Error::SetError(0);
        EXPECT_FALSE(resource.Load(c.id, c.type, c.module)) << c.what;
        // The picture loaded before is gone even though this load failed.
        EXPECT_EQ(resource.GetGdiplusBitmap(), nullptr) << c.what;
        EXPECT_EQ(Error::GetError(), 0u) << c.what;
    }
}

// The type is matched without regard to case too, as "png" finds what the other tests ask for as
// "PNG". In the pixel check, blue 255 at alpha 128 is stored as blue 128.
TEST(CGdiPlusBitmapResourceTest, NamesMatchWithoutRegardToCaseAndHashNamesAreIds) {
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    for (const char16_t* name : {u"TEST_PICTURE", u"test_picture", u"Test_Picture"}) {
        ASSERT_TRUE(resource.Load(name, u"png", nullptr));
        EXPECT_EQ(PictureSizeOf(resource), QSize(2, 5));
    }
    // Blue at half alpha, held premultiplied.
    EXPECT_EQ(resource.GetGdiplusBitmap()->pixel(0, 0), qPremultiply(qRgba(0, 0, 255, 128)));
    ASSERT_TRUE(resource.Load(u"#5140", u"PNG", nullptr));
    EXPECT_EQ(PictureSizeOf(resource), QSize(1600, 98));
    // A "#" with no digits, an empty name and a null name are all answered with false.
    EXPECT_FALSE(resource.Load(u"#", u"PNG", nullptr));
    EXPECT_FALSE(resource.Load(u"", u"PNG", nullptr));
    EXPECT_FALSE(resource.Load(static_cast<const char16_t*>(nullptr), u"PNG", nullptr));
    // Names never leave the type's folder.
    EXPECT_FALSE(resource.Load(u"../PNG/5140", u"PNG", kEnginePictures));
}

TEST(CGdiPlusBitmapResourceTest, NumberedTypesAreFoldersOfTheirNumber) {
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    ASSERT_TRUE(resource.Load(kNumberedTypeId, kRcData, nullptr));
    EXPECT_EQ(PictureSizeOf(resource), QSize(3, 3));
    // The same id under another type is another resource: 5992 exists only under type 10, and 5140
    // is not found under type 11.
    EXPECT_FALSE(resource.Load(kNumberedTypeId, u"PNG", nullptr));
    EXPECT_FALSE(resource.Load(5140, 11u, nullptr));
}

TEST(CGdiPlusBitmapResourceTest, ASecondLoadReplacesTheFirst) {
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    ASSERT_TRUE(resource.Load(5140, u"PNG", nullptr));
    // This pointer is checked for null and not used again, since the next Load replaces the
    // picture it came from.
    const QImage* first = resource.GetGdiplusBitmap();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(resource.Load(5142, u"PNG", nullptr));
    EXPECT_EQ(PictureSizeOf(resource), QSize(51, 51));
}

TEST(CGdiPlusBitmapResourceTest, ConstructTwiceKeepsThePicture) {
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    ASSERT_TRUE(resource.Load(5141, u"PNG", nullptr));
    Error::SetError(0);
    // The second Construct is refused with an error but must leave the object usable, still
    // holding the 63 x 69 picture.
    EXPECT_FALSE(resource.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(PictureSizeOf(resource), QSize(63, 69));
}

TEST(CGdiPlusBitmapResourceTest, ConstructWithoutMemoryFails) {
    CGdiPlusBitmapResource resource;
    {
        // Allocations fail only within this block, so the later Construct can succeed. A Construct
        // that failed may be tried again, unlike one that succeeded, which gives E_ALREADY_INIT.
        kavel_test::FailAllocations failing;
        EXPECT_FALSE(resource.Construct());
    }
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
    EXPECT_FALSE(resource.Load(5141, u"PNG", nullptr));
    EXPECT_TRUE(resource.Construct());
    EXPECT_TRUE(resource.Load(5141, u"PNG", nullptr));
}

}  // namespace

// A resource picture loaded again (its decode shared) has the same pixels, and a change to one
// loaded copy reaches neither the other nor the next load.
TEST(CGdiPlusBitmapResourceTest, AResourceLoadedAgainIsTheSameAndCopiesStayApart) {
    CGdiPlusBitmapResource first, second;
    ConstructedPicture(first);
    ConstructedPicture(second);
    ASSERT_TRUE(first.Load(5142, u"PNG", nullptr));
    ASSERT_TRUE(second.Load(5142, u"PNG", nullptr));
    const QImage before = *first.GetGdiplusBitmap();
    EXPECT_EQ(*second.GetGdiplusBitmap(), before);
    // QImage copies share their pixels until one is written to; fill detaches this copy first, so
    // the picture held by the second object keeps its own.
    QImage changed = *second.GetGdiplusBitmap();
    changed.fill(Qt::green);
    EXPECT_EQ(*first.GetGdiplusBitmap(), before);
    CGdiPlusBitmapResource third;
    ConstructedPicture(third);
    ASSERT_TRUE(third.Load(5142, u"PNG", nullptr));
    EXPECT_EQ(*third.GetGdiplusBitmap(), before);
}

// A picture of a module folder on disk is read each time: a file written again between two
// loads gives its new picture.
TEST(CGdiPlusBitmapResourceTest, AFolderModulesPictureIsReadAgainEachLoad) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const QString root = QDir::tempPath() + QStringLiteral("/orvi-picture-module-") +
                         QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/PNG")));
    const QString file = root + QStringLiteral("/PNG/77.png");
    QImage red(4, 3, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file, "PNG"));
    // Held in a named string so that the pointer from c_str() stays valid for both loads.
    const std::string module = root.toStdString();
    CGdiPlusBitmapResource resource;
    ConstructedPicture(resource);
    ASSERT_TRUE(resource.Load(77, u"PNG", module.c_str()));
    EXPECT_EQ(PictureSizeOf(resource), QSize(4, 3));
    // Differs from the red picture in both size and colour, so a stale 4 x 3 picture would fail
    // both checks below.
    QImage blue(6, 5, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(file, "PNG"));
    ASSERT_TRUE(resource.Load(77, u"PNG", module.c_str()));
    EXPECT_EQ(PictureSizeOf(resource), QSize(6, 5));
    EXPECT_EQ(resource.GetGdiplusBitmap()->pixelColor(0, 0), QColor(Qt::blue));
    QDir(root).removeRecursively();
}
