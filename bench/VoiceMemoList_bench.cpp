// Listing the voice memos of a note: the voice memo control (the note's arrays, each memo's
// attachment, its path checked inside the working folder and opened without following links,
// its date and the MPEG-4 box walk for its length) against the plain loop a caller would write
// (each attachment's path, stat for the date, fopen and fread of the same box headers), and,
// for scale, reading each file whole. The note has 100 memos of 10 MB.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NoteDocHelper/NoteDocHelper.h"
#include "SdkText/SdkText.h"
#include "VoiceMemoControl/VoiceMemoControl.h"
#include "VoiceMemoNoteAccess/VoiceMemoNoteAccess.h"
#include "kavel_test/Mp4Boxes.h"
#include "orvi/System.h"

namespace {

// Building the note puts 100 * 10 MiB = 1000 MiB of memos in the temporary folder, so either
// number also sets the disk space needed.
constexpr int kMemos = 100;
constexpr size_t kMemoBytes = 10 * 1024 * 1024;

namespace mp4 = kavel_test::mp4;

// Stops the whole process, so no time is reported for a note or a list that is not as expected.
// abort runs no static destructors, so ~Note is skipped and the scratch folder stays.
void Die(const char* what) {
    std::fprintf(stderr, "VoiceMemoList_bench: %s\n", what);
    std::abort();
}

// Hands the control the document and its pages and ignores its change, update and panel calls. The
// document is borrowed and must outlive this object.
class Access : public ControlCore::VoiceMemoNoteAccess {
public:
    explicit Access(ControlCore::CNoteDocHelper* doc) : m_doc(doc) {}
    ControlCore::CNoteDocHelper* getNoteDocHelper() override { return m_doc; }
    bool isConstructed() override { return true; }
    int getTotalPageCount() override { return m_doc->GetPageCount(); }
    Orvi::PageDoc* getPageDoc(int index) override { return m_doc->GetPage(index); }
    Orvi::PageDoc* getCurrentPageDoc() override { return m_doc->GetPage(0); }
    void setNoteChanged(bool) override {}
    void updateNote(int) override {}
    void closeObjectPanel() override {}

private:
    ControlCore::CNoteDocHelper* m_doc;
};

// A memo file of kMemoBytes: "ftyp", "mdat" holding the audio, "moov" at the end.
void WriteMemo(const std::string& path, uint32_t seconds) {
    const mp4::Bytes head = mp4::FileType();
    // Memo 1 lasts 31 seconds: 31 * 1000 = 31000 units at 1000 a second, which the control must
    // show as "00:31".
    const mp4::Bytes movie = mp4::Movie(1000, uint64_t(seconds) * 1000);
    // The "mdat" box takes what the other two leave, so the file is exactly kMemoBytes long;
    // BM_ReadEachFileWhole dies on a shorter one. The box's length counts its own 8-byte header,
    // hence media - 8 bytes of audio.
    const size_t media = kMemoBytes - head.size() - movie.size();
    mp4::Bytes mediaHeader;
    mp4::PutBe(mediaHeader, media, 4);
    for (const char c : std::string("mdat")) mediaHeader.push_back(uint8_t(c));
    std::vector<uint8_t> audio(media - 8, 0x21);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // fclose is part of the check because buffered bytes may fail to reach the disk only then.
    if (!f || std::fwrite(head.data(), 1, head.size(), f) != head.size() ||
        std::fwrite(mediaHeader.data(), 1, 8, f) != 8 ||
        std::fwrite(audio.data(), 1, audio.size(), f) != audio.size() ||
        std::fwrite(movie.data(), 1, movie.size(), f) != movie.size() || std::fclose(f) != 0)
        Die("memo file");
}

struct Note {
    std::string folder;
    ControlCore::CNoteDocHelper doc;
    std::vector<std::string> keys;

