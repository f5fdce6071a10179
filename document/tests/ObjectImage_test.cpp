// Image objects: pictures bound to the note's media store (shared contents, counts, undo), bitmaps
// that stay valid while held, the image block of the byte form (exact sizes, every field, scale,
// the old layout, damaged records, ids the store lacks), resizing with mirror and hint text, the
// property setters with their undo commands, and copying.
#include "orvi/ObjectImage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "_AttachedHandle/AttachedHandle.h"
#include "_HistoryManager/HistoryManager.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "kavel_test/Files.h"
#include "kavel_test/Pictures.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectStroke.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

Bitmap* NewBitmap(int width, int height, uint8_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, seed);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    return BitmapFactory::CreateBitmap(pixels.data(), width, height, width * 4,
                                       Bitmap::FORMAT_ARGB32, false);
}

uint32_t CrcOf(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The data with four bytes appended that give the whole a CRC-32 of 0, which the media store
// refuses to bind.
std::string WithZeroCrc(const std::string& data) {
    uint32_t table[256], reverse[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) reverse[table[i] >> 24] = (table[i] << 8) ^ i;
    const uint32_t forward = CrcOf(data) ^ 0xFFFFFFFFu;
    uint8_t tail[4];
    for (int i = 0; i < 4; ++i) tail[i] = static_cast<uint8_t>(forward >> (8 * i));
    uint32_t back = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) back = (back << 8) ^ reverse[back >> 24] ^ tail[3 - i];
    std::string out = data;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(back >> (8 * i));
    return out;
}

// The files now in a folder.
int CacheFileCount(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file();
    return n;
}

// What a page gives its objects: a history, the note's media store and the attach record.
struct FakeImagePage {
    FakeImagePage() {
        EXPECT_TRUE(history.Construct());
        std::filesystem::create_directories(note / "media");
        EXPECT_TRUE(media.Construct(Str(note.path()).get()));
        record.historyManager = &history;
        record.mediaFileManager = &media;
        record.historyManagerId = 0;
        record.layerId = 0;
        record.noteWidth = 720;
        record.objectCallbacks->onChangeObject = [](PageDoc*, ObjectBase*, int) { ++changes; };
        changes = 0;
    }
    bool Commit() {
        HistoryUpdateInfo info;
        return history.CommitHistory(&info);
    }
    int MediaFiles() const {
        int n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(note.path() + "/media", ec)) {
            n += e.path().filename() != "mediaInfo.dat";
        }
        return n;
    }
    static inline int changes = 0;
    TempDir note;
    HistoryManager history;
    MediaFileManager media;
    AttachedHandle record;
};

std::unique_ptr<ObjectImage> NewEmptyImage() {
    auto image = std::make_unique<ObjectImage>();
    EXPECT_TRUE(image->Construct());
    return image;
}

std::vector<uint8_t> ImageRecord(const ObjectImage& image) {
    const int size = image.GetBinarySize();
    EXPECT_GT(size, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    EXPECT_EQ(image.GetBinary(bytes.data()), ObjectBase::FORMAT_VERSION);
    return bytes;
}

struct ImageHeader {
    uint32_t base = 0;
    uint32_t optionalOffset = 0;
    uint8_t attributes = 0;
    uint16_t options = 0;
};

ImageHeader HeaderOf(const std::vector<uint8_t>& bytes) {
    ImageHeader h;
    ByteReader r(bytes.data(), bytes.size());
    uint8_t n1 = 0, n2 = 0;
    EXPECT_TRUE(r.u32(h.base) && r.skip(h.base) && r.u32(h.optionalOffset) && r.u8(n1) &&
                r.u8(h.attributes) && r.u8(n2) && r.u16(h.options));
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 2);
    return h;
}

// ---------------------------------------------------------------------------------------------
// Byte form

TEST(ObjectImageRecord, NewAndDetachedPicturesHaveTheirExactSize) {
    TempDir dir;
    auto image = NewEmptyImage();
    std::vector<uint8_t> bytes = ImageRecord(*image);
    ImageHeader h = HeaderOf(bytes);
    EXPECT_EQ(h.options, 0x0008);
    EXPECT_EQ(h.optionalOffset, 4 + h.base + 9);
    EXPECT_EQ(bytes.size(), 4 + h.base + 13);

    kavel_test::WriteSeededPicture(dir / "a.png", 8, 6, 1);
    ASSERT_TRUE(image->SetImage(Str(dir / "a.png").get()));
    bytes = ImageRecord(*image);
    h = HeaderOf(bytes);
    EXPECT_EQ(h.options, 0x0009);
    EXPECT_EQ(bytes.size(), 4 + h.base + 17);

    FakeImagePage page;
    image->OnAttach(page.record.ToAddress());
    h = HeaderOf(ImageRecord(*image));
    EXPECT_EQ(h.options, 0x0109);
    image->OnDetach();
}

