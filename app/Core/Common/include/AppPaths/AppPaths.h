#pragma once

// The program's environment, shared by its windows and its core: the folders and files it
// works in (computed once at start-up into the program's places), the default page size, the
// lock that serialises engine canvas creation and page captures across threads, page-thumbnail
// file names and the mapping of template addresses between the form stored in notes and the
// program's Template folder. Paths are UTF-8 with "/" and no trailing "/".

#include <string>

#include "orvi/Export.h"

// ---- Places ---------------------------------------------------------------------------------

// Fills the program's places once per process: the data folder is the given one (the setting
// LocalFolderPath) when it is an absolute path, else the default. A second call changes
// nothing. Creates no folder.
void initAppPaths(const std::string& dataFolder);
// Replaces the data folder and the Scriblet folder under it (the user moved the library).
void setDataFolder(const std::string& dataFolder);

std::string getProgramFolder();  // the read-only assets installed with the program
std::string getDataFolder();
std::string getScribletFolder();
ORVI_EXPORT std::string getCacheFolder();  // exported to the web-page plug-in
std::string getThumbnailCacheFolder();
std::string getThumbnailTempFolder();
std::string getSetCoverFolder();
std::string getCloudUploadFolder();
std::string getDeleteItemFolder();
std::string getInsertImageCacheFolder();
std::string getVideoThumbnailCacheFolder();
std::string getCamcorderCacheFolder();
std::string getMapCacheFolder();
std::string getClipArtCacheFolder();
std::string getDownloadFolder();
std::string getLogFolder();
std::string getDatabasePath();

// Names.
constexpr const char* kVoiceMemoFolderName = "VoiceMemo";
constexpr const char* kProgramAppName = "Kavel3G";      // stamped into the program's notes
constexpr const char* kScribletAppName = "Quick Note";  // a note named so is a Scriblet memo
constexpr const char* kScribletInCallAppName = "Quick Note In Call";
constexpr const char* kLocalTemplatePrefix = "Template/";  // relative to the program folder
constexpr const char* kMobileTemplatePrefix = "/data/data/com.velmora.mobile.kavel/files/";

inline std::string getVoiceMemoFolderName() {
    return kVoiceMemoFolderName;
}
inline std::string getScribletAppName() {
    return kScribletAppName;
}
inline std::string getScribletInCallAppName() {
    return kScribletInCallAppName;
}

// ---- Default page size ----------------------------------------------------------------------

// A portrait note is the short side wide and the long side high; a landscape note the reverse.
void setDefaultPageWidths(int shortSide, int longSide);
int getDefaultPageShortSide();
int getDefaultPageLongSide();

// ---- Engine lock ----------------------------------------------------------------------------

// The lock held around creating an engine canvas and capturing a page with the engine, by the
// UI thread and the workers. Recursive per thread; waits without time-out. Unlocking from a
// thread that does not hold it returns false and changes nothing.
bool lockPenSdkMutex();
bool unlockPenSdkMutex();

// Holds the engine lock for a scope.
class PenSdkLock {
public:
    PenSdkLock() : m_held(lockPenSdkMutex()) {}
    ~PenSdkLock() {
        if (m_held) unlockPenSdkMutex();
    }
    PenSdkLock(const PenSdkLock&) = delete;
    PenSdkLock& operator=(const PenSdkLock&) = delete;

private:
    bool m_held;
};

// ---- Page thumbnails ------------------------------------------------------------------------

// "<thumbnail cache>/<name without every ".kvx">_<page>_<yyyymmdd_hhmmssmmm>.png" for the
// local time now; the name is the note's file name (a path's folders are dropped).
std::string makeThumbnailFileName(const std::string& noteFileName, int pageIndex);

// ---- Template addresses ---------------------------------------------------------------------

// From the form stored in notes (the mobile prefix and a path below it) to a path relative to
// the program folder ("Template/" + the rest). The prefix is cut by its length, whatever the
// address begins with. False, out unchanged, for an empty address or one whose rest is no plain
// relative path (empty, absolute, or with "." or ".." components: it comes from a note file).
bool mobileTemplateUriToLocal(const std::string& uri, std::string& out);
// The reverse: the rest after "Template/" (the whole path when it holds no "Template") behind
// the mobile prefix. False, out unchanged, for an empty path.
bool localTemplatePathToUri(const std::string& path, std::string& out);

// The installed template note a path names: "Template/" + the rest, or the rest alone, relative
// to the program's Template folder ("template_portrait/Blank.kvx"). The absolute path when the
// rest is a plain relative path naming a regular file inside that folder, reached from it without
// following symbolic links; false, out unchanged, for anything else (a link on the way, a folder,
// a missing file). Template paths come from notes, so every page operation resolves them here.
bool resolveTemplatePath(const std::string& localPath, std::string& absolutePath);
// The same for the address stored in notes: mapped by mobileTemplateUriToLocal, then resolved.
bool resolveTemplateUri(const std::string& uri, std::string& absolutePath);
// The program's Template folder (absolute, no trailing "/"); empty without a program folder.
std::string getTemplateFolder();
