#include "NoteDoc/DeferredPages.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageFile.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Zip/ZipLayer.h"
#include "orvi/Error.h"
#include "orvi/PageDoc.h"

namespace Orvi::Doc {

namespace {

// Page files up to this size have their header read from the archive in memory; a larger one is
// put into the folder first.
constexpr uint64_t kMaxInMemoryPage = 4u << 20;
constexpr size_t kInflateStep = 4096;

// A page file's bytes as they inflate from its archive entry: bytes are inflated when a read
// first reaches them and kept, so the reader may seek back. The size is the one the entry
// declares; data that ends before it fails the read that needs the missing bytes.
class EntrySource final : public PageFileSource {
public:
    EntrySource(ZipEntryReader& entry, uint64_t size) : m_entry(entry), m_size(size) {}

    bool Read(void* out, size_t size) override {
        if (size > Remaining() || !Inflate(m_pos + size)) return false;
        if (size > 0) std::memcpy(out, m_bytes.data() + m_pos, size);
        m_pos += size;
        return true;
    }
    bool Skip(uint64_t size) override {
        if (size > Remaining()) return false;
        m_pos += size;
        return true;
    }
    uint64_t Remaining() const override { return m_size - m_pos; }
    long Position() const override { return static_cast<long>(m_pos); }
    bool SeekTo(uint64_t offset) override {
        if (offset > m_size) return false;
        m_pos = offset;
        return true;
    }
    uint64_t Size() const override { return m_size; }

    // Whether reading ran into the end of the entry's data, or into bytes that do not inflate,
    // before its declared size.
    bool Failed() const { return m_ended && m_bytes.size() < m_size; }
    // Whether every byte the entry declares is inflated.
    bool Whole() const { return m_bytes.size() == m_size; }

private:
    // Inflates until the first end bytes are there.
    bool Inflate(uint64_t end) {
        while (m_bytes.size() < end) {
            if (m_ended) return false;
            const size_t have = m_bytes.size();
            const size_t want = static_cast<size_t>(
                std::min<uint64_t>(std::max<uint64_t>(end - have, kInflateStep), m_size - have));
            m_bytes.resize(have + want);
            const int n = m_entry.Read(m_bytes.data() + have, static_cast<unsigned>(want));
            m_bytes.resize(have + static_cast<size_t>(n > 0 ? n : 0));
            if (n <= 0) m_ended = true;
        }
        return true;
    }

    ZipEntryReader& m_entry;
    uint64_t m_size;
    uint64_t m_pos = 0;
    std::vector<uint8_t> m_bytes;
    bool m_ended = false;
};

std::string NameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

IInputStream* NoteArchiveReader::Open(const String* path) {
    if (!file.Construct(path)) return nullptr;
    fileOpen = true;
    buffered.reset(new (std::nothrow) BufferedInputStream(&file));
    if (buffered && buffered->IsReady()) return buffered.get();
    return &file;
}

void WipeText(std::string& text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

DeferredPages::DeferredPages(std::unique_ptr<NoteArchiveReader> reader,
                             std::vector<std::string> names, std::string archivePath,
                             const ArchiveStamp& stamp, bool stamped, const char* password,
                             std::vector<std::string> damaged)
    : m_reader(std::move(reader)),
      m_names(names.begin(), names.end()),
      m_damaged(damaged.begin(), damaged.end()),
      m_archivePath(std::move(archivePath)),
      m_stamp(stamp),
      m_stamped(stamped),
      m_locked(password != nullptr),
      m_password(password ? password : "") {
    // Damaged entries alone need no password: they are only copied as stored.
    if (m_names.empty()) Release();
}

DeferredPages::~DeferredPages() {
    WipeText(m_password);
}

void DeferredPages::Release() {
    // Damaged entries are copied from the archive by every save, and an open reads their
    // headers from it: the archive, and a locked one's password, stay for them.
    if (!m_damaged.empty()) return;
    m_reader.reset();
    WipeText(m_password);
    m_locked = false;
}

bool DeferredPages::Has(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names.count(name) != 0 || m_damaged.count(name) != 0;
}

bool DeferredPages::Empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names.empty() && m_damaged.empty();
}

std::vector<std::string> DeferredPages::Damaged() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<std::string>(m_damaged.begin(), m_damaged.end());
}

int DeferredPages::ArchiveDescriptor() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reader && m_reader->fileOpen ? m_reader->file.GetFileDescriptor() : -1;
}