TEST(ObjectImageRecord, EveryColourOfTheLineBorderReadsBack) {
    for (uint32_t colour : {0u, 0xFF000000u, 0x12345678u}) {
        auto image = NewEmptyImage();
        ASSERT_TRUE(image->SetLineBorderColor(colour));
        const std::vector<uint8_t> bytes = ImageRecord(*image);
        auto back = NewEmptyImage();
        ASSERT_TRUE(
            back->ApplyBinary(bytes.data(), 18, static_cast<int>(bytes.size()), 1, 0, 0, 0));
        EXPECT_EQ(back->GetLineBorderColor(), colour);
        EXPECT_FALSE(back->IsChanged());
    }
}

// An image with every field set away from its default.
void FillFields(ObjectImage& image) {
    ASSERT_TRUE(image.SetCropRect(Rect{1, 2, 30, 40}));
    ASSERT_TRUE(image.SetLineBorderColor(0x11223344));
    ASSERT_TRUE(image.SetLineBorderWidth(3));
    ASSERT_TRUE(image.SetBorderType(ObjectImage::BORDER_TYPE_LINE_STYLE2));
    ASSERT_TRUE(image.SetHintText(Str("hint \xE2\x82\xAC").get()));
    ASSERT_TRUE(image.SetHintTextColor(0xFF00FF00));
    ASSERT_TRUE(image.SetHintTextFontSize(12));
    ASSERT_TRUE(image.SetHintTextVerticalOffset(5));
    ASSERT_TRUE(image.SetHintTextEnabled(true));
    ASSERT_TRUE(image.SetImageBorderWidth(1, 2, 3, 4));
    ASSERT_TRUE(image.SetTransparency(true));
}

TEST(ObjectImageRecord, EveryFieldReadsBackAndScaleDoublesTheWidthsAndFont) {
    auto image = NewEmptyImage();
    FillFields(*image);
    const std::vector<uint8_t> bytes = ImageRecord(*image);
    EXPECT_EQ(HeaderOf(bytes).attributes, 0x03);

    auto same = NewEmptyImage();
    ASSERT_TRUE(same->ApplyBinary(bytes.data(), 18, static_cast<int>(bytes.size()), 1, 0, 0, 0));
    EXPECT_EQ(ImageRecord(*same), bytes);
    EXPECT_EQ(Utf8(same->GetHintText()), "hint \xE2\x82\xAC");
    EXPECT_EQ(same->GetBorderType(), ObjectImage::BORDER_TYPE_LINE_STYLE2);

    auto doubled = NewEmptyImage();
    ASSERT_TRUE(doubled->ApplyBinary(bytes.data(), 18, static_cast<int>(bytes.size()), 2, 0, 0, 0));
    EXPECT_EQ(doubled->GetLineBorderWidth(), 6);
    EXPECT_EQ(doubled->GetImageBorderBottomWidth(), 8);
    EXPECT_EQ(doubled->GetHintTextFontSize(), 24);
    EXPECT_EQ(doubled->GetHintTextVerticalOffset(), 5);
    EXPECT_EQ(doubled->GetCropRect().right, 30);

    // Without an optional part nothing is scaled.
    std::vector<uint8_t> bare = ImageRecord(*NewEmptyImage());
    const ImageHeader h = HeaderOf(bare);
    std::memset(bare.data() + 4 + h.base, 0, 4);
    auto plain = NewEmptyImage();
    ASSERT_TRUE(plain->SetLineBorderWidth(3));
    ASSERT_TRUE(plain->ApplyBinary(bare.data(), 18, static_cast<int>(bare.size()), 2, 0, 0, 0));
    EXPECT_EQ(plain->GetLineBorderWidth(), 3);
    EXPECT_EQ(plain->GetHintTextFontSize(), 10);
}

TEST(ObjectImageRecord, OldLayoutAndReservedBytesReadTheSameFields) {
    auto image = NewEmptyImage();
    FillFields(*image);
    const std::vector<uint8_t> current = ImageRecord(*image);
    const ImageHeader h = HeaderOf(current);
    const size_t header = 4 + h.base;
    const size_t optionalStart = header + 9;
    // Version 6: the header first, then the size and the common block; the optional part still
    // counts from the start of the record, and a reserved field is skipped.
    std::vector<uint8_t> old(current.begin() + static_cast<long>(header),
                             current.begin() + static_cast<long>(optionalStart));
    old.insert(old.end(), current.begin(), current.begin() + static_cast<long>(header));
    const uint32_t offset = static_cast<uint32_t>(old.size());
    std::memcpy(old.data(), &offset, 4);
    const uint16_t options = h.options | 0x0004;
    std::memcpy(old.data() + 7, &options, 2);
    // The reserved four bytes sit right after the crop rect (which follows no image id here).
    std::vector<uint8_t> optional(current.begin() + static_cast<long>(optionalStart),
                                  current.end());
    optional.insert(optional.begin() + 16, {9, 9, 9, 9});
    old.insert(old.end(), optional.begin(), optional.end());

    auto back = NewEmptyImage();
    ASSERT_TRUE(back->ApplyBinary(old.data(), 6, static_cast<int>(old.size()), 1, 0, 0, 0));
    EXPECT_EQ(ImageRecord(*back), current);
}

