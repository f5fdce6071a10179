// The page file: its layout, the first half written and read back field by field, the layers and
// objects, bad files, ids that name no file of the page, the backup kept by a save, a save
// failing or killed at each step, and the recovery from the backup.
#include "PageDoc/PageFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NoteDoc/NotePageLoad.h"
#include "PageBodies.h"
#include "PageDoc/LayerBlock.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocImpl.h"
#include "_Common/Common.h"
#include "_EndTag/ReplaceFile.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_StringIDManager/StringIDManager.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Error.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

using namespace Orvi;
using kavel_test::Str;
using kavel_test::TempDir;
using kavel_test::Units;
using kavel_test::Utf8;

namespace {

// The 36 characters take 72 bytes as UTF-16 in the file. The fixed offsets that the layout test
// checks depend on an id of this length.
constexpr char kFilePageId[] = "0a1b2c3d-1111-4222-8333-0123456789ab";
// Used where an id must differ from the file's: a body built with it shows whether a read replaced
// the id or left it alone.
constexpr char kOtherId[] = "9f8e7d6c-1111-4222-8333-0123456789ab";

// The points depend only on left: left 10 gives (11, 2), (21, 22), (40, 5), a shape that later
// tests use for exact coordinates. The stroke is returned as a raw pointer, so the caller must
// append it to a layer, page or container, or wrap it in a smart pointer.
ObjectStroke* NewFileStroke(float left) {
    auto* s = new ObjectStroke();
    EXPECT_TRUE(s->Construct());
    const PointF points[3] = {{left + 1, 2}, {left + 11, 22}, {left + 30, 5}};
    const float pressures[3] = {1, 0.5f, 1};
    const int32_t times[3] = {0, 10, 20};
    s->SetPoint(points, pressures, times, 3);
    return s;
}

// Gives the UTF-16 little-endian bytes by putting a zero after each character. That holds for
// ASCII input only; anything above 0x7F would come out wrong.
std::vector<uint8_t> Ascii16(const std::string& ascii) {
    std::vector<uint8_t> out;
    for (char c : ascii) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// A first half built by hand: header, fixed part (width 1080, id, time, version 24) and the
// flexible bytes given, with the flag sizes and flags given.
struct HandHeader {
    std::string id = kFilePageId;
    // Setting this apart from the id's real length makes the stored count disagree with the units
    // that follow, as a damaged file would.
    int idLength = -1;  // -1: the id's length
    uint8_t pageFlagSize = 1;
    uint8_t fieldFlagSize = 3;
    // Written low byte first in fieldFlagSize bytes, so with a size of 3 the bits above 0xFFFFFF
    // are dropped.
    uint32_t fields = 0;
    std::vector<uint8_t> flexible;
    int version = 24;  // -1: no version field (notes of version 0 and 1)

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> fixed;
        ByteWriter f(fixed);
        f.i32(1080);
        f.u16(static_cast<uint16_t>(idLength < 0 ? static_cast<int>(id.size()) : idLength));
        const std::vector<uint8_t> units = Ascii16(id);
        f.bytes(units.data(), units.size());
        f.i64(1234);
        if (version >= 0) f.u32(static_cast<uint32_t>(version));
        // The 10 counts the two u32 offsets and the two size bytes. With the defaults: 10 + 1 + 3
        // = 14 header bytes, and 4 + 2 + 72 + 8 + 4 = 90 fixed bytes, so the flexible area starts
        // at 104. Without the version field it starts at 100.
        const uint32_t flexAt = 10 + pageFlagSize + fieldFlagSize + fixed.size();
        std::vector<uint8_t> out;
        ByteWriter w(out);
        // This is the size of the first half, which is also the offset of the layer area, and not
        // the size of the file.
        w.u32(static_cast<uint32_t>(flexAt + flexible.size()));
        w.u32(flexAt);
        w.u8(pageFlagSize);
        for (int i = 0; i < pageFlagSize; ++i) w.u8(0);
        w.u8(fieldFlagSize);
        // The flags are widened to 64 bits because a flag size of 5 shifts by 32 in the last
        // round, which is undefined for a 32-bit value.
        for (int i = 0; i < fieldFlagSize; ++i)
            w.u8(static_cast<uint8_t>(uint64_t{fields} >> (8 * i)));
        w.bytes(fixed.data(), fixed.size());
        w.bytes(flexible.data(), flexible.size());
        // An empty layer area.
        w.u16(0);
        // The second u16 is the index of the current layer, after the layer count of 0.
        w.u16(0);
        return out;
    }
};

// Returns a default header after change has edited it, so that a row in a table of cases states
// only what differs from a good file.
template <class F>
HandHeader Hand(F change) {
    HandHeader h;
    change(h);
    return h;
}

// Works on page bodies directly, below the public page class. Members are destroyed in reverse
// order of declaration, so the page goes before the media store it is attached to; keep page
// declared last.
struct PageFileTest : ::testing::Test {
    TempDir dir;
    std::string note = dir / "note";
    std::string path = note + "/" + kFilePageId + ".page";
    MediaFileManager store;
    std::unique_ptr<PageDocImpl> page;

    // The note folder and its media folder are made before the store is constructed on them. The
    // media folder also shows up in the listing that FolderEntries returns.
    void SetUp() override {
        std::filesystem::create_directories(note + "/media");
        ASSERT_TRUE(store.Construct(Str(note).get()));
        page = NewBody(kFilePageId);
    }
    // The hook is process-wide, so a test that leaves early through a failed ASSERT would
    // otherwise hand its failing hook on to the tests after it.
    void TearDown() override { Doc::SetFaultHook(nullptr); }

