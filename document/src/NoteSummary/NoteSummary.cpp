/*
 * Builds a short description of a note straight from its zip archive, without opening the note as
 * a document. ReadNoteSummary guards the outcome, while ReadSummary does the work: end tag, list
 * of archive entries, note header, page id list, then one archive entry per page. Each page passes
 * through its own SummaryPage, where Load has to succeed before Read copies its fields out. The
 * result is all or nothing: a step that fails gives false and an empty summary, and pages already
 * read are dropped.
 */
#include "orvi/NoteSummary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteHeader.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocImpl.h"
#include "PageDoc/PageFile.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/NoteNames.h"
#include "_EndTag/EndTag.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "_PageLock/PageLock.h"
#include "_Zip/ZipLayer.h"
#include "orvi/Bundle.h"
#include "orvi/ByteArrayInputStream.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/Mutex.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/Orientation.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// The largest page file read into memory; a larger one is left to an open.
constexpr uint64_t kMaxPageFileBytes = 64u << 20;
// Note files up to this size are read whole and their archive read in memory.
constexpr uint64_t kMaxFileInMemory = 16u << 20;

// Closes the archive on each return path. Copying is deleted because two owners would close one
// handle twice. ReadSummary declares it after the stream the archive may read from, so the archive
// is closed while that stream still exists.
class ArchiveCloser {
public:
    explicit ArchiveCloser(unzFile archive) : m_archive(archive) {}
    ~ArchiveCloser() {
        if (m_archive) unzClose(m_archive);
    }
    ArchiveCloser(const ArchiveCloser&) = delete;
    ArchiveCloser& operator=(const ArchiveCloser&) = delete;

private:
    unzFile m_archive;
};

// Where each entry of the archive is, by name: one walk of the central directory.
using EntryPlaces = std::unordered_map<std::string, unz64_file_pos>;

// Gives false for an archive that can't be walked to its end or that repeats a name; the map may
// then be partly filled.
bool ListEntries(unzFile archive, EntryPlaces* out) {
    char name[512];
    for (int err = unzGoToFirstFile(archive); err != UNZ_END_OF_LIST_OF_FILE;
         err = unzGoToNextFile(archive)) {
        if (err != UNZ_OK) return false;
        unz_file_info64 info;
        // The buffer gets a closing zero only when the name is shorter than it: a 511-byte name
        // fits, one of 512 bytes is skipped below.
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            return false;
        // A name cut by the buffer names no entry read here.
        if (info.size_filename >= sizeof name) continue;
        unz64_file_pos place;
        if (unzGetFilePos64(archive, &place) != UNZ_OK) return false;
        // A name given twice: which of them an open takes is the open's to say.
        if (!out->emplace(name, place).second) return false;
    }
    return true;
}

// The whole plain (unencrypted) entry of that name, at most limit bytes, its CRC checked.
bool ReadEntry(unzFile archive, const EntryPlaces& places, const std::string& name, uint64_t limit,
               std::vector<uint8_t>* out) {
    const auto found = places.find(name);
    if (found == places.end()) return false;
    unz64_file_pos place = found->second;
    if (unzGoToFilePos64(archive, &place) != UNZ_OK) return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // The size is the archive's own claim, so it is held against the limit before memory is set
    // aside for it.
    if ((info.flag & Doc::kFlagEncrypted) || info.uncompressed_size > limit) return false;
    Doc::ZipEntryReader reader;
    if (reader.Open(archive, nullptr) != 0) return false;
    out->resize(static_cast<size_t>(info.uncompressed_size));
    size_t done = 0;
    while (done < out->size()) {
        // Asks for at most 1 MiB at a time and accepts shorter reads. An entry of 2.5 MiB takes at
        // least three rounds; an empty one skips the loop and goes straight to the end checks.
        // Data that stops before the declared size is a failure.
        const size_t want = std::min<size_t>(out->size() - done, 1u << 20);
        const int got = reader.Read(out->data() + done, static_cast<unsigned>(want));
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    // Nothing past the declared size, and the CRC of the whole.
    uint8_t extra = 0;
    if (reader.Read(&extra, 1) != 0) return false;
    return reader.Close() == 0;
}

// The bytes of a note file small enough to be read whole; false for a larger one, which is read
// where it lies.
bool ReadSmallFile(const char* path, std::vector<uint8_t>* out) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO; the S_ISREG test
    // then turns it away.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // Accepts 1 byte up to and including 16 MiB. An empty file also gives false, which sends the
    // caller on to reading by path.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileInMemory;
    if (ok) out->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < out->size()) {
        // An interrupted read is tried again. A read of 0 here means the file shrank after fstat,
        // so the partial bytes are not used.
        const ssize_t got = ::read(fd, out->data() + done, out->size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            ok = false;
        else
            done += static_cast<size_t>(got);
    }
    ::close(fd);
    return ok;
}

// A null String counts as empty text and succeeds; only a failed conversion gives false.
bool Utf8Of(const String* text, std::string* out) {
    out->clear();
    return !text || ToUtf8(text, *out) == 0;
}