TEST(ObjectImageRecord, DamagedRecordsAreRefusedAndChangeNothing) {
    auto source = NewEmptyImage();
    FillFields(*source);
    const std::vector<uint8_t> bytes = ImageRecord(*source);
    auto image = NewEmptyImage();
    const std::vector<uint8_t> before = ImageRecord(*image);
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(image->ApplyBinary(bytes.data(), 18, static_cast<int>(n), 1, 0, 0, 0));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        ASSERT_EQ(ImageRecord(*image), before);
    }
    const ImageHeader h = HeaderOf(bytes);
    struct {
        const char* what;
        size_t at;
        uint8_t value;
    } damage[] = {
        {"attribute count 5", 4 + h.base + 4, 5},
        {"option count 9", 4 + h.base + 6, 9},
        {"optional part beyond the end", 4 + h.base + 3, 0x7F},
    };
    for (const auto& d : damage) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = bytes;
        bad[d.at] = d.value;
        EXPECT_FALSE(image->ApplyBinary(bad.data(), 18, static_cast<int>(bad.size()), 1, 0, 0, 0));
        EXPECT_EQ(ImageRecord(*image), before);
    }
}

TEST(ObjectImageRecord, AnIdTheStoreLacksIsKeptAndWrittenBack) {
    TempDir dir;
    kavel_test::WriteSeededPicture(dir / "a.png", 4, 4, 3);
    auto source = NewEmptyImage();
    ASSERT_TRUE(source->SetImage(Str(dir / "a.png").get()));
    std::vector<uint8_t> bytes = ImageRecord(*source);
    const ImageHeader h = HeaderOf(bytes);
    const int32_t missing = 41;
    std::memcpy(bytes.data() + h.optionalOffset, &missing, 4);

    FakeImagePage page;
    auto image = NewEmptyImage();
    image->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(image->ApplyBinary(bytes.data(), 18, static_cast<int>(bytes.size()), 1, 0, 0, 0));
    EXPECT_EQ(image->GetImagePath(), nullptr);
    EXPECT_EQ(image->GetImage(), nullptr);
    const std::vector<uint8_t> again = ImageRecord(*image);
    int32_t written = 0;
    std::memcpy(&written, again.data() + HeaderOf(again).optionalOffset, 4);
    EXPECT_EQ(written, missing);
    image->OnDetach();
}

// ---------------------------------------------------------------------------------------------
// Pictures in the media store

TEST(ObjectImagePicture, OneFileCountedOncePerHolderWithUndo) {
    TempDir dir;
    kavel_test::WriteSeededPicture(dir / "a.png", 8, 8, 5);
    FakeImagePage page;
    auto first = NewEmptyImage();
    auto second = NewEmptyImage();
    first->OnAttach(page.record.ToAddress());
    second->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(first->SetImage(Str(dir / "a.png").get()));
    ASSERT_TRUE(page.Commit());
    ASSERT_TRUE(second->SetImage(Str(dir / "a.png").get()));
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(page.MediaFiles(), 1);
    EXPECT_EQ(page.media.GetReferenceCount(0), 2);
    // The path is the store's copy, not the caller's file.
    EXPECT_NE(Utf8(first->GetImagePath()), dir / "a.png");
    EXPECT_EQ(Utf8(first->GetImagePath()), Utf8(second->GetImagePath()));

    // Setting the same file again keeps one count for the object.
    ASSERT_TRUE(first->SetImage(Str(dir / "a.png").get()));
    EXPECT_EQ(page.media.GetReferenceCount(0), 2);
    ASSERT_TRUE(page.Commit());
    page.history.Undo();
    EXPECT_EQ(page.media.GetReferenceCount(0), 2);

    page.history.Undo();  // the second object's SetImage
    EXPECT_EQ(page.media.GetReferenceCount(0), 1);
    EXPECT_EQ(second->GetImagePath(), nullptr);
    page.history.Redo();
    EXPECT_EQ(page.media.GetReferenceCount(0), 2);
    EXPECT_NE(second->GetImagePath(), nullptr);
    first->OnDetach();
    second->OnDetach();
    EXPECT_EQ(page.media.GetReferenceCount(0), 0);
}

