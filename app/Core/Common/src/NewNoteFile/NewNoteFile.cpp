#include "NewNoteFile/NewNoteFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "AppPaths/AppPaths.h"
#include "FileDbOperation/FileDbOperation.h"
#include "SdkText/SdkText.h"
#include "orvi/Fail.h"
#include "orvi/File.h"
#include "orvi/FileOutputStream.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/UniqueFd.h"

namespace {

constexpr const char* kTag = "[APP] ";
constexpr Orvi::FailSite kFail{kTag, 0};
constexpr const char* kLandscapeTemplates = "Template/template_landscape";

using Fd = Orvi::UniqueFd;

// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a scratch file beside target ("<target>.new-<pid>-<n>", never an existing one).
int CreateScratchBeside(const std::string& target, std::string& scratch) {
    static int counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        scratch = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const int fd =
            ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Builds the new note and writes its archive into the open file fd.
bool WriteNote(Orvi::NoteDoc& doc, bool& constructed, int fd, const std::string& templatePath,
               const std::string& baseFolder, const char* appName) {
    const bool landscape = templatePath.find(kLandscapeTemplates) != std::string::npos;
    const int shortSide = getDefaultPageShortSide();
    const int longSide = getDefaultPageLongSide();
    const SdkText cacheRoot(getCacheFolder());
    const SdkText name(appName);
    if (!cacheRoot.ok || !name.ok) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    constructed = doc.Construct(
        cacheRoot.get(), landscape ? Orvi::ORIENTATION_LANDSCAPE : Orvi::ORIENTATION_PORTRAIT,
        landscape ? longSide : shortSide, landscape ? shortSide : longSide);
    if (!constructed) return false;
    if (!doc.SetAppName(name.get())) return false;

    if (!templatePath.empty()) {
        // The address stored in the note is the template's path below the program folder.
        std::string local = templatePath;
        if (!baseFolder.empty() && local.compare(0, baseFolder.size(), baseFolder) == 0)
            local.erase(0, baseFolder.size());
        std::string address;
        localTemplatePathToUri(local, address);
        const SdkText uri(address);
        const SdkText source(templatePath);
        if (!uri.ok || !source.ok) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (!doc.SetTemplateUri(uri.get())) return false;
        if (!doc.AppendTemplatePage(source.get())) return false;
        Orvi::PageDoc* first = doc.GetPage(0);
        if (!first) return ORVI_FAIL(kFail, E_INVALID_STATE, "createNoteFile() - no page 0");
        if (!first->SetTemplateUri(uri.get()) || !first->Save()) return false;
    }

    Orvi::FileOutputStream stream;
    if (!stream.Construct(fd)) return false;
    if (!doc.Save(&stream) || !stream.Flush()) return false;
    if (::fsync(fd) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "createNoteFile() - fsync: errno %d", errno);
    return true;
}

bool CreateNote(const std::string& notePath, const std::string& templatePath,
                const std::string& baseFolder, const char* appName) {
    ORVI_LOG(1, kTag, "createNoteFile() %s", appName);
    if (notePath.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::string scratch;
    Fd fd(CreateScratchBeside(notePath, scratch));
    if (fd.get() < 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "createNoteFile() - no file beside the note");

    Orvi::NoteDoc doc;
    bool constructed = false;
    bool written = WriteNote(doc, constructed, fd.get(), templatePath, baseFolder, appName);
    {
        Orvi::LastErrorKeeper keep;  // a failed clean-up does not replace the failure
        if (constructed) doc.Close(true);
    }
    if (::close(fd.release()) != 0 && written)
        written =
            ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "createNoteFile() - close: errno %d", errno);
    // Renamed only when whole, and never over a file that is already there.
    if (written && Orvi::File::Rename(scratch.c_str(), notePath.c_str()) != 0)
        written =
            ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "createNoteFile() - rename: errno %d", errno);
    if (!written) {
        Orvi::LastErrorKeeper keep;
        ::unlink(scratch.c_str());
        return false;
    }
    // The new name is made lasting before the library lists the note.
    Fd folder(::open(FolderOf(notePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    FileDbOperation::fileCreated(notePath);
    return true;
}

}  // namespace

bool createNoteFile(const std::string& notePath, const std::string& templatePath,
                    const std::string& baseFolder) {
    return CreateNote(notePath, templatePath, baseFolder, kProgramAppName);
}

bool createScribletNoteFile(const std::string& notePath, const std::string& templatePath,
                            const std::string& baseFolder) {
    return CreateNote(notePath, templatePath, baseFolder, kScribletAppName);
}
