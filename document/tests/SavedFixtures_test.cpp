// What the library writes for the fixture notes of the tree stays byte for byte what it wrote
// when the expected files in tests/data/saved/ were made: every page file of the PageFile corpus
// read and written again, every layer block of the LayerBlock corpus written as a page file, every
// object record of the ObjectRecord corpus read and written again, and every memo of the KOLVMemo
// corpus converted into a note and saved (the archive's entry list and each entry's content; the
// ids the conversion draws, the times it stamps and the zip entries' time stamps differ from run
// to run, so ids are replaced by their order of appearance and times near the run's own clock are
// masked before the comparison).
//
// KAVEL_WRITE_SAVED_FIXTURES=1 writes the expected files instead of comparing with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PageBodies.h"
#include "PageDoc/LayerBlock.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageDocImpl.h"
#include "PageDoc/PageFile.h"
#include "_KOLVConverter/KOLVConverter.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "kavel_test/Files.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::Q;
using kavel_test::ReadBytes;
using kavel_test::ShellOutput;
using kavel_test::Str;
using kavel_test::TempDir;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus =
    fs::path(KAVEL_TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus";
const fs::path kExpected = fs::path(KAVEL_TEST_DATA_DIR) / "saved";
const char* const kPageId = "00000000-0000-4000-8000-000000000001";
// The edit time written into the pages made here (a fresh page stamps the clock).
const int64_t kEditedTime = 1700000000000000;

bool Writing() {
    const char* w = std::getenv("KAVEL_WRITE_SAVED_FIXTURES");
    return w && std::strcmp(w, "1") == 0;
}

std::vector<fs::path> CorpusFiles(const char* name) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kCorpus / name)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Compares what was written for a fixture with its expected file (or writes that file). A
// fixture the library refuses is recorded as refused, with its error code.
void Check(const std::string& corpus, const fs::path& fixture,
           const std::vector<uint8_t>& written) {
    const fs::path expected = kExpected / corpus / (fixture.filename().string() + ".out");
    if (Writing()) {
        fs::create_directories(expected.parent_path());
        kavel_test::WriteBytes(expected.string(), written);
        return;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_TRUE(ReadBytes(expected.string()) == written) << corpus << "/" << fixture.filename();
}

std::vector<uint8_t> Refused() {
    const std::string text = "refused " + std::to_string(Error::GetError());
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A note folder with a media store, and page bodies attached to it as the note attaches them.
struct SavedFixturesTest : ::testing::Test {
    TempDir dir;
    std::string note = dir / "note";
    std::string path = note + "/" + kPageId + ".page";
    MediaFileManager store;

    void SetUp() override {
        fs::create_directories(note + "/media");
        ASSERT_TRUE(store.Construct(Str(note).get()));
    }
    std::unique_ptr<PageDocImpl> NewBody() { return page_test::NewPageBody(note, store, kPageId); }
    std::vector<uint8_t> WritePage(PageDocImpl& body) {
        if (!Doc::WritePageFile(&body, Doc::PageSummary{}, path)) return Refused();
        return ReadBytes(path);
    }
};

TEST_F(SavedFixturesTest, PageFilesReadAndWrittenAgainKeepTheirBytes) {
    for (const fs::path& fixture : CorpusFiles("PageFile")) {
        const std::vector<uint8_t> bytes = ReadBytes(fixture.string());
        auto body = NewBody();
        Doc::PageFileBytes in(bytes.data(), bytes.size());
        std::vector<uint8_t> written;
        if (!Doc::ReadPageHeader(body.get(), in, 1080, 24, nullptr) ||
            !Doc::ReadPageLayers(body.get(), in)) {
            written = Refused();
        } else {
            body->uuid->Set(kPageId);
            written = WritePage(*body);
        }
        Check("PageFile", fixture, written);
    }
}

TEST_F(SavedFixturesTest, LayerBlocksWrittenInAPageKeepTheirBytes) {
    for (const fs::path& fixture : CorpusFiles("LayerBlock")) {
        const std::vector<uint8_t> bytes = ReadBytes(fixture.string());
        ASSERT_FALSE(bytes.empty());
        auto body = NewBody();
        auto* layer = new LayerDoc();
        ASSERT_TRUE(layer->Construct(0));
        ASSERT_TRUE(body->AppendLayer(layer));
        body->currentLayer = layer;
        body->currentLayerId = 0;
        body->lastEditedTime = kEditedTime;
        LayerBlockBytes in(bytes.data() + 1, bytes.size() - 1);
        const unsigned version = (bytes[0] & 1) ? 6 : 24;
        std::vector<uint8_t> written;
        if (!Doc::ReadLayerBlock(layer->GetImpl(), in, version, 1.0f, 0, 1080, 1920))
            written = Refused();
        else
            written = WritePage(*body);
        Check("LayerBlock", fixture, written);
    }
}

// The object records as the ObjectRecord fuzz target reads them: the first byte gives the
// format version, the second the turn and the kind; each is written again whole (type, size
// field and body where the kind writes them).
std::vector<uint8_t> RecordOf(const ObjectBase& object) {
    const int size = object.GetBinarySize();
    if (size <= 0) return Refused();
    std::vector<uint8_t> out(static_cast<size_t>(size));
    const int version = object.GetBinary(out.data());
    out.push_back(static_cast<uint8_t>(version));
    return out;
}

TEST_F(SavedFixturesTest, ObjectRecordsReadAndWrittenAgainKeepTheirBytes) {
    static const int kTurns[] = {0, 90, 180, 270, -90, -180, -270, 45};
    for (const fs::path& fixture : CorpusFiles("ObjectRecord")) {
        const std::vector<uint8_t> bytes = ReadBytes(fixture.string());
        ASSERT_GE(bytes.size(), 6u);
        const int turn = kTurns[bytes[1] % 8];
        const uint8_t* data = bytes.data() + 2;
        const int size = static_cast<int>(bytes.size() - 2);
        std::unique_ptr<ObjectBase> object;
        unsigned version = bytes[0] % 26;
        if (bytes[1] & 0x08) {
            auto* stroke = new ObjectStroke();
            object.reset(stroke);
            ASSERT_TRUE(stroke->Construct());
        } else if (bytes[1] & 0x10) {
            auto* box = new ObjectTextBox();
            object.reset(box);
            ASSERT_TRUE(box->Construct());
        } else if (bytes[1] & 0x60) {
            object.reset(ObjectFactory((bytes[1] & 0x20) ? ObjectBase::TYPE_IMAGE
                                                         : ObjectBase::TYPE_CONTAINER));
            version = bytes[0] % 20;
        } else {
            continue;  // the common block alone is no object of its own
        }
        ASSERT_NE(object, nullptr) << fixture;
        std::vector<uint8_t> written;
        if (!object->ApplyBinary(data, version, size, 1.0f, turn, 800, 600))
            written = Refused();
        else
            written = RecordOf(*object);
        Check("ObjectRecord", fixture, written);
    }
}

// Memos converted into notes and saved: the archive's entry list and entries (names, sizes and
// contents), normalised.
class SavedMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = System::GetSDKCacheDirectoryPath();
        width_ = System::GetScreenWidth();
        height_ = System::GetScreenHeight();
        fs::create_directories(cache);
        fs::create_directories(app);
        ASSERT_TRUE(System::SetSDKCacheDirectoryPath(cache.c_str()));
        System::SetScreenSize(1080, 1920);
    }
    void TearDown() override {
        System::SetSDKCacheDirectoryPath(before_.c_str());
        System::SetScreenSize(width_, height_);
    }

    TempDir dir;
    const std::string cache = dir / "cache";
    const std::string app = dir / "app";

private:
    std::string before_;
    int width_ = 0, height_ = 0;
};

