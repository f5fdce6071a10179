/*
 * Calls the engine's C entry points the way a host does: with raw pointers and handles, reading a
 * bool or pointer result and then the code left in Error. Canvas bitmaps, picture files, font
 * folders and backgrounds are each taken through working calls and refused ones. Error keeps its
 * value between calls, so it is set to 0 before a call whose code is checked. The last test opens
 * the built shared library and looks the functions up by name, which the directly linked calls
 * cannot prove.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Text/FontManager/FontManager.h"
#include "kavel_test/Files.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/TempDir.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/EngineEntryPoints.h"
#include "orvi/EngineUtil.h"
#include "orvi/Error.h"
#include "orvi/PenEvent.h"

namespace {

using Orvi::Bitmap;
using Orvi::CanvasBitmap;
using Orvi::Error;

TEST(EntryPoints, CanvasBitmapPair) {
    Bitmap* b = native_getCanvasBitmap(3, 2, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 3);
    // The entry point returns the base type, but the object has to be a real CanvasBitmap:
    // deleting and painting depend on that type.
    EXPECT_NE(dynamic_cast<CanvasBitmap*>(b), nullptr);
    native_deleteCanvasBitmap(b);
    // Deleting null is allowed and does nothing the caller has to guard against.
    native_deleteCanvasBitmap(nullptr);
    Error::SetError(0);
    EXPECT_EQ(native_getCanvasBitmap(-1, 2, nullptr), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    // A bitmap that is no canvas bitmap is left to its owner.
    std::vector<uint8_t> pixels(16, 0);
    Bitmap plain;
    // Two rows of 8 bytes fill the 16 byte buffer exactly. Both the bitmap and its pixels belong
    // to this test, so an entry point that deleted the bitmap would free stack memory.
    ASSERT_TRUE(plain.Construct(pixels.data(), 2, 2, 8, Bitmap::FORMAT_ARGB32, false, false));
    Error::SetError(0);
    native_deleteCanvasBitmap(&plain);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // Still readable, so the refused call did not touch the bitmap.
    EXPECT_EQ(plain.GetWidth(), 2);
}

TEST(EntryPoints, ScreenCodecFilesRoundTrip) {
    kavel_test::TempDir dir;
    const std::string path = dir / "page.kvi";
    CanvasBitmap* source = GetCanvasBitmap(40, 24, nullptr);
    ASSERT_NE(source, nullptr);
    cairo_set_source_rgba(source->canvas, 0.2, 0.4, 0.8, 1);
    cairo_paint(source->canvas);
    // An opaque red block over x 5 to 15 and y 5 to 13 on an opaque blue ground, which gives the
    // codec hard edges as well as flat areas.
    cairo_set_source_rgba(source->canvas, 1, 0, 0, 1);
    cairo_rectangle(source->canvas, 5, 5, 10, 8);
    cairo_fill(source->canvas);
    {
        // The codec's own lines reach the engine's log, with the engine's tag.
        kavel_test::LogCapture capture(3);
        // Written while the capture is alive; the line is looked up before the capture ends with
        // this block.
        ASSERT_TRUE(native_writeTovricArgb(path.c_str(), source));
        EXPECT_TRUE(kavel_test::LogCapture::Has("[OrviSDK-engine] WriteTovricArgb finish"));
    }
    ASSERT_TRUE(kavel_test::Exists(path));

    CanvasBitmap* back = GetCanvasBitmap(40, 24, nullptr);
    ASSERT_TRUE(native_readTovricArgb(path.c_str(), back));
    // Collects the largest difference of any one channel, alpha included, over the 960 pixels. The
    // channels are turned into int first, because an unsigned difference would wrap round when the
    // read value is the smaller one.
    int far = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 32; c += 8)
                far =
                    std::max(far, std::abs(int((kavel_test::PixelAt(*back, x, y) >> c) & 0xFF) -
                                           int((kavel_test::PixelAt(*source, x, y) >> c) & 0xFF)));
    // The codec may change colours slightly: up to 8 of 255 per channel is accepted. Alpha inside
    // the red block must come back exactly.
    EXPECT_LE(far, 8);
    EXPECT_EQ(kavel_test::PixelAt(*back, 8, 8) >> 24, 255u);

    // A bitmap of another size than the file's is a codec failure (1); a missing file cannot be
    // opened (11); unsuitable arguments are refused before the codec sees them.
    CanvasBitmap* other = GetCanvasBitmap(41, 24, nullptr);
    Error::SetError(0);
    EXPECT_FALSE(native_readTovricArgb(path.c_str(), other));
    EXPECT_EQ(Error::GetError(), Error::E_UNKNOWN);
    Error::SetError(0);
    EXPECT_FALSE(native_readTovricArgb((dir / "missing.kvi").c_str(), back));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    Error::SetError(0);
    // The folder does not exist, so the file cannot be created. Just the failure and some error
    // code are required here, not a particular one.
    EXPECT_FALSE(native_writeTovricArgb((dir / "no/such/folder.kvi").c_str(), source));
    EXPECT_NE(Error::GetError(), 0u);
    Error::SetError(0);
    EXPECT_FALSE(native_readTovricArgb(nullptr, back));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(native_writeTovricArgb(path.c_str(), nullptr));
    std::vector<uint8_t> grey(24 * 40, 0);
    Bitmap eightBit;
    // Same 40 by 24 size as the file, so the pixel format is the one thing that can get this
    // bitmap refused.
    ASSERT_TRUE(eightBit.Construct(grey.data(), 40, 24, 40, Bitmap::FORMAT_8BIT, true, false));
    Error::SetError(0);
    EXPECT_FALSE(native_readTovricArgb(path.c_str(), &eightBit));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // A damaged file fails cleanly.
    std::string bytes = kavel_test::ReadFile(path);
    // Half the file keeps its beginning, so the damage shows up as data that ends too early, not
    // as a missing file.
    bytes.resize(bytes.size() / 2);
    kavel_test::WriteFile(dir / "cut.kvi", bytes);
    Error::SetError(0);
    EXPECT_FALSE(native_readTovricArgb((dir / "cut.kvi").c_str(), back));
    EXPECT_EQ(Error::GetError(), Error::E_UNKNOWN);
    DeleteCanvasBitmap(other);
    DeleteCanvasBitmap(back);
    DeleteCanvasBitmap(source);
}

TEST(EntryPoints, FontFoldersAreRecordedOnce) {
    kavel_test::TempDir dir;
    const std::string fonts = dir / "fonts";
    // A folder with a font's name: it must not be taken for a font file and add a family C.
    std::filesystem::create_directories(fonts + "/C.ttf");
    // The contents are no font data at all, so families can come from the file names alone. The
    // four A files are styles of one family; B.TTF and readme.txt are not counted, as the ending
    // has to be .ttf in lower case.
    for (const char* name :
         {"A.ttf", "A-Bold.ttf", "A-Italic.ttf", "A-BoldItalic.ttf", "B.TTF", "readme.txt"})
        kavel_test::WriteFile(fonts + "/" + name, "x");
    // One manager serves the whole process and may hold folders from other tests, so the checks
    // below look just at entries for this folder.
    Orvi::FontManager* manager = Orvi::FontManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(native_fontmanager_appendfontpath((fonts + "/").c_str()));
    EXPECT_FALSE(native_fontmanager_appendfontpath(fonts.c_str()));  // the same after stripping
    EXPECT_FALSE(native_fontmanager_appendfontpath((fonts + "//").c_str()));
    EXPECT_FALSE(native_fontmanager_appendfontpath((dir / "missing").c_str()));
    EXPECT_FALSE(native_fontmanager_appendfontpath(""));
    EXPECT_FALSE(native_fontmanager_appendfontpath(nullptr));
    int recorded = 0;
    for (const std::string& p : manager->GetFontPaths()) recorded += p == fonts;
    EXPECT_EQ(recorded, 1);
    std::vector<std::string> families;
    for (const auto& f : manager->GetFamilies())
        if (f.directory == fonts) families.push_back(f.name);
    EXPECT_EQ(families, std::vector<std::string>{"A"});
}

TEST(EntryPoints, BackgroundThroughItsHandle) {
    Orvi::Background* bg = native_background_init();
    ASSERT_NE(bg, nullptr);
    Error::SetError(0);
    // The handle exists after init but is not usable until construct: a setter fails with
    // E_INVALID_STATE, while the image mode can already be read and is 4.
    EXPECT_FALSE(native_background_setBackgroundColor(bg, 1));  // not constructed yet
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(native_background_getBackgroundImageMode(bg), 4);
    ASSERT_TRUE(native_background_construct(bg));
    ASSERT_TRUE(native_background_setCanvasSize(bg, 16, 16));
    ASSERT_TRUE(native_background_setBackgroundColor(bg, static_cast<int>(0xFF00FF00)));
    int color = 0;
    ASSERT_TRUE(native_background_getBackgroundColor(bg, &color));
    EXPECT_EQ(static_cast<uint32_t>(color), 0xFF00FF00u);
    ASSERT_TRUE(native_background_setBackgroundImageMode(bg, 3));
    EXPECT_EQ(native_background_getBackgroundImageMode(bg), 3);

    std::vector<uint32_t> tile(4 * 4, 0xFF0000FFu);
    // Four pixels of 4 bytes make the row length of 16.
    Bitmap* picture = Orvi::BitmapFactory::CreateBitmap(
        reinterpret_cast<const uint8_t*>(tile.data()), 4, 4, 16, Bitmap::FORMAT_ARGB32, false);
    ASSERT_TRUE(native_background_setBackground(bg, picture, 2));
    // The caller's picture is gone from here on, yet the background is read and painted below, so
    // it must not depend on that bitmap.
    Orvi::BitmapFactory::DestroyBitmap(picture);
    ASSERT_NE(native_background_getBackground(bg), nullptr);
    // The 4 pixel wide picture set with 2 is held at width 8.
    EXPECT_EQ(native_background_getBackground(bg)->GetWidth(), 8);

    Bitmap* target = native_getCanvasBitmap(16, 16, nullptr);
    ASSERT_TRUE(native_background_getPageScreen(bg, target, 1));
    // The far corner shows the picture's blue, not the green background colour, so in mode 3 a
    // picture 8 wide still reaches the last pixel of the 16 wide canvas.
    EXPECT_EQ(kavel_test::PixelAt(*target, 15, 15), 0xFF0000FFu);
    ASSERT_TRUE(native_background_getBackgroundRect(bg, target, 3, 3));

    // Painting needs a canvas bitmap; a plain bitmap is refused, not drawn into.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    Bitmap plain;
    ASSERT_TRUE(plain.Construct(pixels.data(), 16, 16, 64, Bitmap::FORMAT_ARGB32, true, false));
    Error::SetError(0);
    EXPECT_FALSE(native_background_getPageScreen(bg, &plain, 0));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(native_background_getBackgroundRect(bg, &plain, 0, 0));
    EXPECT_FALSE(native_background_getBackgroundRect(bg, nullptr, 0, 0));
    // The refused calls left the plain bitmap's memory as it was.
    EXPECT_EQ(pixels[0], 0);

    // A null handle fails everywhere.
    Error::SetError(0);
    EXPECT_FALSE(native_background_construct(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(native_background_setCanvasSize(nullptr, 1, 1));
    EXPECT_EQ(native_background_getBackground(nullptr), nullptr);
    // A null handle reads as 4, the same as a new background, so the mode alone does not tell a
    // failure.
    EXPECT_EQ(native_background_getBackgroundImageMode(nullptr), 4);
    native_deleteCanvasBitmap(target);
    native_background_finalize(bg);
    native_background_finalize(nullptr);
}

// The shipped library is bound by name (the utility library finds the font entry point, the
// pens the helpers): every C name is exported under its own, unmangled name.
TEST(EntryPoints, ShippedLibraryExportsTheCNames) {
    // Kept mapped after the close: the font folders recorded below stay owned by the library's
    // own globals, as in the program, instead of reading as leaked once it is unmapped.
    void* engine =
        dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // RTLD_NOW resolves every function symbol at load time, so a library with an unresolved one
    // fails here with the loader's message and not at some later call.
    ASSERT_NE(engine, nullptr) << dlerror();
    for (const char* name : {"GetCanvasBitmap",
                             "DeleteCanvasBitmap",
                             "JoinRect",
                             "MakeRect",
                             "Offset",
                             "SetEmpty",
                             "SetRect",
                             "ExtendRectF",
                             "IncreaseRect",
                             "printRectF",
                             "CreateDir",
                             "RemoveDir",
                             "GetDirSize",
                             "GetTimeStamp",
                             "getPenEvent",
                             "native_getCanvasBitmap",
                             "native_deleteCanvasBitmap",
                             "native_readTovricArgb",
                             "native_writeTovricArgb",
                             "native_fontmanager_appendfontpath",
                             "native_background_init",
                             "native_background_finalize",
                             "native_background_construct",
                             "native_background_setCanvasSize",
                             "native_background_setBackground",
                             "native_background_getBackground",
                             "native_background_setBackgroundColor",
                             "native_background_getBackgroundColor",
                             "native_background_setBackgroundImageMode",
                             "native_background_getBackgroundImageMode",
                             "native_background_getPageScreen",
                             "native_background_getBackgroundRect"}) {
        // EXPECT and not ASSERT, so one run reports every name that is absent.
        EXPECT_NE(dlsym(engine, name), nullptr) << name;
    }
    // The library's own font entry point answers as the utility library calls it.
    using AppendFontPath = bool (*)(const char*);
    // dlsym gives an untyped address: the signature is stated by hand above and has to be kept
    // equal to the entry point's, as no compiler checks it.
    auto append =
        reinterpret_cast<AppendFontPath>(dlsym(engine, "native_fontmanager_appendfontpath"));
    ASSERT_NE(append, nullptr);
    kavel_test::TempDir dir;
    // An empty folder is accepted too; what makes the second call fail is that the folder is
    // already recorded.
    EXPECT_TRUE(append(dir.path().c_str()));
    EXPECT_FALSE(append(dir.path().c_str()));
    dlclose(engine);
}

}  // namespace