// One page read from its file's bytes into a page of its own, attached to nothing but a bare
// record (no folder, no media table: pictures are not looked up), and let go again.
class SummaryPage {
public:
    SummaryPage() = default;
    // Also cleans up after a Load that stopped halfway. OnClose runs before the page mutex is
    // taken. A bound page is released to PageInstanceManager, so the unique_ptr no longer deletes
    // it; an unbound one is deleted here, under the same mutex.
    ~SummaryPage() {
        if (!m_page) return;
        m_page->OnClose();
        MutexLock lock(GetPageMutex());
        if (m_bound)
            PageInstanceManager::Remove(m_page.release());
        else
            m_page.reset();
    }
    SummaryPage(const SummaryPage&) = delete;
    SummaryPage& operator=(const SummaryPage&) = delete;

    // May be left half done on failure: m_bound then tells the destructor which way to let the
    // page go.
    bool Load(const std::u16string& id, const std::vector<uint8_t>& bytes, MediaFileManager* media,
              const Doc::NoteHeader& header) {
        m_page.reset(new (std::nothrow) PageDoc);
        if (!m_page || !PageDocAccess::ConstructToLoad(*m_page, id)) return false;
        AttachedHandle record;
        record.mediaFileManager = media;
        record.noteWidth = header.width;
        record.noteHeight = header.height;
        record.readOnly = true;
        m_page->OnAttach(record.ToAddress());
        {
            // The inner scope drops the mutex before the page's bytes are parsed.
            MutexLock lock(GetPageMutex());
            m_bound = PageInstanceManager::Bind(m_page.get());
        }
        if (!m_bound) return false;
        String path;
        const std::string name = "summary/" + std::string(id.begin(), id.end()) + ".page";
        if (!path.Construct(name.c_str())) return false;
        PageDocImpl* body = PageDocAccess::Body(m_page.get());
        Doc::PageFileBytes header1(bytes.data(), bytes.size());
        if (!Doc::LoadHeaderFromSource(body, &path, header1, header.width, header.formatVersion))
            return false;
        // A second source over the same bytes, so reading the layers doesn't depend on where the
        // header read left the first one.
        Doc::PageFileBytes layers(bytes.data(), bytes.size());
        if (!Doc::ReadPageLayers(body, layers)) return false;
        // Set only after both reads, so the page ends up marked as loaded and unmodified whatever
        // the reads did to these flags.
        body->objectLoaded = true;
        body->changed = false;
        body->layerChanged = false;
        return true;
    }

    // Needs a successful Load, as m_page is used unchecked. The two lists run in parallel: keys[i]
    // is the String form of keyNames[i]. On failure, out may be partly filled.
    bool Read(const std::vector<String>& keys, const std::vector<std::string>& keyNames,
              NoteSummaryPage* out) {
        PageDoc& page = *m_page;
        if (!Utf8Of(page.GetId(), &out->id)) return false;
        out->lastEditedTime = page.GetLastEditedTime();
        out->hasGeoTag = page.GetGeoTagState() == PageDoc::GEO_TAG_STATE_SET;
        if (out->hasGeoTag) {
            out->latitude = page.GetGeoTagLatitude();
            out->longitude = page.GetGeoTagLongitude();
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            // A key the page lacks is left out, not stored as an empty string, so strings may be
            // shorter than keys but keeps their order.
            if (!page.HasExtraDataString(&keys[i])) continue;
            std::string value;
            if (!Utf8Of(page.GetExtraDataString(&keys[i]), &value)) return false;
            out->strings.emplace_back(keyNames[i], std::move(value));
        }
        const int count = page.GetTagCount();
        if (count > 0) {
            // GetTag fills an array supplied by the caller, so each String is constructed first.
            std::vector<String> tags(static_cast<size_t>(count));
            for (String& tag : tags)
                if (!tag.Construct()) return false;
            if (!page.GetTag(tags.data(), count)) return false;
            for (const String& tag : tags) {
                std::string text;
                if (!Utf8Of(&tag, &text)) return false;
                out->tags.push_back(std::move(text));
            }
        }
        const ObjectList* boxes = page.GetObjectList(PageDoc::FIND_TYPE_TEXT_BOX);
        if (!boxes) return false;
        for (int i = 0, n = boxes->GetCount(); i < n; ++i) {
            const ObjectBase* object = boxes->Get(i);
            // The type is tested again because the static_cast below relies on it. A text box
            // without text still adds an empty string.
            if (!object || object->GetType() != ObjectBase::TYPE_TEXT_BOX) continue;
            std::string text;
            if (!Utf8Of(static_cast<const ObjectTextBox*>(object)->GetText(), &text)) return false;
            out->texts.push_back(std::move(text));
        }
        return true;
    }

private:
    std::unique_ptr<PageDoc> m_page;
    bool m_bound = false;
};