TEST(ObjectImagePicture, AFailedBindKeepsThePictureItHad) {
    TempDir dir;
    kavel_test::WriteSeededPicture(dir / "a.png", 8, 8, 7);
    kavel_test::WriteSeededPicture(dir / "b.png", 8, 8, 9);
    WriteFile(dir / "zero.png", WithZeroCrc(ReadFile(dir / "b.png")));
    ASSERT_EQ(CrcOf(ReadFile(dir / "zero.png")), 0u);
    FakeImagePage page;
    auto image = NewEmptyImage();
    image->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(image->SetImage(Str(dir / "a.png").get()));
    const std::string path = Utf8(image->GetImagePath());
    EXPECT_FALSE(image->SetImage(Str(dir / "zero.png").get()));
    EXPECT_EQ(Utf8(image->GetImagePath()), path);
    EXPECT_EQ(page.media.GetReferenceCount(0), 1);
    const Bitmap* shown = image->GetImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetWidth(), 8);
    image->ReleaseImage();
    image->OnDetach();
}

TEST(ObjectImagePicture, BadPathsAreRefused) {
    TempDir dir;
    WriteFile(dir / "text.png", "not a picture");
    auto image = NewEmptyImage();
    EXPECT_FALSE(image->SetImage(Str("").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(image->SetImage(Str(dir / "missing.png").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(image->SetImage(Str(dir / "text.png").get()));
    EXPECT_TRUE(image->SetImage(static_cast<const String*>(nullptr)));
    EXPECT_EQ(image->GetImagePath(), nullptr);
}

TEST(ObjectImagePicture, AHeldBitmapOutlivesAPictureChange) {
    TempDir dir;
    kavel_test::WriteSeededPicture(dir / "a.png", 8, 4, 11);
    kavel_test::WriteSeededPicture(dir / "b.png", 2, 2, 13);
    FakeImagePage page;
    auto image = NewEmptyImage();
    image->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(image->SetImage(Str(dir / "a.png").get()));
    const Bitmap* held = image->GetImage();
    ASSERT_NE(held, nullptr);
    const Bitmap* again = image->GetImage();
    EXPECT_EQ(again, held);

    ASSERT_TRUE(image->SetImage(Str(dir / "b.png").get()));
    ASSERT_TRUE(image->SetRect(RectF{10, 10, 0, 20}, false));  // a mirror replaces it too
    const Bitmap* fresh = image->GetImage();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetWidth(), 2);
    // The first bitmap is still readable (the sanitizer build checks every byte).
    EXPECT_EQ(held->GetWidth(), 8);
    volatile uint32_t sum = 0;
    for (int i = 0; i < 8 * 4 * 4; ++i) sum = sum + held->GetBuffer()[i];
    image->ReleaseImage();
    image->ReleaseImage();
    EXPECT_EQ(held->GetHeight(), 4);
    image->ReleaseImage();
    image->ReleaseImage();  // more releases than uses change nothing
    image->OnDetach();
}

TEST(ObjectImagePicture, BitmapPicturesUseScratchFilesUntilAttached) {
    kavel_test::ScratchCacheFolder cache;
    Bitmap* bitmap = NewBitmap(6, 3, 0x40);
    ASSERT_NE(bitmap, nullptr);
    {
        auto image = NewEmptyImage();
        ASSERT_TRUE(image->SetImage(bitmap));
        const std::string path = Utf8(image->GetImagePath());
        EXPECT_EQ(path.substr(path.size() - 4), ".png");
        EXPECT_EQ(CacheFileCount(cache.path()), 1);
        // Replacing it removes the first scratch file.
        ASSERT_TRUE(image->SetImage(bitmap));
        EXPECT_EQ(CacheFileCount(cache.path()), 1);
    }
    EXPECT_EQ(CacheFileCount(cache.path()), 0);

    FakeImagePage page;
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->SetImage(bitmap));
    image->OnAttach(page.record.ToAddress());
    EXPECT_EQ(CacheFileCount(cache.path()), 0);
    EXPECT_EQ(page.MediaFiles(), 1);
    const Bitmap* shown = image->GetImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetWidth(), 6);
    image->ReleaseImage();
    image->OnDetach();
    BitmapFactory::DestroyBitmap(bitmap);
}

// A picture set from a bitmap (an effect's result) shows exactly the bitmap's pixels: a smooth
// gradient keeps its smooth steps, with no blocks or bands from a lossy store.
TEST(ObjectImagePicture, ABitmapPictureKeepsItsPixelsExactly) {
    kavel_test::ScratchCacheFolder cache;
    const int width = 96, height = 80;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(40 + y * 2);      // blue: one step every row
            p[1] = static_cast<uint8_t>(60 + y + x / 2);  // green: a diagonal ramp
            p[2] = static_cast<uint8_t>(200 - x);         // red: across
            p[3] = 0xFF;
        }
    Bitmap* bitmap = BitmapFactory::CreateBitmap(pixels.data(), width, height, width * 4,
                                                 Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(bitmap, nullptr);
    FakeImagePage page;
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->SetImage(bitmap));
    image->OnAttach(page.record.ToAddress());
    const Bitmap* shown = image->GetImage();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetWidth(), width);
    ASSERT_EQ(shown->GetHeight(), height);
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(
                    worst, std::abs(int(shown->GetBuffer()[y * shown->GetRowBytes() + x * 4 + c]) -
                                    int(pixels[(static_cast<size_t>(y) * width + x) * 4 + c])));
    EXPECT_EQ(worst, 0);
    image->ReleaseImage();
    image->OnDetach();
    BitmapFactory::DestroyBitmap(bitmap);
}