    Note() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the folder's name is taken from the pattern only
        // after the call.
        if (!::mkdtemp(pattern.data())) Die("scratch folder");
        folder = pattern;
        Orvi::System::SetSDKCacheDirectoryPath(folder.c_str());
        std::filesystem::create_directories(folder + "/app");
        if (!doc.construct(folder + "/app", 800, 1200) || !doc.AppendPage()) Die("note");
        std::vector<std::string> names;
        const std::string source = folder + "/source.m4a";
        for (int i = 0; i < kMemos; ++i) {
            const std::string key = "voice_" + std::to_string(i);
            const std::string file = folder + "/" + key + ".m4a";
            WriteMemo(file, uint32_t(30 + i));
            if (!doc.AttachFile(SdkText(key).get(), SdkText(file).get())) Die("attach");
            // From here on the memo is reachable only as an attachment, so the benchmarks read the
            // document's file and not this source.
            std::filesystem::remove(file);
            keys.push_back(key);
            names.push_back("Voice " + std::to_string(i));
        }
        // The two arrays run in parallel: the name at index i belongs to the key at index i.
        if (!doc.SetExtraDataStringArray("VoiceMemo", &keys) ||
            !doc.SetExtraDataStringArray("VoiceMemo_DisplayName", &names))
            Die("arrays");
    }
    ~Note() {
        // The document is closed while its folder still exists. The error_code form keeps a failed
        // removal from throwing out of the destructor.
        doc.Close(true);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Builds the note on the first call and shares it between the benchmarks; each calls this before
// its timed loop, so the building is not measured.
Note& TheNote() {
    static Note note;
    return note;
}

void BM_VoiceMemoControlList(benchmark::State& state) {
    Note& note = TheNote();
    Access access(&note.doc);
    for (auto _ : state) {
        // A new control each round makes every round pay for construction and the whole listing.
        ControlCore::VoiceMemoControl control;
        control.construct(nullptr, &access);
        if (control.getVoiceCount() != kMemos || *control.getVoiceDurationByIndex(1) != "00:31")
            Die("the control's list");
        benchmark::DoNotOptimize(control.getVoiceList());
    }
    state.SetItemsProcessed(state.iterations() * kMemos);
}
BENCHMARK(BM_VoiceMemoControlList)->Unit(benchmark::kMicrosecond);

// False on a short read too: seeking past the end can succeed, and the read then comes up short.
bool ReadAt(std::FILE* f, long offset, uint8_t* out, size_t n) {
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// Big-endian: 00 00 03 E8 gives 3 * 256 + 232 = 1000. The casts come before the shifts so that a
// high first byte does not shift into an int's sign bit.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The same headers with stdio: ftyp, mdat, moov, mvhd's time scale, trak, tkhd's duration.
uint32_t PlainDuration(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    uint8_t h[8];
    long at = 0;
    uint32_t result = 0;
    if (ReadAt(f, at, h, 8)) {
        // A box's length includes its header, so adding it lands on the next box: first "mdat",
        // then "moov".
        at += long(Be32(h));
        if (ReadAt(f, at, h, 8)) {
            at += long(Be32(h));
            uint8_t movie[8], header[32];
            if (ReadAt(f, at, movie, 8) && ReadAt(f, at + 8, header, 32)) {
                // The time scale follows mvhd's 8-byte header and three 4-byte fields (version and
                // flags, two dates): 8 + 12 = 20.
                const uint32_t scale = Be32(header + 20);
                const long track = at + 8 + long(Be32(header));
                uint8_t trackHeader[8 + 8 + 24];
                // The duration sits after the trak and tkhd headers (16 bytes) and five 4-byte
                // fields (20). The result is in milliseconds, multiplied in 64 bits before
                // dividing; a zero scale leaves 0, which the caller takes as failure.
                if (scale && ReadAt(f, track, trackHeader, sizeof trackHeader))
                    result = uint32_t(uint64_t(Be32(trackHeader + 16 + 20)) * 1000 / scale);
            }
        }
    }
    std::fclose(f);
    return result;
}

void BM_PlainLoop(benchmark::State& state) {
    Note& note = TheNote();
    for (auto _ : state) {
        std::vector<std::string> keys, names;
        // Both arrays are fetched each round, though only the keys drive the loop, so the time
        // includes reading the names.
        note.doc.GetExtraDataStringArray("VoiceMemo", &keys);
        note.doc.GetExtraDataStringArray("VoiceMemo_DisplayName", &names);
        size_t listed = 0;
        for (const std::string& key : keys) {
            const std::string path = note.doc.GetAttachedFile(key);
            struct stat st {};
            struct tm local {};
            if (::stat(path.c_str(), &st) != 0 || !::localtime_r(&st.st_mtime, &local)) Die("stat");
            char date[40];
            std::snprintf(date, sizeof date, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1,
                          local.tm_year + 1900);
            benchmark::DoNotOptimize(date);
            if (PlainDuration(path) == 0) Die("plain duration");
            ++listed;
        }
        if (listed != size_t(kMemos)) Die("plain list");
    }
    state.SetItemsProcessed(state.iterations() * kMemos);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

void BM_ReadEachFileWhole(benchmark::State& state) {
    Note& note = TheNote();
    // One buffer, allocated outside the timed loop, serves every file; its size must equal the
    // memo files' size.
    std::vector<char> buffer(kMemoBytes);
    for (auto _ : state) {
        for (const std::string& key : note.keys) {
            std::FILE* f = std::fopen(note.doc.GetAttachedFile(key).c_str(), "rb");
            if (!f || std::fread(buffer.data(), 1, buffer.size(), f) != buffer.size()) Die("read");
            std::fclose(f);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kMemos);
}
BENCHMARK(BM_ReadEachFileWhole)->Unit(benchmark::kMillisecond);

}  // namespace