    // A page body attached to the note, 1080 x 1920, with one empty layer (id 0).
    std::unique_ptr<PageDocImpl> NewBody(const char* id) {
        auto body = page_test::NewPageBody(note, store, id);
        AddLayer(*body, 0);
        return body;
    }
    // Appends a layer and makes it the current one, so after several calls the last layer added is
    // current. The body's pointer and its id field are set together because both are checked after
    // a read.
    LayerDoc* AddLayer(PageDocImpl& body, int id) {
        auto* layer = new LayerDoc();
        EXPECT_TRUE(layer->Construct(id));
        EXPECT_TRUE(body.AppendLayer(layer));
        body.currentLayer = layer;
        body.currentLayerId = id;
        return layer;
    }
    // Writes to the path of kFilePageId whatever id the body has. The summary carries facts about
    // the objects, such as the drawn rect, which the caller supplies.
    bool Write(PageDocImpl& body, const Doc::PageSummary& summary = {}) {
        return Doc::WritePageFile(&body, summary, path);
    }
    // Reads the first half from memory. The width is the one the page is to have, from which the
    // load scale follows, and the version is the note's, which counts only if the file has none of
    // its own.
    bool ReadHeader(PageDocImpl& body, const std::vector<uint8_t>& bytes, int width = 1080,
                    unsigned version = 24) {
        Doc::PageFileBytes in(bytes.data(), bytes.size());
        return Doc::ReadPageHeader(&body, in, width, version, nullptr);
    }
    // Both reads share one reader, because the layers are read after the header has been taken
    // from it. If the header fails, the layers are not tried.
    bool ReadAll(PageDocImpl& body, const std::vector<uint8_t>& bytes) {
        Doc::PageFileBytes in(bytes.data(), bytes.size());
        return Doc::ReadPageHeader(&body, in, 1080, 24, nullptr) && Doc::ReadPageLayers(&body, in);
    }
    // Starts from another id, so that finding kFilePageId in the body afterwards proves it came
    // from the file.
    std::unique_ptr<PageDocImpl> Fresh() { return NewBody(kOtherId); }
    // The names are sorted because a directory is listed in no particular order and the result is
    // compared as a whole vector.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(note)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Pins the byte layout, so a change here means that files already written no longer match. The
// header is 4 + 4 + 1 + 1 + 1 + 3 = 14 bytes with one byte of page flags and three of field flags.
TEST_F(PageFileTest, HeaderIsFourteenBytesAndTheFlexibleAreaStartsAt104) {
    ASSERT_TRUE(Write(*page));
    const std::vector<uint8_t> bytes = kavel_test::ReadBytes(path);
    ByteReader r(bytes.data(), bytes.size());
    uint32_t pageSize = 0, flexAt = 0, version = 0;
    uint8_t pageFlagSize = 0, pageFlags = 0xFF, fieldFlagSize = 0;
    int32_t width = 0;
    uint16_t idLength = 0;
    ASSERT_TRUE(r.u32(pageSize) && r.u32(flexAt) && r.u8(pageFlagSize) && r.u8(pageFlags) &&
                r.u8(fieldFlagSize));
    EXPECT_EQ(flexAt, 104u);
    EXPECT_EQ(pageFlagSize, 1);
    EXPECT_EQ(pageFlags, 0);
    EXPECT_EQ(fieldFlagSize, 3);
    // Steps over the field flags, which are checked further down from bytes 11 to 13.
    ASSERT_TRUE(r.skip(3));
    EXPECT_EQ(r.offset(), 14u);
    ASSERT_TRUE(r.i32(width) && r.u16(idLength));
    EXPECT_EQ(width, 1080);
    ASSERT_EQ(idLength, 36);
    // The id follows the header, the 4-byte width and the 2-byte length: 14 + 6 = 20, and 36 units
    // end at 92.
    const std::vector<uint8_t> id(bytes.begin() + 20, bytes.begin() + 92);
    EXPECT_EQ(id, Ascii16(kFilePageId));
    // The reader still stands at 20, since the id was compared from the vector. Skipping the id
    // and the 8-byte time leads to 100, and the version ends the fixed part at 104.
    ASSERT_TRUE(r.skip(72 + 8) && r.u32(version));
    EXPECT_EQ(version, 24u);
    EXPECT_EQ(r.offset(), 104u);
    // Record clock (the body's clock runs from its construction) and the page height.
    const uint32_t fields = bytes[11] | bytes[12] << 8 | bytes[13] << 16;
    // The flags are compared as a whole, so an unexpected field fails too. The background rotation
    // is among them because a new body's value is not 0, the value at which it is left out.
    EXPECT_EQ(fields, uint32_t{Doc::PAGE_FIELD_RECORD_CLOCK | Doc::PAGE_FIELD_BACKGROUND_ROTATION |
                               Doc::PAGE_FIELD_HEIGHT});
    // The layer area follows the first half: one layer, the first current.
    ASSERT_TRUE(r.seek(pageSize));
    // The 9 makes sure that the 0 checked below was read from the file and was not there before.
    uint16_t layers = 0, current = 9;
    ASSERT_TRUE(r.u16(layers) && r.u16(current));
    EXPECT_EQ(layers, 1);
    EXPECT_EQ(current, 0);
}

// Gives fields values that differ from their defaults, since a value equal to its default is left
// out and would prove nothing about the write.
TEST_F(PageFileTest, EveryFieldOfTheFirstHalfReadsBack) {
    // The empty tag in the middle checks that a zero length is stored and does not end the list or
    // shift the tag after it.
    for (const char* tag : {"first", "", "third"}) {
        // The list takes over the string, hence the release.
        ASSERT_TRUE(page->tagList.Add(Str(tag).release()));
    }
    // An empty template uri is not the same as none: it must come back as an empty string and not
    // as null.
    page->templateUri = Str("");
    // Zero is a real color here. The default is -1, so 0 has to be stored.
    page->bgColor = 0;
    page->bgImageMode = 2;
    page->bgWidth = 720;
    page->bgRotation = 90;
    page->latitude = 37.5;
    page->longitude = -122.25;
    page->geoTagState = 2;
    page->recordTime = 4321;
    page->height = 2000;
    ASSERT_TRUE(page->PutString(Str("key").get(), Str("value").get()));
    // The first string bound gets id 0, and the last check of this test expects the same id after
    // the read, because stored objects could refer to it.
    ASSERT_GE(page->stringIDManager->Bind(Str("pen").get()), 0);
    Doc::PageSummary summary;
    // These values are not derived from the page, which has no objects; the writer takes them as
    // given.
    summary.textOnly = true;
    summary.hasRecordedObject = true;
    summary.drawnRect = RectF{1, 2, 300, 400};
    summary.minFormatVersion = 21;
    ASSERT_TRUE(Write(*page, summary));

    auto back = Fresh();
    // Differs from the stored 2000, so the height check below shows that the file's value replaced
    // it.
    back->height = 5;
    ASSERT_TRUE(ReadHeader(*back, kavel_test::ReadBytes(path)));
    EXPECT_EQ(Utf8(back->uuid.get()), kFilePageId);
    EXPECT_EQ(back->width, 1080);
    EXPECT_EQ(back->height, 2000);
    // The file was written at a width of 1080 and is read for 1080, hence no scaling.
    EXPECT_FLOAT_EQ(back->loadScale, 1.0f);
    ASSERT_EQ(back->tagList.GetCount(), 3);
    EXPECT_EQ(Utf8(static_cast<String*>(back->tagList.Get(0))), "first");
    EXPECT_EQ(Utf8(static_cast<String*>(back->tagList.Get(1))), "");
    EXPECT_EQ(Utf8(static_cast<String*>(back->tagList.Get(2))), "third");
    ASSERT_NE(back->templateUri, nullptr);
    EXPECT_EQ(back->templateUri->GetLength(), 0);
    EXPECT_EQ(back->bgColor, 0);
    EXPECT_EQ(back->bgImageMode, 2);
    EXPECT_EQ(back->bgWidth, 720);
    EXPECT_EQ(back->bgRotation, 90);
    EXPECT_DOUBLE_EQ(back->latitude, 37.5);
    EXPECT_DOUBLE_EQ(back->longitude, -122.25);
    EXPECT_EQ(back->geoTagState, 2);
    EXPECT_EQ(back->recordTime, 4321);
    EXPECT_TRUE(back->textOnly);
    EXPECT_TRUE(back->hasRecordedObject);
    EXPECT_EQ(back->minFormatVersion, 21);
    EXPECT_FLOAT_EQ(back->drawnRectOfAllObject.right, 300);
    EXPECT_FLOAT_EQ(back->drawnRectOfAllObject.bottom, 400);
    EXPECT_EQ(back->formatVersion, 24);
    ASSERT_NE(back->bundle, nullptr);
    EXPECT_NE(back->bundle->GetString(Str("key").get()), nullptr);
    EXPECT_EQ(back->stringIDManager->FindId(Str("pen").get()), 0);
}

TEST_F(PageFileTest, DefaultsAreLeftOutAndReadBackAsDefaults) {
    // These three are what a new body would still store. Clearing them leaves no field to write.
    page->bgRotation = 0;
    page->height = 0;
    page->recordLastTime = 0;
    ASSERT_TRUE(Write(*page));
    const std::vector<uint8_t> bytes = kavel_test::ReadBytes(path);
    EXPECT_EQ(bytes[11] | bytes[12] << 8 | bytes[13] << 16, 0);
    // The size equals the offset of the flexible area. Only the two low bytes are put together,
    // which is enough for a first half under 65536 bytes.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 104);  // nothing in the flexible area

    auto back = Fresh();
    back->height = 777;  // kept: the file holds no height
    // An absent color is not skipped: the read must put the body back to -1. The height is
    // different, as an absent height leaves the body's value alone.
    back->bgColor = 5;
    back->geoTagState = 0;
    ASSERT_TRUE(ReadHeader(*back, bytes));
    EXPECT_EQ(back->bgColor, -1);
    EXPECT_EQ(back->templateUri, nullptr);
    EXPECT_EQ(back->tagList.GetCount(), 0);
    EXPECT_EQ(back->recordTime, 0);
    // With no field in the file the lowest version that can read the page falls back to 18.
    EXPECT_EQ(back->minFormatVersion, 18);
    EXPECT_EQ(back->geoTagState, 0);
    EXPECT_EQ(back->height, 777);
}

// Coordinates of 0, 0 are the default and take no space, but the state has a flag of its own.
// Dropping it together with the coordinates would lose the value 1.
TEST_F(PageFileTest, GeoTagAtZeroKeepsItsStateOnly) {
    page->geoTagState = 1;
    ASSERT_TRUE(Write(*page));
    const std::vector<uint8_t> bytes = kavel_test::ReadBytes(path);
    const uint32_t fields = bytes[11] | bytes[12] << 8 | bytes[13] << 16;
    EXPECT_FALSE(fields & Doc::PAGE_FIELD_GEO_TAG);
    EXPECT_TRUE(fields & Doc::PAGE_FIELD_GEO_TAG_STATE);
    auto back = Fresh();
    ASSERT_TRUE(ReadHeader(*back, bytes));
    EXPECT_EQ(back->geoTagState, 1);
    EXPECT_EQ(back->latitude, 0.0);
}

// The scale is 540 / 1080 = 0.5. The height goes from 1920 to 960, and the drawn rect from (10,
// 20, 100, 200) to (5, 10, 50, 100).
TEST_F(PageFileTest, ReadAtHalfTheWidthScalesTheSizeAndTheDrawnRect) {
    Doc::PageSummary summary;
    summary.drawnRect = RectF{10, 20, 100, 200};
    ASSERT_TRUE(Write(*page, summary));
    auto back = Fresh();
    ASSERT_TRUE(ReadHeader(*back, kavel_test::ReadBytes(path), 540));
    EXPECT_EQ(back->width, 540);
    EXPECT_EQ(back->height, 960);
    EXPECT_FLOAT_EQ(back->loadScale, 0.5f);
    EXPECT_FLOAT_EQ(back->drawnRectOfAllObject.left, 5);
    EXPECT_FLOAT_EQ(back->drawnRectOfAllObject.bottom, 100);
}

TEST_F(PageFileTest, LayersAndObjectsRoundTripWithTheCurrentLayer) {
    // AddLayer makes this layer current, so the file stores index 1, not the id 5. The two differ
    // on purpose, so that mixing them up fails.
    LayerDoc* second = AddLayer(*page, 5);
    ASSERT_TRUE(second->SetName(Str("ink").get()));
    second->SetTransparency(128);
    LayerDoc* first = static_cast<LayerDoc*>(page->layerList.Get(0));
    // The layer takes over the stroke; it goes past the page, straight into the layer's own list.
    ASSERT_TRUE(first->GetImpl()->AppendObject(NewFileStroke(0)));
    ASSERT_TRUE(second->GetImpl()->AppendObject(NewFileStroke(100)));
    auto* box = new ObjectTextBox();
    ASSERT_TRUE(box->Construct());
    ASSERT_TRUE(box->SetText(Str("hello").get()));
    ASSERT_TRUE(second->GetImpl()->AppendObject(box));
    ASSERT_TRUE(Write(*page));

    auto back = Fresh();
    ASSERT_TRUE(ReadAll(*back, kavel_test::ReadBytes(path)));
    ASSERT_EQ(back->layerList.GetCount(), 2);
    auto* b0 = static_cast<LayerDoc*>(back->layerList.Get(0));
    auto* b1 = static_cast<LayerDoc*>(back->layerList.Get(1));
    EXPECT_EQ(b0->GetId(), 0);
    EXPECT_EQ(b1->GetId(), 5);
    EXPECT_EQ(Utf8(b1->GetName()), "ink");
    EXPECT_EQ(b1->GetTransparency(), 128);
    // The stored index 1 has to be turned back into the layer object, and the id must follow it.
    EXPECT_EQ(back->currentLayer, b1);
    EXPECT_EQ(back->currentLayerId, 5);
    ASSERT_EQ(b0->GetObjectCount(), 1);
    ASSERT_EQ(b1->GetObjectCount(), 2);
    EXPECT_EQ(b1->GetObject(0)->GetType(), ObjectBase::TYPE_STROKE);
    EXPECT_EQ(b1->GetObject(1)->GetType(), ObjectBase::TYPE_TEXT_BOX);
    // Compared with the rect of the original object instead of constants, so the test holds
    // whatever the stroke adds around its points.
    const RectF was = second->GetObject(0)->GetRect();
    const RectF is = b1->GetObject(0)->GetRect();
    EXPECT_FLOAT_EQ(is.left, was.left);
    EXPECT_FLOAT_EQ(is.right, was.right);
    EXPECT_EQ(Utf8(static_cast<ObjectTextBox*>(b1->GetObject(1))->GetText()), "hello");
    // Filling a layer from a file appends objects but must not mark it as changed, or a page just
    // read would look as if it needed saving.
    EXPECT_FALSE(b1->IsChanged());
}

TEST_F(PageFileTest, ACurrentLayerIndexOutOfRangeFailsAndLeavesTheEmptyPlaceholder) {
    page->currentLayer->AppendObject(NewFileStroke(10));
    ASSERT_TRUE(Write(*page));
    std::vector<uint8_t> bytes = kavel_test::ReadBytes(path);
    // The layer area starts at the page size, and the first half is short enough for the two low
    // bytes to hold it.
    const uint32_t pageSize = bytes[0] | bytes[1] << 8;
    // The count takes the first two bytes of the layer area, so the low byte of the index is at
    // offset 2. With one layer only index 0 is valid.
    bytes[pageSize + 2] = 3;  // current layer index 3 of 1
    auto back = Fresh();
    // Counted after the fresh body exists, so a difference can come only from the objects of the
    // read that fails.
    const int objects = ObjectInstanceManager::Count();
    EXPECT_FALSE(ReadAll(*back, bytes));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    // The layer read is let go with its object; the page holds one empty current layer.
    EXPECT_EQ(ObjectInstanceManager::Count(), objects);
    ASSERT_EQ(back->layerList.GetCount(), 1);
    // The current layer must be the very object in the list, not a pointer to a layer that was let
    // go during the failed read.
    EXPECT_EQ(back->currentLayer, back->layerList.Get(0));
    EXPECT_EQ(back->currentLayer->GetImpl()->objectList.GetCount(), 0);
}

// The layer reader passes over records it cannot take (an unknown type, bytes that make no
// object) and keeps reading; only running out of memory fails the block.
TEST_F(PageFileTest, UnknownAndDamagedRecordsArePassedOverButMemoryFailuresAreNot) {
    // This stroke is never appended, so it needs an owner of its own. It provides the good bytes
    // and the rect to compare with.
    std::unique_ptr<ObjectStroke> stroke(NewFileStroke(10));
    std::vector<uint8_t> strokeBytes(static_cast<size_t>(stroke->GetBinarySize()));
    ASSERT_GT(stroke->GetBinary(strokeBytes.data()), 0);
    std::vector<uint8_t> block;
    ByteWriter w(block);
    // The header's 4 + 4 + 1 + 1 + 1 + 1 + 4 bytes add up to 16, which is both its size and the
    // offset of what follows.
    w.u32(16);  // the header: size, offset, no attributes or fields, id 0
    w.u32(16);
    w.u8(1);
    w.u8(0);
    w.u8(1);
    w.u8(0);
    w.i32(0);
    // The number of records that follow. It counts the two that will be passed over as well.
    w.u32(3);
    // The body's length comes before the body, which is what lets a reader step over a record
    // whose type or content it cannot use.
    const auto record = [&](uint8_t type, uint16_t children, const std::vector<uint8_t>& body) {
        w.u8(type);
        w.u16(children);
        w.i32(static_cast<int32_t>(body.size()));
        w.bytes(body.data(), body.size());
    };
    record(9, 0, {1, 2, 3});                              // a type this reader does not know
    record(ObjectBase::TYPE_STROKE, 1, {0xFF, 0xFF, 1});  // a stroke whose bytes make none
    // The good record comes last, so it is found only if the reader stepped over exactly the right
    // number of bytes in both records before it.
    record(ObjectBase::TYPE_STROKE, 1, strokeBytes);

    // Makes a new reader over the same block for each call, since a reader that has been used no
    // longer stands at the start.
    const auto read = [&](LayerDoc& layer) {
        LayerBlockBytes in(block.data(), block.size());
        return Doc::ReadLayerBlock(layer.GetImpl(), in, 24, 1.0f, 0, 1080, 1920);
    };
    LayerDoc layer;
    ASSERT_TRUE(layer.Construct(0));
    layer.OnAttach(page->attachedHandle.get());
    ASSERT_TRUE(read(layer)) << Error::GetError();
    // One of the three records becomes an object. Its rect is compared below to show that it is
    // the good one.
    ASSERT_EQ(layer.GetImpl()->objectList.GetCount(), 1);
    EXPECT_EQ(static_cast<ObjectBase*>(layer.GetImpl()->objectList.Get(0))->GetRect().left,
              stroke->GetRect().left);

    // Failing each allocation in turn: the block fails for want of memory or reads whole.
    bool whole = false;
    // Lets allocation 1 fail, then allocation 2 and so on, until n is larger than the number of
    // allocations a read makes. The upper limit only keeps a reader that never gets there from
    // looping on.
    for (size_t n = 1; !whole && n < 10000; ++n) {
        SCOPED_TRACE(n);
        LayerDoc again;
        ASSERT_TRUE(again.Construct(0));
        again.OnAttach(page->attachedHandle.get());
        bool ok;
        bool failed;
        {
            // The failure is armed in a scope of its own, so that the checks after it can allocate
            // as usual. The results are declared outside to outlive it.
            kavel_test::FailAllocationNumber fail(n);
            ok = read(again);
            failed = fail.Failed();
        }
        if (!ok) {
            ASSERT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
            continue;
        }
        // A read that reports success must be complete even if an allocation failed on the way.
        ASSERT_EQ(again.GetImpl()->objectList.GetCount(), 1);
        // Only a read in which no failure was triggered proves that the walk has passed the last
        // allocation.
        whole = !failed;
    }
    EXPECT_TRUE(whole);
}

// Every cut of a page file's first half is refused with E_INVALID_DATA; nothing crashes.
TEST_F(PageFileTest, EveryTruncationOfTheFirstHalfIsRefused) {
    // Tags, uri, extra data and position give the first half several kinds of content with
    // lengths, so that cuts fall inside counts, inside strings and between fields.
    for (const char* tag : {"a", "bb"}) ASSERT_TRUE(page->tagList.Add(Str(tag).release()));
    page->templateUri = Str("tpl");
    ASSERT_TRUE(page->PutString(Str("k").get(), Str("v").get()));
    page->latitude = 1;
    ASSERT_TRUE(Write(*page));
    const std::vector<uint8_t> bytes = kavel_test::ReadBytes(path);
    const uint32_t pageSize = bytes[0] | bytes[1] << 8;
    // Starts with an empty file and stops one byte short of the whole first half, which would be
    // accepted even without layers.
    for (uint32_t cut = 0; cut < pageSize; ++cut) {
        SCOPED_TRACE(cut);
        auto back = Fresh();
        // A copy of exactly cut bytes, so a reader that goes past its end leaves the buffer
        // instead of finding the old bytes there.
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        EXPECT_FALSE(ReadHeader(*back, part));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    }
}

TEST_F(PageFileTest, BadHeadersAreRefusedBeforeAnythingIsAllocated) {
    // One tag that claims 1025 units, one more than the limit of 1024. No units follow, so the
    // length field is what counts.
    std::vector<uint8_t> tagTooLong;
    {
        ByteWriter w(tagTooLong);
        w.u16(1);
        w.u16(1025);
    }
    // A size that is still positive as a signed 32-bit number, so a check for negative values
    // would not stop it. It serves for the string table and for the extra data.
    std::vector<uint8_t> hugeTable;
    {
        ByteWriter w(hugeTable);
        w.u32(0x7FFFFFF0);
        w.u32(0);
    }
    std::vector<uint8_t> manyTags;
    {
        ByteWriter w(manyTags);
        w.u16(0xFFFF);  // far more tags than bytes
        w.u16(0);
    }
    // The accepted rows stand beside the refused ones to pin each limit from both sides: flag
    // sizes 4 and 5, ids of 1024 and 1025 units. The length 1000 is within that limit but needs
    // 2000 bytes where 88 are left, so it tests the file's end instead.
    struct Case {
        const char* name;
        HandHeader header;
        bool ok;
    } cases[] = {
        {"plain", Hand([](HandHeader&) {}), true},
        {"flag sizes 0", Hand([](HandHeader& h) {
             // Without flag bytes the offsets move: the header is 10 bytes long and the flexible
             // area starts at 100.
             h.pageFlagSize = 0;
             h.fieldFlagSize = 0;
         }),
         true},
        {"flag sizes 4", Hand([](HandHeader& h) {
             // Four bytes for each kind of flags make a header of 18 bytes, and the flexible area
             // starts at 108.
             h.pageFlagSize = 4;
             h.fieldFlagSize = 4;
         }),
         true},
        {"page flag size 5", Hand([](HandHeader& h) { h.pageFlagSize = 5; }), false},
        {"field flag size 5", Hand([](HandHeader& h) { h.fieldFlagSize = 5; }), false},
        {"id of 1024 units", Hand([](HandHeader& h) { h.id = std::string(1024, 'x'); }), true},
        {"id of 1025 units", Hand([](HandHeader& h) { h.id = std::string(1025, 'x'); }), false},
        {"id longer than the file", Hand([](HandHeader& h) { h.idLength = 1000; }), false},
        {"tag of 1025 units", Hand([&](HandHeader& h) {
             h.fields = Doc::PAGE_FIELD_TAGS;
             h.flexible = tagTooLong;
         }),
         false},
        {"more tags than bytes", Hand([&](HandHeader& h) {
             // 65535 tags need at least 131070 bytes for their lengths alone, so the count can be
             // refused before space is set aside for it.
             h.fields = Doc::PAGE_FIELD_TAGS;
             h.flexible = manyTags;
         }),
         false},
        {"string table larger than the file", Hand([&](HandHeader& h) {
             h.fields = Doc::PAGE_FIELD_STRING_TABLE;
             h.flexible = hugeTable;
         }),
         false},
        {"extra data larger than the file", Hand([&](HandHeader& h) {
             h.fields = Doc::PAGE_FIELD_EXTRA_DATA;
             h.flexible = hugeTable;
         }),
         false},
        {"bits above 0x200000 ignored", Hand([](HandHeader& h) { h.fields = 0x800000; }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = Fresh();
        // The last error stays set between calls. Clearing it keeps one case from passing on the
        // error of the case before.
        Error::SetError(0);
        EXPECT_EQ(ReadHeader(*back, c.header.Bytes()), c.ok);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        }
    }
}

TEST_F(PageFileTest, AStoredRotationIsAQuarterTurnWithinOneRevolution) {
    // Accepted are multiples of 90 strictly between -360 and 360. 45 is in range but no quarter
    // turn, 450 is a quarter turn but out of range, and the two extreme values guard against
    // arithmetic that overflows.
    struct Case {
        int32_t rotation;
        bool ok;
    } cases[] = {{0, true},    {90, true},    {-270, true}, {270, true},        {45, false},
                 {360, false}, {-360, false}, {450, false}, {INT32_MIN, false}, {INT32_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        std::vector<uint8_t> flexible;
        // The writer appends to the vector it was given, so the four bytes stay after the
        // temporary writer is gone.
        ByteWriter(flexible).i32(c.rotation);
        const HandHeader header = Hand([&](HandHeader& h) {
            h.fields = Doc::PAGE_FIELD_ROTATION;
            h.flexible = flexible;
        });
        auto back = Fresh();
        Error::SetError(0);
        EXPECT_EQ(ReadHeader(*back, header.Bytes()), c.ok);
        if (c.ok) {
            EXPECT_EQ(back->rotation, c.rotation);
        } else {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
        }
    }
}

TEST_F(PageFileTest, ThePageVersionFollowsTheNoteVersion) {
    // A version in the file wins: 23 stays 23 in a note of version 24. Only if the field is
    // absent, as in notes of version 0 and 1, does the page take the note's version.
    struct Case {
        int inFile;
        unsigned note;
        int32_t page;
    } cases[] = {{-1, 1, 1}, {-1, 0, 0}, {23, 24, 23}, {24, 24, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        auto back = Fresh();
        EXPECT_TRUE(ReadHeader(*back, Hand([&](HandHeader& h) { h.version = c.inFile; }).Bytes(),
                               1080, c.note));
        EXPECT_EQ(back->formatVersion, c.page);
    }
}

TEST_F(PageFileTest, AFileWithoutAWidthGivesNoScale) {
    HandHeader header;
    std::vector<uint8_t> bytes = header.Bytes();
    // The width is the first fixed field, right after the 14 header bytes. A scale worked out from
    // it would divide by zero, so the page must fall back to 1.
    std::memset(bytes.data() + 14, 0, 4);  // loadWidth 0
    auto back = Fresh();
    ASSERT_TRUE(ReadHeader(*back, bytes));
    EXPECT_FLOAT_EQ(back->loadScale, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Loading from the cache folder: the id check, the backup, unknown media

struct PageLoadTest : PageFileTest {
    // The false means that the page keeps the id in the file; recover allows the backup to take
    // the place of a file that cannot be read.
    bool Load(PageDocImpl& body, const std::string& file, bool recover = false) {
        return Doc::LoadHeaderFromFile(&body, Str(file).get(), 1080, 24, false, recover);
    }
};

TEST_F(PageLoadTest, OnlyTheFilesOwnUuidNamesThePage) {
    // The name must be a uuid followed by .page, and the id inside must be that same uuid. In the
    // row with x both sides agree and it is still refused, as agreement alone is not enough for an
    // id from which paths are built.
    struct Case {
        const char* name;
        std::string fileName;
        std::string idInFile;
        bool ok;
    } cases[] = {
        {"own id", std::string(kFilePageId) + ".page", kFilePageId, true},
        {"parent path in the file", std::string(kFilePageId) + ".page", "../x", false},
        {"another uuid in the file", std::string(kFilePageId) + ".page", kOtherId, false},
        {"no uuid in the name", "x.page", "x", false},
        {"name without the extension", kFilePageId, kFilePageId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandHeader header;
        header.id = c.idInFile;
        const std::string file = note + "/" + c.fileName;
        kavel_test::WriteBytes(file, header.Bytes());
        auto back = Fresh();
        Error::SetError(0);
        EXPECT_EQ(Load(*back, file), c.ok);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
            // A refused load must not leave the file's id behind in the body, because the page's
            // path is derived from it.
            EXPECT_EQ(Utf8(back->uuid.get()), kOtherId);
        }
        // Takes the file away so that the next case finds only the file it writes itself.
        std::filesystem::remove(file);
    }
}

TEST_F(PageLoadTest, HeaderOnlyPageHoldsOnePlaceholderLayer) {
    // The second layer becomes the current one in the file, so the later load of the objects has
    // something to change: two layers and id 4.
    AddLayer(*page, 4);
    ASSERT_TRUE(Write(*page));
    auto back = Fresh();
    ASSERT_TRUE(Load(*back, path));
    EXPECT_FALSE(back->objectLoaded);
    EXPECT_TRUE(back->headerLoaded);
    // The file has two layers, but after a header load the page holds only the empty one with id
    // 0, so there is always a current layer.
    ASSERT_EQ(back->layerList.GetCount(), 1);
    EXPECT_EQ(static_cast<LayerDoc*>(back->layerList.Get(0))->GetId(), 0);
    EXPECT_FALSE(back->changed);
    // A second header load is refused.
    EXPECT_FALSE(Load(*back, path));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    // The objects come from the page's own file.
    ASSERT_TRUE(Doc::LoadObjectsFromFile(back.get(), false));
    EXPECT_TRUE(back->objectLoaded);
    EXPECT_EQ(back->layerList.GetCount(), 2);
    EXPECT_EQ(back->currentLayerId, 4);
    EXPECT_FALSE(back->changed);
}

TEST_F(PageLoadTest, BrokenOrMissingFileIsRecoveredFromTheBackupByOneRename) {
    ASSERT_TRUE(Write(*page));
    // Tells the two versions apart: the backup keeps the 1 that a new page stores, and 99 is only
    // in the newer file.
    page->recordTime = 99;
    ASSERT_TRUE(Write(*page));  // the first version is now the backup
    const std::vector<uint8_t> backup = kavel_test::ReadBytes(path + ".bak");
    struct Case {
        const char* name;
        bool missing;
        bool recover;
        bool ok;
    } cases[] = {
        {"broken, no recovery", false, false, false},
        {"broken, recovery", false, true, true},
        {"missing, recovery", true, true, true},
        {"missing, no recovery", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recovery renames the backup away, so it is put back before each case.
        kavel_test::WriteBytes(path + ".bak", backup);
        if (c.missing) {
            std::filesystem::remove(path);
        } else {
            // Three bytes are too few even for the first offset, so the header cannot be read.
            kavel_test::WriteBytes(path, {1, 2, 3});
        }
        auto back = Fresh();
        EXPECT_EQ(Load(*back, path, c.recover), c.ok);
        if (c.ok) {
            // The file now has the backup's bytes and the backup is gone, which is what a rename
            // leaves. A copy would have left both.
            EXPECT_EQ(kavel_test::ReadBytes(path), backup);
            EXPECT_FALSE(kavel_test::Exists(path + ".bak"));
            // The older value shows that the page was read from the recovered version. What the
            // newer one held is lost.
            EXPECT_EQ(back->recordTime, 1);
        } else {
            EXPECT_TRUE(kavel_test::Exists(path + ".bak"));
        }
    }
}

TEST_F(PageLoadTest, ABrokenBackupDoesNotReplaceTheFile) {
    kavel_test::WriteBytes(path, {1, 2, 3});
    kavel_test::WriteBytes(path + ".bak", {4, 5});
    auto back = Fresh();
    // Recovery is asked for, but a backup that cannot be read must not be moved over the file, or
    // the only remaining bytes of the page would be lost.
    EXPECT_FALSE(Load(*back, path, true));
    EXPECT_EQ(kavel_test::ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(PageLoadTest, UnknownThumbnailAndBackgroundCostOnlyThemselves) {
    // Neither 41 nor 42 was ever given out by this note's media store, so the reader cannot turn
    // them into files.
    page->thumbnailMediaId = 41;
    page->bgImageUri = Str("/nowhere/bg.png");
    page->bgImageUriMediaId = 42;
    ASSERT_TRUE(Write(*page));
    page->thumbnailMediaId = -1;
    page->bgImageUriMediaId = -1;
    auto back = Fresh();
    // The load succeeds all the same: ids of unknown media are reset to -1 and no path is set,
    // while the page itself is kept.
    ASSERT_TRUE(Load(*back, path));
    EXPECT_EQ(back->thumbnailMediaId, -1);
    EXPECT_EQ(back->thumbnailUri, nullptr);
    EXPECT_EQ(back->bgImageUriMediaId, -1);
    EXPECT_EQ(back->bgImageUri, nullptr);
}

TEST_F(PageLoadTest, NewIdRenamesTheFile) {
    ASSERT_TRUE(Write(*page));
    auto back = Fresh();
    // Here the flag for a new id is true and the one for recovery false. The file moves along with
    // the id, since a page is found by a file named after it.
    ASSERT_TRUE(Doc::LoadHeaderFromFile(back.get(), Str(path).get(), 1080, 24, true, false));
    const std::string id = Utf8(back->uuid.get());
    EXPECT_NE(id, kFilePageId);
    EXPECT_FALSE(kavel_test::Exists(path));
    EXPECT_TRUE(kavel_test::Exists(note + "/" + id + ".page"));
}

// ---------------------------------------------------------------------------------------------
// The save in place of the old file

TEST_F(PageFileTest, OneBackupGenerationHoldsThePreviousVersion) {
    ASSERT_TRUE(Write(*page));
    // The first save has no earlier version to keep, so no backup appears.
    EXPECT_FALSE(kavel_test::Exists(path + ".bak"));
    std::vector<uint8_t> previous = kavel_test::ReadBytes(path);
    // Each further save must move the backup on by exactly one version: after round 3 it holds
    // round 2, not the first file.
    for (int round = 2; round <= 3; ++round) {
        page->recordTime = round;
        ASSERT_TRUE(Write(*page));
        EXPECT_EQ(kavel_test::ReadBytes(path + ".bak"), previous);
        previous = kavel_test::ReadBytes(path);
    }
    // The whole listing is compared, so a second backup or a temporary file left in the folder
    // fails as well.
    EXPECT_EQ(FolderEntries(),
              (std::vector<std::string>{std::string(kFilePageId) + ".page",
                                        std::string(kFilePageId) + ".page.bak", "media"}));
}

TEST_F(PageFileTest, APageIdThatIsNoUuidIsNeverSaved) {
    ASSERT_TRUE(page->uuid->Set("../x"));
    std::string out;
    // The path is refused before anything is built from the id. With ../x it would lead out of the
    // note's folder.
    EXPECT_FALSE(Doc::PageFilePath(page.get(), &out));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
}

// The hook is a plain function without a context argument, so the chosen step is passed to it
// through this global.
const char* g_pageFailAt = nullptr;
// Answering false makes the named step fail; true lets the others go on.
bool FailAt(const char* step) {
    return std::strcmp(step, g_pageFailAt) != 0;
}

TEST_F(PageFileTest, AFailureAtAnyStepLeavesTheOldVersionInPlace) {
    ASSERT_TRUE(Write(*page));
    const std::vector<uint8_t> old = kavel_test::ReadBytes(path);
    page->recordTime = 77;
    // These steps come before the new file takes the old one's name, so a failure at any of them
    // must leave the old bytes under that name.
    for (const char* step : {"page-written", "page-closed", "page-backup", "appended", "synced"}) {
        SCOPED_TRACE(step);
        g_pageFailAt = step;
        Doc::SetFaultHook(FailAt);
        EXPECT_FALSE(Write(*page));
        Doc::SetFaultHook(nullptr);
        EXPECT_EQ(kavel_test::ReadBytes(path), old);
        // No half-written file is left beside the page.
        for (const std::string& name : FolderEntries())
            EXPECT_EQ(name.find(".tmp"), std::string::npos);
        // Reading the file back confirms the old version by its content too: the record time is
        // still 1 and not 77.
        auto back = Fresh();
        ASSERT_TRUE(ReadHeader(*back, kavel_test::ReadBytes(path)));
        EXPECT_EQ(back->recordTime, 1);
    }
    g_pageFailAt = "renamed";  // the new file is in place already
    Doc::SetFaultHook(FailAt);
    // At this step the new version already has the page's name, so the save counts as done
    // although the hook reports a failure.
    EXPECT_TRUE(Write(*page));
    Doc::SetFaultHook(nullptr);
    EXPECT_EQ(kavel_test::ReadBytes(path + ".bak"), old);
}

// SIGKILL cannot be caught, so no destructor or cleanup runs, much as if the process were stopped
// from outside at that step.
bool KillAt(const char* step) {
    if (std::strcmp(step, g_pageFailAt) == 0) ::raise(SIGKILL);
    return true;
}

TEST_F(PageFileTest, AKilledSaveLeavesAFileThatLoadsTheOldOrTheNewVersion) {
    ASSERT_TRUE(Write(*page));
    const std::vector<uint8_t> old = kavel_test::ReadBytes(path);
    struct Case {
        const char* step;
        bool newVersion;
    } cases[] = {{"page-written", false}, {"page-closed", false}, {"page-backup", false},
                 {"appended", false},     {"synced", false},      {"renamed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The last case leaves the new version behind, and a killed save can leave other files.
        // Each case starts again with the old version under the page's name.
        kavel_test::WriteBytes(path, old);
        // Set before the fork, so that the child has it in its copy of the memory.
        g_pageFailAt = c.step;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child changes only its own copy of the page, so the parent's page is unaffected. If
        // it survives the save it leaves through _exit, which skips the destructors and the rest
        // of the test run that belong to the parent.
        if (pid == 0) {
            Doc::SetFaultHook(KillAt);
            page->recordTime = 55;
            Write(*page);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Also proves that the step was reached: a child that never met it would exit normally and
        // fail here.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        auto back = Fresh();
        ASSERT_TRUE(ReadHeader(*back, kavel_test::ReadBytes(path)));
        EXPECT_EQ(back->recordTime, c.newVersion ? 55 : 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The page's own operations: Save with its notifications, the header-only load, loading on
// demand, unloading and the engine's holds

int g_savedCalls = 0;
// Holds what the last call reported, so read it only right after a save that is expected to call
// back.
bool g_savedChanged = false;
// Stands in for the note, which is told about each save through a function pointer. It has no
// context argument, hence the globals.
bool OnNoteSaw(NoteDocImpl*, bool changed) {
    ++g_savedCalls;
    g_savedChanged = changed;
    return false;
}

struct SavedCounter : PageSavedEventListener {
    int calls = 0;
    void OnPageSaved(PageDoc*) override { ++calls; }
};

// Tests the public page class through a hand-made attachment record in place of a real note. The
// page is declared last so that it is destroyed before the record and the store it uses.
struct PageSaveTest : ::testing::Test {
    TempDir dir;
    std::string note = dir / "note";
    MediaFileManager store;
    AttachedHandle record;
    PageDoc page;

    void SetUp() override {
        // The counter is global and would carry over from the test before.
        g_savedCalls = 0;
        std::filesystem::create_directories(note + "/media");
        ASSERT_TRUE(store.Construct(Str(note).get()));
        // The record is filled in completely before the page is attached to it further down; the
        // page takes its folder, size and callback from there.
        record.SetInternalDirectory(Str(note).get());
        record.mediaFileManager = &store;
        record.noteWidth = 1080;
        record.noteHeight = 1920;
        // The record names the calling thread, the one the tests run on.
        record.threadId = Doc::GetCallingThreadId();
        record.onPageSaved = &OnNoteSaw;
        ASSERT_TRUE(page.Construct());
        page.OnAttach(record.ToAddress());
    }
    std::string PathOf(PageDoc& p) const { return note + "/" + Utf8(p.GetId()) + ".page"; }
    // A page of the note read back from the file of page.
    std::unique_ptr<PageDoc> Reopen(int width = 1080) {
        auto back = std::make_unique<PageDoc>();
        EXPECT_TRUE(back->Construct());
        back->OnAttach(record.ToAddress());
        // Reads the header only. The objects stay in the file until something asks for them, so a
        // test that needs them later must leave the file in place.
        EXPECT_TRUE(back->LoadHeader(Str(PathOf(page)).get(), width, 24));
        return back;
    }
    // The page takes over the stroke. The pointer returned is for changing it later and must not
    // be deleted.
    ObjectStroke* AddStroke(PageDoc& p, float left) {
        ObjectStroke* stroke = NewFileStroke(left);
        EXPECT_TRUE(p.AppendObject(stroke));
        return stroke;
    }
};

TEST_F(PageSaveTest, ASavedPageReadsBackUnchanged) {
    ASSERT_TRUE(page.AddTag(Str("work").get()));
    ASSERT_TRUE(page.SetBackgroundColor(0xFF336699));
    AddStroke(page, 10);
    // Appending a layer does not switch to it; the next line does. The first stroke is therefore
    // in the first layer and the other two are in layer 3.
    ASSERT_TRUE(page.AppendLayer(3));
    ASSERT_TRUE(page.SetCurrentLayer(3));
    AddStroke(page, 200);
    AddStroke(page, 300);
    EXPECT_TRUE(page.IsChanged());
    ASSERT_TRUE(page.Save());
    EXPECT_FALSE(page.IsChanged());
    EXPECT_NE(page.GetLastSavedTime(), 0);

    auto back = Reopen();
    EXPECT_EQ(Utf8(back->GetId()), Utf8(page.GetId()));
    EXPECT_FALSE(back->IsObjectLoaded());
    EXPECT_EQ(back->GetTagCount(), 1);
    EXPECT_EQ(static_cast<uint32_t>(back->GetBackgroundColor()), 0xFF336699u);
    EXPECT_EQ(back->GetWidth(), 1080);
    EXPECT_EQ(back->GetHeight(), 1920);
    // The layers come with the first operation that needs them.
    EXPECT_EQ(back->GetLayerCount(), 2);
    EXPECT_TRUE(back->IsObjectLoaded());
    EXPECT_EQ(back->GetCurrentLayerId(), 3);
    // Counts the current layer only, hence 2 and not 3.
    EXPECT_EQ(back->GetObjectCount(true), 2);
    // Loading on demand is not an edit, so the page stays unchanged.
    EXPECT_FALSE(back->IsChanged());
}

TEST_F(PageSaveTest, StrokesMovedResizedAndMirroredAfterASaveReopenAtTheirNewPlace) {
    // Each stroke starts with the points (11, 2), (21, 22), (40, 5) in the rect (11, 2, 40, 22).
    struct Case {
        const char* name;
        RectF to;
        std::vector<PointF> points;
    };
    // Moved adds (100, 300) to the points. Twice the size maps from the corner (11, 2): 21 becomes
    // 11 + 10 * 2 = 31 and 5 becomes 2 + 3 * 2 = 8. Mirrored has left greater than right, so x
    // becomes 51 - x: 11 turns into 40 and 21 into 30.
    const std::vector<Case> cases = {
        {"moved", {111, 302, 140, 322}, {{111, 302}, {121, 322}, {140, 305}}},
        {"twice the size", {11, 2, 69, 42}, {{11, 2}, {31, 42}, {69, 8}}},
        {"mirrored", {40, 2, 11, 22}, {{40, 2}, {30, 22}, {11, 5}}},
    };
    std::vector<ObjectStroke*> strokes;
    for (size_t i = 0; i < cases.size(); ++i) strokes.push_back(AddStroke(page, 10));
    // The strokes are saved at their old place first, so the second save has to pick up a change
    // to objects that were already written.
    ASSERT_TRUE(page.Save());
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(strokes[i]->SetRect(cases[i].to, false)) << cases[i].name;
    }
    EXPECT_TRUE(page.IsChanged());
    ASSERT_TRUE(page.Save());

    auto back = Reopen();
    ASSERT_EQ(back->GetObjectCount(true), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ObjectBase* object = back->GetObject(static_cast<int>(i));
        ASSERT_NE(object, nullptr) << c.name;
        ASSERT_EQ(object->GetType(), ObjectBase::TYPE_STROKE) << c.name;
        const auto* stroke = static_cast<const ObjectStroke*>(object);
        const RectF rect = stroke->GetRect();
        // The mirrored target has its left at 40 and its right at 11. The rect that is read back
        // is in order, and the reversal shows only in the points.
        EXPECT_FLOAT_EQ(rect.left, std::min(c.to.left, c.to.right)) << c.name;
        EXPECT_FLOAT_EQ(rect.right, std::max(c.to.left, c.to.right)) << c.name;
        EXPECT_FLOAT_EQ(rect.top, c.to.top) << c.name;
        EXPECT_FLOAT_EQ(rect.bottom, c.to.bottom) << c.name;
        ASSERT_EQ(stroke->GetPointCount(), static_cast<int>(c.points.size())) << c.name;
        for (size_t k = 0; k < c.points.size(); ++k) {
            EXPECT_FLOAT_EQ(stroke->GetPoint()[k].x, c.points[k].x) << c.name << " point " << k;
            EXPECT_FLOAT_EQ(stroke->GetPoint()[k].y, c.points[k].y) << c.name << " point " << k;
        }
    }
}

TEST_F(PageSaveTest, ObjectsAreReadOnceAndAHeaderLoadsOnce) {
    AddStroke(page, 10);
    ASSERT_TRUE(page.Save());
    auto back = Reopen();
    EXPECT_FALSE(back->LoadHeader(Str(PathOf(page)).get(), 1080, 24));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    // After a header load alone there are no objects to unload, which is an error and not a silent
    // success.
    EXPECT_FALSE(back->UnloadObject());
    EXPECT_EQ(Error::GetError(), Error::E_INSTANCE_NOT_LOADED);
    ASSERT_TRUE(back->LoadObject());
    // With the file gone, a second read would fail, so the success that follows shows that none
    // was made.
    std::filesystem::remove(PathOf(page));
    EXPECT_TRUE(back->LoadObject());  // loaded already: the file is not read again
    EXPECT_EQ(back->GetObjectCount(true), 1);
    // A page whose file went away cannot load its objects and stays unloaded.
    auto gone = std::make_unique<PageDoc>();
    ASSERT_TRUE(gone->Construct());
    gone->OnAttach(record.ToAddress());
    // Writes the file again from the objects in memory, because the next page needs a header to
    // load before its file is removed.
    ASSERT_TRUE(back->Save());
    ASSERT_TRUE(gone->LoadHeader(Str(PathOf(page)).get(), 1080, 24));
    std::filesystem::remove(PathOf(page));
    EXPECT_FALSE(gone->LoadObject());
    EXPECT_FALSE(gone->IsObjectLoaded());
}

TEST_F(PageSaveTest, NotificationsFollowTheSaveUnlessAskedNot) {
    SavedCounter listener;
    page.SetPageSavedEventListener(&listener);
    AddStroke(page, 0);
    // The page is written as usual, but neither the note nor the listener hears of it.
    ASSERT_TRUE(page.Save(false));
    EXPECT_EQ(g_savedCalls, 0);
    EXPECT_EQ(listener.calls, 0);
    AddStroke(page, 50);
    ASSERT_TRUE(page.Save());
    EXPECT_EQ(g_savedCalls, 1);
    EXPECT_TRUE(g_savedChanged);
    EXPECT_EQ(listener.calls, 1);
    // Nothing changed since the last save. The note is still called, with false, and the listener
    // is called too, which brings it to 2.
    ASSERT_TRUE(page.Save());
    EXPECT_EQ(g_savedCalls, 2);
    EXPECT_FALSE(g_savedChanged);
    // A volatile background gets the note's callback but no page event.
    Bitmap* bitmap = BitmapFactory::CreateBitmap(
        reinterpret_cast<const uint8_t*>(std::vector<uint32_t>(4, 0xFF000000u).data()), 2, 2, 8,
        Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(page.SetVolatileBackgroundImage(bitmap));
    BitmapFactory::DestroyBitmap(bitmap);
    ASSERT_TRUE(page.Save());
    EXPECT_EQ(g_savedCalls, 3);
    // Still 2: the call that made it 2 came from the unchanged save above, and the save with the
    // volatile background added none.
    EXPECT_EQ(listener.calls, 2);
    // The listener is a local that is destroyed before the fixture's page, so the page must not
    // keep a pointer to it.
    page.SetPageSavedEventListener(nullptr);
}

TEST_F(PageSaveTest, AReadOnlyNoteTouchesNoFile) {
    // Set before the second page is attached, so that page is read-only from the start.
    record.readOnly = true;
    PageDoc readOnly;
    ASSERT_TRUE(readOnly.Construct());
    readOnly.OnAttach(record.ToAddress());
    EXPECT_FALSE(readOnly.Save());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(kavel_test::Exists(PathOf(readOnly)));
}

TEST_F(PageSaveTest, UnloadSavesAChangedPageAndAnswersFromTheFile) {
    AddStroke(page, 10);
    ASSERT_TRUE(page.Save());
    const RectF drawn = page.GetDrawnRectOfAllObject();
    // This stroke is not saved, so the file is behind the page when the unload begins.
    AddStroke(page, 400);
    const RectF grown = page.GetDrawnRectOfAllObject();
    ASSERT_GT(grown.right, drawn.right);
    ASSERT_TRUE(page.UnloadObject());
    EXPECT_FALSE(page.IsObjectLoaded());
    EXPECT_FALSE(page.IsUndoable());
    // The objects are gone, yet the answer still covers the stroke at 400, as the drawn rect is
    // kept with the page and does not need them.
    EXPECT_FLOAT_EQ(page.GetDrawnRectOfAllObject().right, grown.right);
    // The change went to the file before the objects went.
    auto back = Reopen();
    EXPECT_EQ(back->GetObjectCount(true), 2);
    // Unloading what is not loaded is refused.
    EXPECT_FALSE(page.UnloadObject());
    EXPECT_EQ(Error::GetError(), Error::E_INSTANCE_NOT_LOADED);
    ASSERT_TRUE(page.LoadObject());
    EXPECT_EQ(page.GetObjectCount(true), 2);
}

TEST_F(PageSaveTest, TheEngineHoldsTheObjectsUntilItsLastRelease) {
    AddStroke(page, 10);
    ASSERT_TRUE(page.Save());
    ASSERT_TRUE(page.LoadObjectEngine());
    ASSERT_TRUE(page.LoadObjectEngine());
    // Two holds are open. The call answers true but does nothing; only the release that brings the
    // count to zero drops the objects.
    EXPECT_TRUE(page.UnloadObject());  // held: kept
    EXPECT_TRUE(page.IsObjectLoaded());
    ASSERT_TRUE(page.UnloadObjectEngine());
    EXPECT_TRUE(page.IsObjectLoaded());
    ASSERT_TRUE(page.UnloadObjectEngine());
    EXPECT_FALSE(page.IsObjectLoaded());
    // A release without a hold never makes a later hold count for nothing.
    ASSERT_TRUE(page.UnloadObjectEngine());
    // The extra release must leave the count at 0. At -1 this hold would only bring it to 0, and
    // the unload that follows would drop objects that are in use.
    ASSERT_TRUE(page.LoadObjectEngine());
    EXPECT_TRUE(page.UnloadObject());
    EXPECT_TRUE(page.IsObjectLoaded());
    ASSERT_TRUE(page.UnloadObjectEngine());
}

TEST_F(PageSaveTest, AReadOnlyNoteDropsTheChangesWithTheObjects) {
    AddStroke(page, 10);
    ASSERT_TRUE(page.Save());
    const std::vector<uint8_t> saved = kavel_test::ReadBytes(PathOf(page));
    AddStroke(page, 100);
    // Switched on only after the first save, through the page's body, so there is a file to fall
    // back on and an unsaved stroke to lose.
    PageDocAccess::Body(page)->attachedHandle->readOnly = true;
    ASSERT_TRUE(page.UnloadObject());
    EXPECT_EQ(kavel_test::ReadBytes(PathOf(page)), saved);
    ASSERT_TRUE(page.LoadObject());
    // Only the saved stroke returns: the one at 100 was neither written nor kept in memory.
    EXPECT_EQ(page.GetObjectCount(true), 1);
}

// The note's page loading through the page's own header load: pages whose file is broken or
// whose id is not their file's stay out, the others join.
struct HeaderLoader : Doc::PageHeaderLoader {
    AttachedHandle* record = nullptr;
    std::vector<std::unique_ptr<PageDoc>> pages;
    // Keeps a page only if it was constructed, attached and loaded. On false the page is destroyed
    // with its pointer and the caller counts the id as broken.
    bool LoadPageHeader(const std::u16string&, const std::string& pageFile) override {
        auto page = std::make_unique<PageDoc>();
        if (!page->Construct()) return false;
        page->OnAttach(record->ToAddress());
        // Keeps the id and allows recovery. The files in the test have no backup, so recovery
        // cannot bring the bad ones back.
        if (!page->LoadHeader(Str(pageFile).get(), 1080, 24, false, true)) return false;
        pages.push_back(std::move(page));
        return true;
    }
};

TEST_F(PageSaveTest, TheNoteLoadsOnlyPagesWhoseFileNamesThem) {
    ASSERT_TRUE(page.Save());
    const std::u16string good = kavel_test::Units(page.GetId());
    // A page file that names another page, and one whose id climbs out of the folder.
    const std::u16string foreign = u"0a1b2c3d-1111-4222-8333-0123456789ab";
    HandHeader other;
    other.id = kOtherId;
    // The file's name is one uuid and its content names the other, so the header itself is fine
    // and only the comparison of the two can refuse it.
    kavel_test::WriteBytes(note + "/" + kFilePageId + ".page", other.Bytes());
    HandHeader climbing;
    climbing.id = "../x";
    kavel_test::WriteBytes(note + "/" + kOtherId + ".page", climbing.Bytes());
    HeaderLoader loader;
    loader.record = &record;
    Doc::PageLoadOutcome outcome;
    ASSERT_TRUE(Doc::LoadPages(note, {good, foreign, u"9f8e7d6c-1111-4222-8333-0123456789ab"},
                               loader, &outcome));
    EXPECT_EQ(outcome.loaded, (std::vector<std::u16string>{good}));
    // A page that cannot be loaded is reported and does not fail the call, so one bad file does
    // not keep the rest of the note from opening.
    EXPECT_EQ(outcome.broken.size(), 2u);
    ASSERT_EQ(loader.pages.size(), 1u);
    EXPECT_EQ(kavel_test::Units(loader.pages[0]->GetId()), good);
}

// The page file reader answers every read, skip and seek as the same bytes in memory do, across
// its buffer's edges and with reads larger than the buffer.
// ---------------------------------------------------------------------------------------------
// Loading a page while memory runs out: the load fails as a whole or gives the whole page

// What a page's objects hold, one line per object, so that two pages compare with a readable
// diff.
std::string DescribeObject(const ObjectBase* object) {
    if (!object) return "null";
    char buffer[128];
    const RectF r = object->GetRect();
    std::snprintf(buffer, sizeof buffer, "type %d rect %.1f %.1f %.1f %.1f",
                  static_cast<int>(object->GetType()), r.left, r.top, r.right, r.bottom);
    std::string out = buffer;
    // The byte form a save would write, so that nothing an object holds can go missing unseen.
    const int size = object->GetBinarySize();
    // A size of zero or less gives an empty vector instead of a huge one from the conversion to
    // size_t.
    std::vector<unsigned char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    if (bytes.empty() || object->GetBinary(bytes.data()) <= 0) bytes.clear();
    // The hash stands for the content to keep the line short. It is good for comparing within one
    // run, not for storing as an expected value.
    out += " bytes " + std::to_string(bytes.size()) + " " +
           std::to_string(std::hash<std::string>()(std::string(bytes.begin(), bytes.end())));
    switch (object->GetType()) {
        case ObjectBase::TYPE_STROKE: {
            auto* s = static_cast<const ObjectStroke*>(object);
            out += " pen " + (s->GetPenName() ? Utf8(*s->GetPenName()) : std::string("-"));
            out += " points " + std::to_string(s->GetPointCount());
            break;
        }
        case ObjectBase::TYPE_TEXT_BOX: {
            auto* t = static_cast<const ObjectTextBox*>(object);
            out += " text " + (t->GetText() ? Utf8(*t->GetText()) : std::string("-"));
            break;
        }
        case ObjectBase::TYPE_IMAGE: {
            const String* picture = static_cast<const ObjectImage*>(object)->GetImagePath();
            // Notes whether the picture's file is really there, since an image object could be
            // read without it.
            out += picture && std::filesystem::exists(Utf8(*picture)) ? " picture" : " no picture";
            break;
        }
        case ObjectBase::TYPE_CONTAINER: {
            // Members are described by the same function, so containers within containers are
            // covered too.
            auto* c = static_cast<const ObjectContainer*>(object);
            out += " members [";
            for (int i = 0; i < c->GetObjectCount(true); ++i) {
                out += " {" + DescribeObject(c->GetObject(i)) + "}";
            }
            out += " ]";
            break;
        }
        default:
            break;
    }
    return out;
}

// Gives two lines for the page and one for each object in the current layer's list. Asking for the
// layer count loads the objects if they are not there yet, so it comes before the list. A missing
// list shows as -1, apart from an empty one.
std::vector<std::string> DescribePage(PageDoc& page) {
    std::vector<std::string> out;
    const int layers = page.GetLayerCount();
    out.push_back("layers " + std::to_string(layers) + " current " +
                  std::to_string(page.GetCurrentLayerId()));
    const ObjectList* list = page.GetObjectList();
    out.push_back("objects " + std::to_string(list ? list->GetCount() : -1));
    for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(DescribeObject(list->Get(i)));
    return out;
}

// The same points as NewFileStroke, with a pen name as well, which lets the comparison notice a
// name lost when memory runs out.
ObjectStroke* NewNamedStroke(const char* pen, float left) {
    const PointF points[3] = {{left + 1, 2}, {left + 11, 22}, {left + 30, 5}};
    const float pressures[3] = {1, 0.5f, 1};
    const int32_t times[3] = {0, 10, 20};
    auto* stroke = new ObjectStroke();
    EXPECT_TRUE(stroke->Construct(Str(pen).get(), points, pressures, times, 3));
    return stroke;
}

TEST_F(PageSaveTest, ALoadThatRunsOutOfMemoryAnywhereFailsOrGivesTheWholePage) {
    const std::string picture = dir / "picture.png";
    {
        // 16 by 12 pixels of 4 bytes, 768 bytes in all, with rows of 64.
        std::vector<uint8_t> pixels(16 * 12 * 4, 0x7F);
        Bitmap* bitmap = BitmapFactory::CreateBitmap(pixels.data(), 16, 12, 16 * 4,
                                                     Bitmap::FORMAT_ARGB32, false);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(BitmapFactory::SaveBitmap(bitmap, Str(picture).get(), 100));
        BitmapFactory::DestroyBitmap(bitmap);
    }
    ASSERT_TRUE(page.AppendObject(NewNamedStroke("Pencil", 10)));
    auto* box = new ObjectTextBox();
    ASSERT_TRUE(box->Construct(Str("a line of text").get()));
    ASSERT_TRUE(box->SetRect(RectF{100, 300, 400, 360}, false));
    ASSERT_TRUE(page.AppendObject(box));
    auto* image = new ObjectImage();
    ASSERT_TRUE(image->Construct());
    ASSERT_TRUE(image->SetImage(Str(picture).get()));
    ASSERT_TRUE(image->SetRect(RectF{50, 500, 250, 650}, false));
    ASSERT_TRUE(page.AppendObject(image));
    auto* container = new ObjectContainer();
    ASSERT_TRUE(container->Construct());
    ASSERT_TRUE(container->AppendObject(NewNamedStroke("Brush", 300)));
    ASSERT_TRUE(container->AppendObject(NewNamedStroke("Pencil", 500)));
    ASSERT_TRUE(page.AppendObject(container));
    ASSERT_TRUE(page.Save());
    const std::vector<std::string> expected = DescribePage(page);
    ASSERT_EQ(expected.size(), 6u);
    ASSERT_NE(expected[5].find("pen Brush"), std::string::npos);

    const int objectsBefore = ObjectInstanceManager::Count();
    // Made before the loop, so its allocations are not among those that are counted and made to
    // fail.
    const auto pagePath = Str(PathOf(page));
    bool succeeded = false;
    int failures = 0;
    // As in the layer test, a later allocation fails in each round until a load runs through
    // untouched. Here construction, attaching, header and objects are all part of the walk.
    for (size_t n = 1; !succeeded && n < 100000; ++n) {
        SCOPED_TRACE(n);
        PageDoc back;
        bool attachFailed = false;
        bool headerLoaded = false;
        bool ok = false;
        bool failed;
        // Needed because the attach is judged by the last error alone; one left from the round
        // before would look like a failed attach.
        Error::SetError(0);
        {
            // The page is declared outside this scope, so it is compared and destroyed with
            // allocation working again.
            kavel_test::FailAllocationNumber fail(n);
            if (back.Construct()) {
                // The attach answers nothing; running out of memory shows in the last error.
                back.OnAttach(record.ToAddress());
                attachFailed = Error::GetError() == Error::E_OUT_OF_MEMORY;
                headerLoaded = back.LoadHeader(pagePath.get(), 1080, 24);
                ok = headerLoaded && back.LoadObject();
            }
            failed = fail.Failed();
        }
        if (!ok) {
            ++failures;
            // A page the attach left unattached cannot load (and says so).
            if (attachFailed && Error::GetError() == Error::E_INVALID_STATE) continue;
            ASSERT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
            // Objects that could not all be read are not taken for the page's.
            if (headerLoaded) {
                EXPECT_FALSE(back.IsObjectLoaded());
            }
            continue;
        }
        // A load that got past a failure holds every object all the same.
        ASSERT_EQ(DescribePage(back), expected);
        succeeded = !failed;
    }
    EXPECT_TRUE(succeeded);
    // Guards against a walk that proves nothing, for example if failures were never triggered and
    // the first round succeeded at once.
    EXPECT_GT(failures, 20);
    EXPECT_LE(ObjectInstanceManager::Count(), objectsBefore);  // nothing of the walk is left
}

// Runs the same steps on the file reader and on the reader over memory and compares them after
// each one. No result is written out: the memory reader is the measure, for failures too.
TEST(PageFileReaderTest, ReadsAsTheBytesInMemoryDo) {
    TempDir dir;
    const std::string path = dir / "p.page";
    std::vector<uint8_t> bytes(20000);
    // The added i / 251 keeps the pattern from repeating every 256 bytes. Bytes 0 and 8192 hold 0
    // and 32, so data taken from the wrong stretch of the file is noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    kavel_test::WriteBytes(path, bytes);
    Doc::PageFileReader file;
    ASSERT_TRUE(file.Open(path, "test"));
    Doc::PageFileBytes memory(bytes.data(), bytes.size());
    EXPECT_EQ(file.Size(), bytes.size());

    enum Op { kRead, kSkip, kSeek };
    // The steps depend on each other's position. The first reads end at 14, 8194 and 8204, so the
    // second crosses 8192. The later skip of 30000 starts at 17295 and would pass the end at
    // 20000, and the read of 11 at 19990 is one byte too long.
    const struct {
        Op op;
        uint64_t amount;
    } steps[] = {
        {kRead, 14},    {kRead, 8180},  {kRead, 10},    {kSeek, 8190},  {kRead, 4},
        {kSeek, 3},     {kRead, 9000},  {kSkip, 100},   {kRead, 8192},  {kSkip, 30000},
        {kRead, 1},     {kSeek, 19990}, {kRead, 11},    {kRead, 10},    {kRead, 0},
        {kSeek, 20000}, {kRead, 1},     {kSeek, 20001}, {kSeek, 0},     {kRead, 20000},
        {kSeek, 16383}, {kRead, 2},     {kSeek, 8191},  {kRead, 16386}, {kSkip, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const uint64_t n = steps[i].amount;
        switch (steps[i].op) {
            case kRead: {
                // The spare byte of 0xEE shows a write past the requested length, and it keeps the
                // buffer from being empty when n is 0. The buffers are compared after failed reads
                // as well.
                std::vector<uint8_t> a(n + 1, 0xEE), b(n + 1, 0xEE);
                ASSERT_EQ(file.Read(a.data(), n), memory.Read(b.data(), n));
                EXPECT_EQ(a, b);
                break;
            }
            case kSkip:
                ASSERT_EQ(file.Skip(n), memory.Skip(n));
                break;
            case kSeek:
                ASSERT_EQ(file.SeekTo(n), memory.SeekTo(n));
                break;
        }
        // Checked after failed steps too, so both readers must agree on where a refused read, skip
        // or seek leaves them.
        EXPECT_EQ(file.Position(), memory.Position());
        EXPECT_EQ(file.Remaining(), memory.Remaining());
    }
}

TEST(PageFileReaderTest, MissingFilesFoldersAndShrunkenFilesFail) {
    TempDir dir;
    Doc::PageFileReader missing;
    EXPECT_FALSE(missing.Open(dir / "none.page", "test"));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    uint8_t byte = 0;
    // A reader whose open failed must still answer a read, with a failure.
    EXPECT_FALSE(missing.Read(&byte, 1));

    // On POSIX systems opening a folder for reading can succeed, so the reader has to refuse it on
    // its own account.
    std::filesystem::create_directories(dir / "folder.page");
    Doc::PageFileReader folder;
    EXPECT_FALSE(folder.Open(dir / "folder.page", "test"));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);

    // A file cut short after it was opened: reads past the new end fail instead of inventing
    // bytes, reads before it still work.
    const std::string path = dir / "cut.page";
    kavel_test::WriteBytes(path, std::vector<uint8_t>(30000, 5));
    Doc::PageFileReader cut;
    ASSERT_TRUE(cut.Open(path, "test"));
    // The reader learned a size of 30000 when it opened the file, while 100 bytes are left now.
    std::filesystem::resize_file(path, 100);
    std::vector<uint8_t> out(20000);
    EXPECT_FALSE(cut.Read(out.data(), out.size()));
    // The failed read must not make the reader unusable: after going back, the bytes that still
    // exist can be read.
    ASSERT_TRUE(cut.SeekTo(0));
    ASSERT_TRUE(cut.Read(out.data(), 50));
    EXPECT_EQ(out[49], 5);
    // The seek succeeds because 200 lies within the size known from the open. It is the read that
    // finds nothing there and fails.
    ASSERT_TRUE(cut.SeekTo(200));
    EXPECT_FALSE(cut.Read(out.data(), 10));
}

}  // namespace