// A picture encoded for one image, written into the SDK cache folder, and what the file decodes to.
struct ScratchPicture {
    std::string path;
    const Bitmap* decoded = nullptr;
    std::string bytes;
};
ScratchPicture MakeScratchPicture(const std::string& folder, const char* name, int width,
                                  int height, uint8_t seed) {
    ScratchPicture picture;
    picture.path = folder + "/" + name;
    Bitmap* bitmap = NewBitmap(width, height, seed);
    EXPECT_NE(bitmap, nullptr);
    picture.decoded = BitmapFactory::SaveAndReloadBitmap(bitmap, Str(picture.path).get(), 100);
    EXPECT_NE(picture.decoded, nullptr);
    BitmapFactory::DestroyBitmap(bitmap);
    picture.bytes = ReadFile(picture.path);
    return picture;
}

bool SamePixels(const Bitmap* a, const Bitmap* b) {
    return a && b && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight() &&
           a->GetRowBytes() == b->GetRowBytes() &&
           std::memcmp(a->GetBuffer(), b->GetBuffer(),
                       static_cast<size_t>(a->GetRowBytes()) * a->GetHeight()) == 0;
}

// The image shows the decoded bitmap it was handed, before and after attaching, while the store
// takes the file itself: what it shows is what a decode of the store's copy (a reopened note)
// shows.
TEST(ObjectImagePicture, AnAdoptedPictureIsShownWithoutDecodingAndMovesIntoTheStore) {
    kavel_test::ScratchCacheFolder cache;
    const ScratchPicture picture = MakeScratchPicture(cache.path(), "p.kvi", 24, 12, 0x52);
    FakeImagePage page;
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->AdoptImage(Str(picture.path).get(), picture.decoded));
    const Bitmap* before = image->GetImage();
    EXPECT_EQ(before, picture.decoded);
    struct stat scratch {};
    ASSERT_EQ(::stat(picture.path.c_str(), &scratch), 0);
    image->OnAttach(page.record.ToAddress());
    EXPECT_EQ(CacheFileCount(cache.path()), 0);
    EXPECT_EQ(page.MediaFiles(), 1);
    const std::string stored = Utf8(image->GetImagePath());
    EXPECT_EQ(ReadFile(stored), picture.bytes);
    struct stat copy {};
    ASSERT_EQ(::stat(stored.c_str(), &copy), 0);
    EXPECT_EQ(copy.st_ino, scratch.st_ino) << "the file itself moved into the store, not a copy";
    const Bitmap* after = image->GetImage();
    EXPECT_EQ(after, picture.decoded) << "not decoded again";
    const Bitmap* reopened = BitmapFactory::CreateBitmap(Str(stored).get());
    EXPECT_TRUE(SamePixels(after, reopened));
    BitmapFactory::DestroyBitmap(reopened);
    image->ReleaseImage();
    image->ReleaseImage();
    // Released, the next showing decodes the store's copy.
    const Bitmap* again = image->GetImage();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetWidth(), 24);
    image->ReleaseImage();
    image->OnDetach();
}

// When the store keeps a scaled copy, the handed bitmap no longer shows it: the copy is decoded.
TEST(ObjectImagePicture, AnAdoptedPictureTheStoreScalesIsDecodedFromItsCopy) {
    kavel_test::ScratchCacheFolder cache;
    const ScratchPicture picture = MakeScratchPicture(cache.path(), "wide.kvi", 40, 20, 0x31);
    FakeImagePage page;
    MediaFileManager small;
    ASSERT_TRUE(small.Construct(Str(page.note.path()).get(), 8));  // largest side 16
    page.record.mediaFileManager = &small;
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->AdoptImage(Str(picture.path).get(), picture.decoded));
    image->OnAttach(page.record.ToAddress());
    EXPECT_EQ(CacheFileCount(cache.path()), 0);
    const Bitmap* shown = image->GetImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetWidth(), 16);
    image->ReleaseImage();
    image->OnDetach();
}

