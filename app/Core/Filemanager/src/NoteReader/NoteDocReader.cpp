#include "NoteReader/NoteDocReader.h"

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "LibraryContext/LibraryContext.h"
#include "SdkText/SdkText.h"
#include "orvi/Fail.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/NoteSummary.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

constexpr Orvi::FailSite kFail{"[CORE] ", 1};
constexpr const char* kVoiceMemoKey = "VoiceMemo";
constexpr const char* kPageIndexColorKey = "PAGE_INDEX_COLOR";
constexpr const char* kNoteCacheFolder = "OrviSDK30";

std::string LastComponentOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the path lies strictly inside the folder, by whole components and without "..".
bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/') return false;
    for (const auto& part : std::filesystem::path(path.substr(folder.size() + 1)))
        if (part == ".." || part == ".") return false;
    return true;
}

// Removes a folder that the document library made under the cache root and left behind.
void RemoveCacheLeftover(const std::string& folder, const std::string& cacheRoot) {
    if (!IsInside(folder, cacheRoot)) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// One read of a path at a time: reads of the same note share its read-only cache folder, and
// one read's close would remove the folder under the other.
class PathGate {
public:
    explicit PathGate(const std::string& path) : m_path(path) {
        std::unique_lock<std::mutex> lock(Mutex());
        Released().wait(lock, [&] { return Busy().count(m_path) == 0; });
        Busy().insert(m_path);
    }
    ~PathGate() {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Busy().erase(m_path);
        }
        Released().notify_all();
    }
    PathGate(const PathGate&) = delete;
    PathGate& operator=(const PathGate&) = delete;

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::condition_variable& Released() {
        static std::condition_variable released;
        return released;
    }
    static std::set<std::string>& Busy() {
        static std::set<std::string> busy;
        return busy;
    }
    std::string m_path;
};

// The page's tags in page order.
bool ReadTags(const Orvi::PageDoc& page, std::vector<std::string>& tags) {
    const int count = page.GetTagCount();
    if (count <= 0) return true;
    std::vector<Orvi::String> texts(static_cast<size_t>(count));
    for (Orvi::String& text : texts)
        if (!text.Construct()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!page.GetTag(texts.data(), count)) return false;
    tags.reserve(static_cast<size_t>(count));
    for (const Orvi::String& text : texts) tags.push_back(utf8Of(&text));
    return true;
}

// The texts of the page's text boxes; the page's objects are unloaded again afterwards, so a
// long note never holds more than one page of objects.
bool ReadTexts(Orvi::PageDoc& page, std::vector<std::string>& texts) {
    const bool wasLoaded = page.IsObjectLoaded();
    const Orvi::ObjectList* boxes = page.GetObjectList(Orvi::PageDoc::FIND_TYPE_TEXT_BOX);
    if (!boxes) return false;
    const int count = boxes->GetCount();
    for (int i = 0; i < count; ++i) {
        const Orvi::ObjectBase* object = boxes->Get(i);
        if (!object || object->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) continue;
        const auto* box = static_cast<const Orvi::ObjectTextBox*>(object);
        texts.push_back(utf8Of(box->GetText()));
    }
    if (!wasLoaded) {
        Orvi::LastErrorKeeper keep;
        page.UnloadObject();
    }
    return true;
}

bool ReadPage(Orvi::PageDoc& page, NotePageContent& out) {
    out.pageId = utf8Of(page.GetId());
    out.lastEditedTime = page.GetLastEditedTime();
    out.hasGeoTag = page.GetGeoTagState() == Orvi::PageDoc::GEO_TAG_STATE_SET;
    if (out.hasGeoTag) {
        out.latitude = page.GetGeoTagLatitude();
        out.longitude = page.GetGeoTagLongitude();
    }
    const SdkText colorKey(kPageIndexColorKey);
    if (page.HasExtraDataString(colorKey.get()))
        out.pageIndexColor = utf8Of(page.GetExtraDataString(colorKey.get()));
    return ReadTags(page, out.tags) && ReadTexts(page, out.texts);
}

// The summary a locked note gives without its password: favourite, application name and
// orientation from the end tag, and the cover picture's name, taken out of the archive into a
// scratch folder that goes again.
bool ReadSummary(const SdkText& file, const std::string& cacheRoot, NoteContent& content) {
    Orvi::String appName;
    if (!appName.Construct() || !Orvi::NoteFile::GetAppName(file.get(), &appName)) return false;
    content.appName = utf8Of(&appName);
    content.isFavorite = Orvi::NoteFile::IsFavorite(file.get());
    content.orientation = Orvi::NoteFile::GetOrientation(file.get());
    Orvi::String picture;
    if (!picture.Construct()) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (Orvi::NoteFile::GetCoverImage(SdkText(cacheRoot).get(), file.get(), &picture)) {
        const std::string picturePath = utf8Of(&picture);
        if (!picturePath.empty()) {
            content.coverImage = LastComponentOf(picturePath);
            Orvi::LastErrorKeeper keep;
            RemoveCacheLeftover(std::filesystem::path(picturePath).parent_path().string(),
                                cacheRoot);
        }
    }
    return true;
}