// Whether the bytes at data[at] spell a UUID text ("8-4-4-4-12" hex digits) with units of
// stride bytes (1: UTF-8, 2: UTF-16LE).
bool IsUuidAt(const std::vector<uint8_t>& data, size_t at, size_t stride) {
    static const char kShape[] = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    const size_t length = sizeof kShape - 1;
    if (at + length * stride > data.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = data[at + i * stride];
        if (stride == 2 && data[at + i * stride + 1] != 0) return false;
        if (kShape[i] == '-' ? c != '-' : !std::isxdigit(c)) return false;
    }
    return true;
}

// Replaces each UUID text by "uuid-<n>" of the same length, n counting distinct ids in order of
// appearance, and masks every little-endian time within two days of now (an i64 of microseconds
// or milliseconds, a 32-bit count of seconds).
void Normalise(std::vector<uint8_t>& data) {
    std::map<std::string, int> ids;
    for (size_t stride : {size_t{1}, size_t{2}}) {
        for (size_t at = 0; at < data.size(); ++at) {
            if (!IsUuidAt(data, at, stride)) continue;
            std::string id;
            for (size_t i = 0; i < 36; ++i) id += static_cast<char>(data[at + i * stride]);
            const int n = ids.emplace(id, static_cast<int>(ids.size())).first->second;
            char stand_in[40];
            std::snprintf(stand_in, sizeof stand_in, "uuid-%031d", n);
            for (size_t i = 0; i < 36; ++i)
                data[at + i * stride] = static_cast<uint8_t>(stand_in[i]);
            at += 36 * stride - 1;
        }
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    const int64_t ms = us / 1000, sec = us / 1000000;
    const int64_t day = 86400;
    for (size_t at = 0; at + 8 <= data.size(); ++at) {
        int64_t v;
        std::memcpy(&v, &data[at], 8);
        // Compared by bounds, so that no field value can overflow a difference.
        const auto near = [&](int64_t t, int64_t range) { return v > t - range && v < t + range; };
        if (near(us, 2 * day * 1000000) || near(ms, 2 * day * 1000)) {
            std::fill(data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + 8), 'T');
            at += 7;
        }
    }
    for (size_t at = 0; at + 4 <= data.size(); ++at) {
        uint32_t v;
        std::memcpy(&v, &data[at], 4);
        if (std::llabs(static_cast<int64_t>(v) - sec) < 2 * day) {
            std::fill(data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + 4), 't');
            at += 3;
        }
    }
}