bool ReadSummary(const char* path, const std::vector<std::string>& pageStringKeys,
                 const std::vector<std::string>& noteStringArrayKeys, NoteSummary* out) {
    EndTag tag;
    std::vector<uint8_t> bytes;
    ByteArrayInputStream memory;
    unzFile archive = nullptr;
    // False here is no failure yet: a 10 MiB note is read from memory, a 20 MiB one by path, and a
    // file that couldn't be read gets its second try there.
    if (ReadSmallFile(path, &bytes)) {
        if (bytes.size() > size_t(std::numeric_limits<int>::max()) ||
            !memory.Construct(bytes.data(), static_cast<int>(bytes.size())) || !tag.Parse1(&memory))
            return false;
        archive = Doc::UnzOpenStream(&memory);
    } else {
        String file;
        if (!file.Construct(path) || !tag.Parse2(&file)) return false;
        archive = Doc::UnzOpenFile(path);
    }
    if (!archive) return false;
    ArchiveCloser closer(archive);
    EntryPlaces places;
    if (!ListEntries(archive, &places)) return false;

    if (!ReadEntry(archive, places, Doc::kNoteHeaderFile, Doc::kMaxNoteHeaderBytes, &bytes))
        return false;
    Doc::NoteHeader header;
    if (!Doc::ReadNoteHeader(bytes.data(), bytes.size(), false, &header)) return false;
    // The finite test is needed beside the comparison, since NaN <= 0 is false and would pass.
    if (header.formatVersion < Doc::kFirstVersionWithPageIdFile || header.rotation != 0 ||
        !std::isfinite(header.height) || header.height <= 0)
        return false;
    std::vector<std::u16string> ids;
    if (!ReadEntry(archive, places, Doc::kPageIdFile, Doc::kMaxPageIdListBytes, &bytes) ||
        !Doc::ReadPageIdList(bytes.data(), bytes.size(), &ids))
        return false;
    std::set<std::u16string> seen;
    // The ids become entry names and are narrowed to char below, which loses nothing for UUID
    // text. One odd or repeated id rejects the whole note.
    for (const std::u16string& id : ids)
        if (!Doc::IsUuidText(id) || !seen.insert(id).second) return false;

    out->orientation =
        (tag.flags & EndTag::FLAG_LANDSCAPE) ? ORIENTATION_LANDSCAPE : ORIENTATION_PORTRAIT;
    if (header.appName) {
        if (ToUtf8(*header.appName, out->appName) != 0) return false;
    }
    if (!tag.coverImage.IsEmpty() && Doc::IsCoverEntryName(&tag.coverImage)) {
        std::string cover;
        if (!Utf8Of(&tag.coverImage, &cover)) return false;
        // A cover named by the tag but absent from the archive is no failure; coverImage just
        // stays empty.
        if (places.count(cover)) out->coverImage = cover;
    }
    // With no keys asked for, the extra data isn't parsed, so damage in it can't fail the summary.
    if (!noteStringArrayKeys.empty()) {
        Bundle extra;
        if (!extra.Construct()) return false;
        if (!header.extraData.empty() &&
            !extra.ApplyBinary(header.extraData.data(), header.extraData.size()))
            return false;
        for (const std::string& key : noteStringArrayKeys) {
            String text;
            if (!text.Construct(key.c_str())) return false;
            // Reports only which of the keys are present, not what their arrays hold.
            if (extra.HasExtraDataStringArray(&text)) out->stringArrays.push_back(key);
        }
    }

    // Converted once and used for each page.
    std::vector<String> keys(pageStringKeys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        if (!keys[i].Construct(pageStringKeys[i].c_str())) return false;
    // Declared outside the loop so that it outlives each SummaryPage, whose attached record points
    // to it.
    MediaFileManager media;
    String nowhere;
    if (!nowhere.Construct("") || !media.Construct(&nowhere)) return false;
    out->pages.reserve(ids.size());
    for (const std::u16string& id : ids) {
        const std::string name = std::string(id.begin(), id.end()) + ".page";
        // An id in the list without a readable entry fails the whole summary.
        if (!ReadEntry(archive, places, name, kMaxPageFileBytes, &bytes)) return false;
        SummaryPage page;
        // The new element is added only once Load has succeeded, and Read fills it in place, so
        // pages follow the order of the id list.
        if (!page.Load(id, bytes, &media, header) ||
            !page.Read(keys, pageStringKeys, &out->pages.emplace_back()))
            return false;
    }
    return true;
}

}  // namespace

// The handler covers the whole body, so running out of memory anywhere below ends as false with an
// empty summary. A null out returns before anything can throw, which lets the handler write
// through it. Other exceptions pass to the caller.
bool ReadNoteSummary(const char* path, const std::vector<std::string>& pageStringKeys,
                     const std::vector<std::string>& noteStringArrayKeys, NoteSummary* out) try {
    if (!path || !out) return false;
    *out = NoteSummary();
    LastErrorKeeper keep;
    if (ReadSummary(path, pageStringKeys, noteStringArrayKeys, out)) return true;
    *out = NoteSummary();
    return false;
} catch (const std::bad_alloc&) {
    *out = NoteSummary();
    return false;
}

}  // namespace Orvi