// What cannot be adopted is not taken; a bitmap of another size than the file is dropped and the
// file decoded instead; a detached image takes its file with it.
TEST(ObjectImagePicture, AdoptImageTakesOnlyWhatItCanShow) {
    kavel_test::ScratchCacheFolder cache;
    {
        FakeImagePage page;
        const ScratchPicture picture = MakeScratchPicture(cache.path(), "a.kvi", 8, 8, 1);
        auto attached = NewEmptyImage();
        attached->OnAttach(page.record.ToAddress());
        Error::SetError(0);
        EXPECT_FALSE(attached->AdoptImage(Str(picture.path).get(), picture.decoded));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
        auto detached = NewEmptyImage();
        EXPECT_FALSE(detached->AdoptImage(Str(picture.path).get(), nullptr));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        EXPECT_FALSE(detached->AdoptImage(Str(cache.path() + "/none.kvi").get(), picture.decoded));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        EXPECT_EQ(detached->GetImagePath(), nullptr);
        EXPECT_EQ(ReadFile(picture.path), picture.bytes) << "still the caller's";
        BitmapFactory::DestroyBitmap(picture.decoded);
        attached->OnDetach();
        ::unlink(picture.path.c_str());
    }
    {
        const ScratchPicture picture = MakeScratchPicture(cache.path(), "b.kvi", 6, 4, 2);
        const ScratchPicture other = MakeScratchPicture(cache.path(), "c.kvi", 5, 4, 3);
        ::unlink(other.path.c_str());
        auto image = NewEmptyImage();
        ASSERT_TRUE(image->AdoptImage(Str(picture.path).get(), other.decoded));
        const Bitmap* shown = image->GetImage();
        ASSERT_NE(shown, nullptr);
        // The dropped bitmap is freed, so the decoded one may reuse its address: tell them apart
        // by size, never by pointer.
        EXPECT_EQ(shown->GetWidth(), 6);
        EXPECT_EQ(shown->GetHeight(), 4);
        EXPECT_TRUE(SamePixels(shown, picture.decoded));
        image->ReleaseImage();
        BitmapFactory::DestroyBitmap(picture.decoded);
    }
    EXPECT_EQ(CacheFileCount(cache.path()), 0) << "the detached image's file went with it";
}

TEST(ObjectImagePicture, BorderPictureSetsTheImageBorderType) {
    kavel_test::ScratchCacheFolder cache;
    Bitmap* border = NewBitmap(4, 4, 0x80);
    FakeImagePage page;
    auto image = NewEmptyImage();
    image->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 100, 50}, false));
    ASSERT_TRUE(image->SetImageBorderWidth(2, 3, 4, 5));
    ASSERT_TRUE(image->SetImageBorder(border, Rect{1, 1, 3, 3}));
    EXPECT_EQ(image->GetBorderType(), ObjectImage::BORDER_TYPE_IMAGE);
    EXPECT_NE(image->GetImageBorderPath(), nullptr);
    const RectF drawn = image->GetDrawnRect();
    EXPECT_EQ(drawn.left, -2);
    EXPECT_EQ(drawn.top, -3);
    EXPECT_EQ(drawn.right, 104);
    EXPECT_EQ(drawn.bottom, 55);
    ASSERT_TRUE(page.Commit());
    page.history.Undo();
    EXPECT_EQ(image->GetImageBorderPath(), nullptr);
    EXPECT_EQ(image->GetBorderType(), ObjectImage::BORDER_TYPE_NONE);
    page.history.Redo();
    EXPECT_EQ(image->GetBorderType(), ObjectImage::BORDER_TYPE_IMAGE);
    const Bitmap* shown = image->GetImageBorder();
    ASSERT_NE(shown, nullptr);
    image->ReleaseImageBorder();
    image->OnDetach();
    BitmapFactory::DestroyBitmap(border);
}

TEST(ObjectImagePicture, CacheImageIsDroppedBySizeChangesOnly) {
    kavel_test::ScratchCacheFolder cache;
    Bitmap* bitmap = NewBitmap(3, 3, 0x22);
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 10, 10}, false));
    ASSERT_TRUE(image->SetCacheImage(bitmap));
    EXPECT_EQ(CacheFileCount(cache.path()), 1);
    const Bitmap* held = image->GetCacheImage();
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(image->SetRect(RectF{5, 5, 15, 15}, false));  // moved only
    EXPECT_EQ(CacheFileCount(cache.path()), 1);
    ASSERT_TRUE(image->SetRect(RectF{5, 5, 25, 15}, false));
    EXPECT_EQ(CacheFileCount(cache.path()), 0);
    EXPECT_EQ(image->GetCacheImage(), nullptr);
    EXPECT_EQ(held->GetWidth(), 3);  // still held
    image->ReleaseCacheImage();
    BitmapFactory::DestroyBitmap(bitmap);
}

// ---------------------------------------------------------------------------------------------
// Resizing

TEST(ObjectImageRect, MirrorTogglesFlipsAndCropAndUndoPutsThemBack) {
    TempDir dir;
    kavel_test::WriteSeededPicture(dir / "a.png", 100, 50, 1);
    FakeImagePage page;
    auto image = NewEmptyImage();
    image->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(image->SetImage(Str(dir / "a.png").get()));
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 40, 20}, false));
    ASSERT_TRUE(image->SetCropRect(Rect{10, 5, 30, 45}));
    ASSERT_TRUE(image->SetHintTextVerticalOffset(4));
    ASSERT_TRUE(page.Commit());

    ASSERT_TRUE(image->SetRect(RectF{40, 0, 0, 20}, false));
    EXPECT_EQ(image->GetRect().left, 0);
    EXPECT_EQ(image->GetCropRect().left, 70);
    EXPECT_EQ(image->GetCropRect().right, 90);
    ASSERT_TRUE(page.Commit());
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 40, 40}, false));  // double the height
    EXPECT_EQ(image->GetHintTextVerticalOffset(), 8);
    ASSERT_TRUE(page.Commit());

    page.history.Undo();
    EXPECT_EQ(image->GetHintTextVerticalOffset(), 4);
    EXPECT_EQ(image->GetRect().bottom, 20);
    page.history.Undo();
    EXPECT_EQ(image->GetCropRect().left, 10);
    EXPECT_EQ(image->GetCropRect().right, 30);
    page.history.Redo();
    EXPECT_EQ(image->GetCropRect().left, 70);
    image->OnDetach();
}