// The page record clock follows the real time between the conversion's steps: its field in the
// page file's flexible area (after the drawn rect when there is one) is masked.
void MaskRecordClock(std::vector<uint8_t>& page) {
    if (page.size() < Doc::kPageHeaderSize) return;
    uint32_t flexibleAt = 0;
    std::memcpy(&flexibleAt, &page[4], 4);
    const uint32_t fields = page[11] | page[12] << 8 | page[13] << 16;
    size_t at = flexibleAt;
    if (fields & Doc::PAGE_FIELD_DRAWN_RECT) at += 16;
    if ((fields & Doc::PAGE_FIELD_RECORD_CLOCK) && at + 4 <= page.size())
        std::fill(page.begin() + static_cast<std::ptrdiff_t>(at),
                  page.begin() + static_cast<std::ptrdiff_t>(at + 4), 'C');
}

// The conversion stamps objects with the page clock, which follows the real time between them;
// the stamps are given in order instead.
void StampAll(ObjectBase* object, int32_t& stamp) {
    if (!object) return;
    object->SetCreateTimeStamp(stamp++);
    if (object->GetType() != ObjectBase::TYPE_CONTAINER) return;
    auto* container = static_cast<ObjectContainer*>(object);
    for (int i = 0; i < container->GetObjectCount(true); ++i)
        StampAll(container->GetObject(i), stamp);
}

TEST_F(SavedMemoTest, ConvertedMemosSaveTheSameEntries) {
    for (const fs::path& fixture : CorpusFiles("KOLVMemo")) {
        const std::string out = dir / (fixture.filename().string() + ".kvx");
        {
            NoteDoc note;
            KOLVConverter converter;
            if (!converter.LoadKOLVToKVX(&note, Str(fixture.string()).get(), Str(app).get(),
                                         1080)) {
                Check("KOLVMemo", fixture, Refused());
                continue;
            }
            int32_t stamp = 1;
            for (int p = 0; p < note.GetPageCount(); ++p) {
                PageDoc* page = note.GetPage(p);
                page->LoadObject();
                for (int i = 0; i < page->GetObjectCount(true); ++i)
                    StampAll(page->GetObject(i), stamp);
            }
            ASSERT_TRUE(note.Save(Str(out).get())) << fixture;
            note.Close(true);
        }
        const fs::path unpacked = dir / (fixture.filename().string() + ".d");
        fs::create_directories(unpacked);
        ASSERT_EQ(kavel_test::Shell("unzip -qq " + Q(out) + " -d " + Q(unpacked.string())), 0);
        // The archive's structure: its entry names in their order.
        std::string listing = ShellOutput("unzip -Z1 " + Q(out));
        std::vector<uint8_t> all(listing.begin(), listing.end());
        all.push_back('\n');
        // The entries in the archive's order (folders have no content of their own).
        std::vector<fs::path> entries;
        size_t from = 0;
        for (size_t end; (end = listing.find('\n', from)) != std::string::npos; from = end + 1) {
            const fs::path entry = unpacked / listing.substr(from, end - from);
            if (fs::is_regular_file(entry)) entries.push_back(entry);
        }
        for (const fs::path& entry : entries) {
            const std::string name = fs::relative(entry, unpacked).string() + "\n";
            all.insert(all.end(), name.begin(), name.end());
            std::vector<uint8_t> content = ReadBytes(entry.string());
            if (entry.extension() == ".page") MaskRecordClock(content);
            const std::string size = std::to_string(content.size()) + "\n";
            all.insert(all.end(), size.begin(), size.end());
            all.insert(all.end(), content.begin(), content.end());
        }
        Normalise(all);
        Check("KOLVMemo", fixture, all);
    }
}

}  // namespace