std::vector<std::string> DeferredPages::Names() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<std::string>(m_names.begin(), m_names.end());
}

void DeferredPages::Forget(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names.erase(name);
    m_damaged.erase(name);
    if (m_names.empty()) Release();
}

void DeferredPages::ArchiveReplaced(const std::string& path, const ArchiveStamp& stamp,
                                    const std::set<std::string>& carried) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool all = std::all_of(m_names.begin(), m_names.end(),
                                 [&](const std::string& name) { return carried.count(name) != 0; });
    // The entries still read from the old archive's file are the new one's, byte for byte.
    m_stamped = all;
    if (!all) return;
    try {
        m_archivePath = path;
    } catch (const std::bad_alloc&) {
        m_stamped = false;
        return;
    }
    m_stamp = stamp;
}

bool DeferredPages::FillLocked(NoteDocImpl& note, const std::string& name) {
    if (m_names.count(name) == 0) return true;
    std::string dir;
    if (!note.GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    String folder;
    if (!folder.Construct(dir.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    std::vector<std::string> written;
    bool damaged = false;
    if (!m_reader->unzip.ExtractEntry(&folder, name, Password(), &written, &damaged)) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG(damaged ? "a damaged page file is left in the archive [%s]"
                             : "a page file could not be taken from the archive [%s]",
                     LogPath(name.c_str()));
        if (!damaged) return false;
        m_damaged.insert(name);
        written.clear();
    }
    m_names.erase(name);
    // The first save copies the entry from the archive instead of packing the file again.
    if (m_stamped && !written.empty())
        RecordExtractedArchive(note, dir, m_archivePath, m_stamp, written);
    if (m_names.empty()) Release();
    return true;
}

bool DeferredPages::Fill(NoteDocImpl& note, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FillLocked(note, name);
}

bool DeferredPages::FillAll(NoteDocImpl& note) {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_names.empty()) {
        const std::string name = *m_names.begin();
        if (!FillLocked(note, name)) return false;
    }
    return true;
}

bool DeferredPages::LoadHeader(NoteDocImpl& note, PageDoc* page, const std::string& name,
                               const String* path) {
    std::unique_lock<std::mutex> lock(m_mutex);
    PageDocImpl* body = page ? PageDocAccess::Body(page) : nullptr;
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // A page file whose entry an open found damaged in the archive has its header read from there
    // too, as one left there.
    if (m_names.count(name) != 0 || m_damaged.count(name) != 0) {
        ZipEntryReader entry;
        uint64_t size = 0;
        if (!m_reader->unzip.OpenEntry(name, Password(), &entry, &size)) return false;
        if (size <= kMaxInMemoryPage) {
            EntrySource source(entry, size);
            bool loaded =
                LoadHeaderFromSource(body, path, source, note.loadWidth, note.formatVersion);
            // What the header read inflated is checked: damage there, or in an entry it read
            // whole (it then ends and matches its CRC, or not), costs the page at the open, as it
            // does when the entry is taken out whole. Damage beyond what it read shows when the
            // page's objects are loaded, at every open alike.
            uint8_t past = 0;
            const bool damaged = source.Failed() || (source.Whole() && entry.Read(&past, 1) != 0);
            const int closed = entry.Close();
            if (loaded && (damaged || (source.Whole() && closed != 0))) {
                ORVI_DOC_LOG("a damaged page file is left in the archive [%s]",
                             LogPath(name.c_str()));
                if (m_names.erase(name) != 0) m_damaged.insert(name);
                if (m_names.empty()) Release();
                loaded = false;
            }
            return loaded;
        }
        entry.Close();
        if (!FillLocked(note, name)) return false;
    }
    lock.unlock();
    return page->LoadHeader(path, note.loadWidth, note.formatVersion, false, note.hasRecoveredData);
}

bool FillDeferredPageFile(NoteDocImpl* note, const std::string& path) {
    if (!note || !note->deferredPages) return true;
    std::string dir;
    if (!note->GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // Only a file directly in the note's folder can have been left in the archive.
    if (path.compare(0, dir.size() + 1, dir + "/") != 0 ||
        path.find('/', dir.size() + 1) != std::string::npos)
        return true;
    return note->deferredPages->Fill(*note, NameOfPath(path));
}

bool FillDeferredPages(NoteDocImpl& note) {
    // The record stays (empty) for the note's life: a page load on another thread may ask it.
    return !note.deferredPages || note.deferredPages->FillAll(note);
}

}  // namespace Orvi::Doc