TEST(ObjectImageRect, HintTextFollowsTheSmallerRatio) {
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 100, 50}, false));
    ASSERT_TRUE(image->SetHintTextFontSize(10));
    ASSERT_TRUE(image->SetHintTextVerticalOffset(3));
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 100, 100}, false));
    EXPECT_EQ(image->GetHintTextFontSize(), 10);
    EXPECT_EQ(image->GetHintTextVerticalOffset(), 6);
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 200, 100}, false));
    EXPECT_EQ(image->GetHintTextFontSize(), 20);
    // A rect of no width scales nothing (no division by zero).
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 0, 100}, false));
    EXPECT_EQ(image->GetHintTextFontSize(), 0);
    ASSERT_TRUE(image->SetRect(RectF{0, 0, 50, 50}, true));
    EXPECT_FALSE(std::isnan(image->GetHintTextFontSize()));
}

TEST(ObjectImageRect, DrawnRectGrowsByTheLineBorderOfALineType) {
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->SetRect(RectF{10, 10, 30, 20}, false));
    ASSERT_TRUE(image->SetLineBorderWidth(4));
    RectF r = image->GetDrawnRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 30);
    ASSERT_TRUE(image->SetBorderType(ObjectImage::BORDER_TYPE_LINE));
    r = image->GetDrawnRect();
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.bottom, 24);
}

// ---------------------------------------------------------------------------------------------
// Property setters

struct SetterCase {
    const char* name;
    std::function<bool(ObjectImage&)> set;
    std::function<std::string(const ObjectImage&)> read;
};

TEST(ObjectImageSetters, EachRecordsOneCommandThatUndoesAndRedoes) {
    auto f = [](float v) { return std::to_string(v); };
    const SetterCase cases[] = {
        {"line colour", [](ObjectImage& i) { return i.SetLineBorderColor(0x10203040); },
         [](const ObjectImage& i) { return std::to_string(i.GetLineBorderColor()); }},
        {"line width", [](ObjectImage& i) { return i.SetLineBorderWidth(2.5f); },
         [f](const ObjectImage& i) { return f(i.GetLineBorderWidth()); }},
        {"border type",
         [](ObjectImage& i) { return i.SetBorderType(ObjectImage::BORDER_TYPE_LINE); },
         [](const ObjectImage& i) { return std::to_string(i.GetBorderType()); }},
        {"crop",
         [](ObjectImage& i) {
             return i.SetCropRect(Rect{1, 2, 3, 4});
         },
         [](const ObjectImage& i) {
             const Rect r = i.GetCropRect();
             return std::to_string(r.left + 10 * r.top + 100 * r.right + 1000 * r.bottom);
         }},
        {"hint text", [](ObjectImage& i) { return i.SetHintText(Str("note").get()); },
         [](const ObjectImage& i) { return Utf8(i.GetHintText()); }},
        {"hint colour", [](ObjectImage& i) { return i.SetHintTextColor(0xFFFF0000); },
         [](const ObjectImage& i) { return std::to_string(i.GetHintTextColor()); }},
        {"hint size", [](ObjectImage& i) { return i.SetHintTextFontSize(14); },
         [f](const ObjectImage& i) { return f(i.GetHintTextFontSize()); }},
        {"hint offset", [](ObjectImage& i) { return i.SetHintTextVerticalOffset(7); },
         [f](const ObjectImage& i) { return f(i.GetHintTextVerticalOffset()); }},
        {"hint enabled", [](ObjectImage& i) { return i.SetHintTextEnabled(true); },
         [](const ObjectImage& i) { return std::to_string(i.IsHintTextEnabled()); }},
        {"border widths", [](ObjectImage& i) { return i.SetImageBorderWidth(1, 2, 3, 4); },
         [f](const ObjectImage& i) {
             return f(i.GetImageBorderLeftWidth()) + f(i.GetImageBorderBottomWidth());
         }},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeImagePage page;
        auto image = NewEmptyImage();
        image->OnAttach(page.record.ToAddress());
        const std::string before = c.read(*image);
        ASSERT_TRUE(c.set(*image));
        const std::string after = c.read(*image);
        ASSERT_NE(before, after);
        ASSERT_TRUE(c.set(*image));  // the same value records nothing more
        ASSERT_TRUE(page.Commit());
        page.history.Undo();
        EXPECT_EQ(c.read(*image), before);
        EXPECT_FALSE(page.history.IsUndoable());
        page.history.Redo();
        EXPECT_EQ(c.read(*image), after);
        EXPECT_GT(FakeImagePage::changes, 0);
        image->OnDetach();
    }
}