// Opens the note read-only and hands it to use; the cache folder goes with the close.
bool UseDocument(const SdkText& file, const std::string* password, const std::string& cacheRoot,
                 const std::function<bool(Orvi::NoteDoc&)>& use) {
    Orvi::NoteDoc note;
    std::unique_ptr<SdkText> secret;
    if (password) secret = std::make_unique<SdkText>(*password);
    // The stored page width (rotation 0).
    if (!note.Construct(SdkText(cacheRoot).get(), file.get(), secret ? secret->get() : nullptr,
                        0.0f, Orvi::NoteDoc::MODE_READ_ONLY))
        return false;
    std::string folder;
    {
        Orvi::String internal;
        // Its path only: asking for the folder itself would take every page out of the archive.
        if (internal.Construct() && note.GetCacheDirectoryPath(&internal))
            folder = utf8Of(&internal);
    }
    const bool ok = use(note);
    Orvi::LastErrorKeeper keep;
    // A close that fails leaves the folder to the handle, which goes without touching it.
    note.Close(true);
    RemoveCacheLeftover(folder, cacheRoot + "/" + kNoteCacheFolder);
    return ok;
}

// Reads the pages of the note.
bool ReadDocument(const SdkText& file, const std::string* password, const std::string& cacheRoot,
                  NoteContent& content) {
    return UseDocument(file, password, cacheRoot, [&](Orvi::NoteDoc& note) {
        bool ok = true;
        content.orientation = note.GetOrientation();
        content.appName = utf8Of(note.GetAppName());
        content.hasTaggedPage = note.HasTaggedPage();
        content.hasVoiceMemo = note.HasExtraDataStringArray(SdkText(kVoiceMemoKey).get());
        const int pageCount = note.GetPageCount();
        content.pageCount = pageCount > 0 ? pageCount : 0;
        content.pages.reserve(static_cast<size_t>(content.pageCount));
        for (int i = 0; ok && i < content.pageCount; ++i) {
            Orvi::PageDoc* page = note.GetPage(i);
            ok = page && ReadPage(*page, content.pages.emplace_back());
        }
        if (const Orvi::String* cover = note.GetCoverImagePath())
            content.coverImage = LastComponentOf(utf8Of(cover));
        return ok;
    });
}

// The content of an unlocked note from its archive in memory, without opening it; false when
// the note is not plainly readable that way (it is then opened).
bool ReadFromArchive(const std::string& path, NoteContent& content) {
    Orvi::NoteSummary summary;
    if (!Orvi::ReadNoteSummary(path.c_str(), {kPageIndexColorKey}, {kVoiceMemoKey}, &summary))
        return false;
    content.orientation = summary.orientation;
    content.appName = std::move(summary.appName);
    content.hasVoiceMemo = !summary.stringArrays.empty();
    content.coverImage = LastComponentOf(summary.coverImage);
    content.pageCount = static_cast<int32_t>(summary.pages.size());
    content.pages.reserve(summary.pages.size());
    for (Orvi::NoteSummaryPage& page : summary.pages) {
        NotePageContent& out = content.pages.emplace_back();
        out.pageId = std::move(page.id);
        out.lastEditedTime = page.lastEditedTime;
        out.hasGeoTag = page.hasGeoTag;
        out.latitude = page.latitude;
        out.longitude = page.longitude;
        for (auto& [key, value] : page.strings)
            if (key == kPageIndexColorKey) out.pageIndexColor = std::move(value);
        out.tags = std::move(page.tags);
        out.texts = std::move(page.texts);
        if (!out.tags.empty()) content.hasTaggedPage = true;
    }
    return true;
}

// Only a regular file is a note: a FIFO or device under a note's name would block the read.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ORVI_FAIL(kFail, E_FILE_NOT_FOUND);
    if (!S_ISREG(st.st_mode)) return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
    return true;
}

}  // namespace

bool NoteDocReader::read(const std::string& path, const std::string* password,
                         NoteContent& content) try {
    if (path.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    content = NoteContent();
    const std::string cacheRoot = programPaths().cacheFolder;
    if (!IsRegularFile(path)) return false;
    PathGate gate(path);
    const SdkText file(path);
    // Both answers from one read of the file's end.
    bool favorite = false;
    Orvi::NoteFile::GetLockAndFavorite(file.get(), &content.isLocked, &favorite);
    if (content.isLocked) {
        if (!ReadSummary(file, cacheRoot, content)) {
            content = NoteContent();
            return false;
        }
        if (!password) return true;
    } else {
        // The note's archive, or else the open note, gives the rest of the summary.
        content.isFavorite = favorite;
        if (ReadFromArchive(path, content)) return true;
    }
    if (!ReadDocument(file, content.isLocked ? password : nullptr, cacheRoot, content)) {
        Orvi::LastErrorKeeper keep;
        const bool locked = content.isLocked;
        content = NoteContent();
        content.isLocked = locked;
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    content = NoteContent();
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool useReadOnlyNote(const std::string& path, const std::string* password,
                     const std::function<bool(Orvi::NoteDoc&)>& use) try {
    if (path.empty() || !use) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!IsRegularFile(path)) return false;
    PathGate gate(path);
    return UseDocument(SdkText(path), password, programPaths().cacheFolder, use);
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

NoteReader* defaultNoteReader() {
    static NoteDocReader reader;
    return &reader;
}

void setNoteReader(NoteReader* reader) {
    LibraryContext::current().setNoteReader(reader);
}

NoteReader* noteReader() {
    NoteReader* reader = LibraryContext::current().noteReader();
    return reader ? reader : defaultNoteReader();
}
