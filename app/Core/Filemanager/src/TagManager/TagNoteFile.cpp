/*
 * Takes a tag off every page of one note file, or puts another in its place, and writes the file
 * only when some page carried it. editNoteFile checks the path and the lock, opens the note
 * writable, lets EditPage change each page in memory, tells the listener which paths are about to
 * change and then saves. Failures travel as a plain result plus the thread's last error.
 */
#include "TagManager/TagNoteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "ControlCore/ControlCoreListeners.h"
#include "CoreFail/CoreFail.h"
#include "FileInfo/FileInfo.h"
#include "LibraryContext/ProgramPaths.h"
#include "SdkText/SdkText.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace TagManager::detail {

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;
constexpr int64_t kMicrosecondsPerSecond = 1000000;

// Only a regular note file of the library, which its owner may write, is rewritten: a stored path
// that leaves the data folder, names a link, or a file marked read-only is refused.
bool MayRewrite(const std::string& path) {
    // The system calls below take a C string and would stop at an embedded NUL, so they would
    // check another file than the one the whole string names.
    if (path.find('\0') != std::string::npos)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "tag change - bad note path");
    if (!StoredPathFiles::isInside(programPaths().dataRoot, path))
        return ORVI_FAIL(kFail, E_PERMISSION_DENY, "tag change - note outside the library");
    // lstat does not follow a final symbolic link, so a link is seen as itself and fails the
    // regular file test.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return ORVI_FAIL(kFail, E_FILE_NOT_FOUND, "tag change - note file is missing");
    if (!S_ISREG(st.st_mode))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "tag change - not a regular file");
    // The owner's write bit is tested besides access() because access() lets a privileged user
    // write even a file marked read-only.
    if ((st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)
        return ORVI_FAIL(kFail, E_PERMISSION_DENY, "tag change - note file is read-only");
    return true;
}

// Removes every copy of oldTag from the page and, when given, puts newTag on it once; true with
// changed set when the page carried oldTag.
bool EditPage(Orvi::PageDoc& page, const Orvi::String& oldTag, const Orvi::String* newTag,
              bool& changed) {
    changed = false;
    const int count = page.GetTagCount();
    if (count <= 0) return true;
    std::unique_ptr<Orvi::String[]> tags(new (std::nothrow) Orvi::String[count]);
    if (!tags) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    for (int i = 0; i < count; ++i)
        if (!tags[i].Construct()) return false;
    if (!page.GetTag(tags.get(), count)) return false;
    // With tags {a, b, a}, old a and new b, oldCopies becomes 2 and hasNew true: two removals
    // leave {b} and nothing is added.
    int oldCopies = 0;
    bool hasNew = false;
    for (int i = 0; i < count; ++i) {
        if (tags[i].CompareTo(&oldTag) == 0) ++oldCopies;
        if (newTag && tags[i].CompareTo(newTag) == 0) hasNew = true;
    }
    if (oldCopies == 0) return true;
    for (int i = 0; i < oldCopies; ++i)
        if (!page.RemoveTag(&oldTag)) return false;
    if (newTag && !hasNew && !page.AddTag(newTag)) return false;
    changed = true;
    return true;
}

// Closes a note that is not to be saved, dropping what the failed edit left in its cache folder.
void Abandon(Orvi::NoteDoc& doc) {
    Orvi::LastErrorKeeper keep;
    doc.Discard();
}

}  // namespace

FileEditResult editNoteFile(const std::string& path, const std::string& folder,
                            const TagFileEdit& edit,
                            ControlCore::AddIgnoreWatcherListListener* listener,
                            std::vector<ChangedPage>& pages) {
    pages.clear();
    const SdkText notePath(path);
    const SdkText cache(programPaths().cacheFolder);
    const SdkText oldTag(*edit.oldTag);
    std::unique_ptr<SdkText> newTag;
    if (edit.newTag) newTag = std::make_unique<SdkText>(*edit.newTag);
    if (!notePath.ok || !cache.ok || !oldTag.ok || (newTag && !newTag->ok))
        return FileEditResult::Failed;

    if (!MayRewrite(path)) return FileEditResult::Failed;
    // A locked note ends here before the document is opened. With skipLocked no error is set,
    // since the caller asked for that answer.
    if (Orvi::NoteFile::IsLocked(notePath.get())) {
        if (edit.skipLocked) return FileEditResult::Skipped;
        ORVI_FAIL(kFail, E_PERMISSION_DENY, "tag change - note is locked");
        return FileEditResult::Failed;
    }

    const int width = FileInfo::getNoteOpenWidth(path);
    Orvi::NoteDoc doc;
    if (!doc.Construct(cache.get(), notePath.get(), nullptr, width, Orvi::NoteDoc::MODE_WRITABLE,
                       false)) {
        // An error the library has already set is kept; a general one is filled in only when there
        // is none.
        if (Orvi::Error::GetError() == 0) ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
        return FileEditResult::Failed;
    }

    // Grows in step with pages: changed[i] is the document page behind pages[i], whose seconds
    // stay 0 until the save.
    std::vector<Orvi::PageDoc*> changed;
    const int pageCount = doc.GetPageCount();
    for (int i = 0; i < pageCount; ++i) {
        Orvi::PageDoc* page = doc.GetPage(i);
        bool pageChanged = false;
        if (!page || !EditPage(*page, oldTag.s, newTag ? newTag->get() : nullptr, pageChanged)) {
            if (Orvi::Error::GetError() == 0) ORVI_FAIL(kFail, E_INVALID_STATE);
            Abandon(doc);
            return FileEditResult::Failed;
        }
        if (!pageChanged) continue;
        changed.push_back(page);
        pages.push_back({i, 0});
    }
    if (pages.empty()) {
        doc.Close(false);
        return FileEditResult::Unchanged;
    }

    // Reached only when a write is certain, so an unchanged note is never announced.
    if (listener) {
        listener->addIgnorePath(path);
        listener->addIgnorePath(path + ".tmp");
        listener->addIgnorePath(folder);
    }
    if (!doc.Save(notePath.get())) {
        if (Orvi::Error::GetError() == 0) ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN);
        Abandon(doc);
        pages.clear();
        return FileEditResult::Failed;
    }
    // The times are read after the save and before the close. Microseconds are cut to whole
    // seconds, so 1700000000123456 becomes 1700000000.
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].seconds = changed[i]->GetLastEditedTime() / kMicrosecondsPerSecond;
    doc.Close(false);
    return FileEditResult::Saved;
}

}  // namespace TagManager::detail