TEST(ObjectImageSetters, OutOfRangeValuesAreRefused) {
    auto image = NewEmptyImage();
    EXPECT_FALSE(image->SetBorderType(static_cast<ObjectImage::BorderType>(5)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(image->SetHintTextVerticalOffset(-1));
    EXPECT_FALSE(image->SetLineBorderWidth(-0.5f));
    EXPECT_FALSE(image->SetImageBorderWidth(0, 0, -1, 0));
    EXPECT_FALSE(image->SetHintTextFontSize(-2));
    const std::u16string longText(ObjectImage::MAX_HINT_TEXT_LENGTH + 1, u'x');
    String text;
    ASSERT_TRUE(text.Construct(U(longText.c_str())));
    EXPECT_FALSE(image->SetHintText(&text));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(image->GetHintText(), nullptr);

    ObjectImage unbuilt;
    EXPECT_FALSE(unbuilt.SetHintTextEnabled(true));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(unbuilt.GetHintTextFontSize(), 10);
    EXPECT_EQ(unbuilt.GetNinePatchRatio(), 1);
    EXPECT_EQ(unbuilt.GetBinarySize(), -1);
    unbuilt.ReleaseImage();
}

TEST(ObjectImageSetters, NinePatchRatioFollowsThePageWidth) {
    TempDir dir;
    kavel_test::WriteSeededPicture(dir / "a.png", 4, 4, 2);
    FakeImagePage page;
    page.record.pageWidth = 720;
    auto image = NewEmptyImage();
    ASSERT_TRUE(image->SetImage(Str(dir / "a.png").get(), Rect{1, 1, 3, 3}));
    EXPECT_EQ(image->GetNinePatchRatio(), 1);
    image->OnAttach(page.record.ToAddress());
    EXPECT_EQ(image->GetNinePatchRatio(), 1);
    image->OnDetach();
    page.record.pageWidth = 1440;
    image->OnAttach(page.record.ToAddress());
    EXPECT_EQ(image->GetNinePatchRatio(), 2);
    image->OnDetach();
}

// ---------------------------------------------------------------------------------------------
// Copy

TEST(ObjectImageCopy, CopySharesTheMediaFileAndUndoes) {
    TempDir dir;
    kavel_test::WriteSeededPicture(dir / "a.png", 8, 8, 21);
    FakeImagePage page;
    auto source = NewEmptyImage();
    auto target = NewEmptyImage();
    source->OnAttach(page.record.ToAddress());
    target->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(source->SetImage(Str(dir / "a.png").get()));
    FillFields(*source);
    ASSERT_TRUE(source->SetRect(RectF{0, 0, 80, 40}, false));
    ASSERT_TRUE(page.Commit());

    ASSERT_TRUE(target->Copy(source.get()));
    EXPECT_EQ(page.media.GetReferenceCount(0), 2);
    EXPECT_EQ(Utf8(target->GetHintText()), Utf8(source->GetHintText()));
    EXPECT_EQ(ImageRecord(*target), ImageRecord(*source));
    ASSERT_TRUE(page.Commit());
    page.history.Undo();
    EXPECT_EQ(page.media.GetReferenceCount(0), 1);
    EXPECT_EQ(target->GetImagePath(), nullptr);
    EXPECT_EQ(target->GetHintText(), nullptr);
    EXPECT_EQ(target->GetRect().right, 0);
    page.history.Redo();
    EXPECT_EQ(ImageRecord(*target), ImageRecord(*source));

    ObjectStroke stroke;
    ASSERT_TRUE(stroke.Construct());
    EXPECT_FALSE(target->Copy(&stroke));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(target->Copy(nullptr));
    source->OnDetach();
    target->OnDetach();
}

TEST(ObjectImageCopy, ADetachedCopyOfAScratchPictureOutlivesItsSource) {
    kavel_test::ScratchCacheFolder cache;
    Bitmap* bitmap = NewBitmap(5, 4, 0x33);
    auto target = NewEmptyImage();
    {
        auto source = NewEmptyImage();
        ASSERT_TRUE(source->SetImage(bitmap));
        ASSERT_TRUE(target->Copy(source.get()));
        EXPECT_NE(Utf8(target->GetImagePath()), Utf8(source->GetImagePath()));
    }
    EXPECT_EQ(CacheFileCount(cache.path()), 1);
    const Bitmap* shown = target->GetImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetWidth(), 5);
    target->ReleaseImage();
    BitmapFactory::DestroyBitmap(bitmap);
}

}  // namespace
