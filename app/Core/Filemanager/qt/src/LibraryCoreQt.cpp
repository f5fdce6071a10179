#include "LibraryCoreQt.h"

#include <algorithm>
#include <memory>
#include <string>

#include "DbManager/DbManager.h"
#include "FileInfo/FileInfo.h"
#include "FolderFileList/FolderFileList.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace LibraryCoreQt {

std::string toUtf8(const QString& text) {
    std::string out;
    const std::unique_ptr<Orvi::String> sdk(Orvi::SdkUtils::String::Set(text));
    if (sdk && Orvi::ToUtf8(sdk.get(), out) != 0) out.clear();
    return out;
}

QString fromUtf8(const std::string& text) {
    // Plain ASCII (no NUL) reads the same through the SDK string, one byte to one unit: it is
    // taken directly, without the SDK string's own copy.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return c > 0 && static_cast<unsigned char>(c) < 0x80;
        }))
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    Orvi::String sdk;
    if (!sdk.Construct(text.c_str())) return QString();
    return Orvi::SdkUtils::String::Set(&sdk);
}

// A UTF-8 sequence never runs across an ASCII "/", so the conversion of folder and name
// joined is the two conversions joined.
QString fromUtf8Path(const std::string& path, const std::string& folder, const QString& folderText,
                     const std::string& name, const QString& nameText) {
    const bool joined =
        !folder.empty() && folder.back() == '/' && path.size() == folder.size() + name.size() &&
        path.compare(0, folder.size(), folder) == 0 &&
        path.compare(folder.size(), name.size(), name) == 0 &&
        path.find('\0') == std::string::npos && !folderText.isEmpty() && !nameText.isEmpty();
    return joined ? folderText + nameText : fromUtf8(path);
}

}  // namespace LibraryCoreQt

namespace {

std::string U8(const QString& text) {
    return LibraryCoreQt::toUtf8(text);
}

QString Q(const std::string& text) {
    return LibraryCoreQt::fromUtf8(text);
}

QStringList Qs(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) list.append(Q(text));
    return list;
}

}  // namespace

namespace FileInfo {

bool isLocked(const QString& path) {
    return isLocked(U8(path));
}
bool isLockedNoteFile(const QString& path) {
    return isLockedNoteFile(U8(path));
}
bool isValidNoteFile(const QString& path) {
    return isValidNoteFile(U8(path));
}
int getNoteOrientation(const QString& path) {
    return getNoteOrientation(U8(path));
}
bool getNoteAppName(const QString& path, QString& name) {
    std::string text;
    if (!getNoteAppName(U8(path), text)) return false;
    name = Q(text);
    return true;
}
bool isFavorite(const QString& path) {
    return isFavorite(U8(path));
}
bool getLockAndFavorite(const QString& path, bool& locked, bool& favorite) {
    return getLockAndFavorite(U8(path), locked, favorite);
}
int getCoverImage(QString& coverPath, const QString& path) {
    std::string cover;
    const int kind = getCoverImage(cover, U8(path));
    if (!cover.empty()) coverPath = Q(cover);
    return kind;
}
int getCoverImageOfRow(QString& coverPath, const QString& path, const FileRecord* row) {
    std::string cover;
    const int kind = getCoverImageOfRow(cover, U8(path), row);
    if (!cover.empty()) coverPath = Q(cover);
    return kind;
}
bool checkNotePassword(const QString& path, const QString& password) {
    return checkNotePassword(U8(path), U8(password));
}
int getTemplateType(const QString& path) {
    return getTemplateType(U8(path));
}
int getInnerNoteCount(const QString& path) {
    return getInnerNoteCount(U8(path));
}
int getLastModifiedPageIndex(const QString& path) {
    return getLastModifiedPageIndex(U8(path));
}
bool hasVoiceRecord(const QString& path) {
    return hasVoiceRecord(U8(path));
}
bool isFileFromDB(const QString& path) {
    return isFileFromDB(U8(path));
}
bool isScribletMemo(const QString& path) {
    return isScribletMemo(U8(path));
}
bool hasFixedCover(const QString& path) {
    return hasFixedCover(U8(path));
}
bool isNimbraSynced(const QString& path) {
    return isNimbraSynced(U8(path));
}
QString getFolderPath(const QString& path) {
    std::string folder;
    return getFolderPath(U8(path), folder) ? Q(folder) : QString();
}
int getPageIndexColor(const QString& path, int32_t pageIndex) {
    return getPageIndexColor(U8(path), pageIndex);
}
bool getFileRecord(const QString& path, FileRecord& record) {
    return getFileRecord(U8(path), record);
}
bool getFileRowColumns(const QString& path, std::span<const int> columns, FileRecord& record) {
    return getFileRowColumns(U8(path), columns, record);
}
bool isFileInDb(const QString& path) {
    return isFileInDb(U8(path));
}
bool getDeletedFileRecord(const QString& path, DeletedFileRecord& record) {
    return getDeletedFileRecord(U8(path), record);
}
bool isInTrash(const QString& path) {
    return isInTrash(U8(path));
}
bool isKVXfile(const QString& path) {
    return isKVXfile(U8(path));
}
bool isFile(const QString& path) {
    return isFile(U8(path));
}

}  // namespace FileInfo

int getSubFolderCount(const QString& folder) {
    return getSubFolderCount(U8(folder));
}
int getNoteCount(const QString& folder) {
    return getNoteCount(U8(folder));
}
int getNoteCountInTree(const QString& folder, bool withScriblet) {
    return getNoteCountInTree(U8(folder), withScriblet);
}
bool hasLockedNotes(const QString& folder) {
    return hasLockedNotes(U8(folder));
}
int getTrashSubFolderCount(const QString& folder) {
    return getTrashSubFolderCount(U8(folder));
}
int getTrashNoteCountInTree(const QString& folder) {
    return getTrashNoteCountInTree(U8(folder));
}
bool getNewestNote(const QString& folder, QString& path, bool inTrash) {
    std::string newest;
    if (!getNewestNote(U8(folder), newest, inTrash)) return false;
    path = Q(newest);
    return true;
}
bool hasFolderTags(const QString& folder) {
    return hasFolderTags(U8(folder));
}

int getFolderTagCount(const QString& folder) {
    return getFolderTagCount(U8(folder));
}
bool listFolderTagNames(QStringList& names, const QString& folder) {
    std::vector<std::string> tags;
    if (!DbManager::getFolderTagNames(tags, U8(folder), false)) return false;
    names = Qs(tags);
    return true;
}
int getTaggedNoteCount(const QString& tag, const QString& folder) {
    return getTaggedNoteCount(U8(tag), U8(folder));
}
bool getTaggedNoteList(std::vector<TagInfoRecord>& list, const QString& tag,
                       const QString& folder) {
    return getTaggedNoteList(list, U8(tag), U8(folder));
}
int getMonthCount(const QString& folder) {
    return getMonthCount(U8(folder));
}
bool getFolderMonthList(QStringList& months, const QString& folder) {
    std::vector<std::string> names;
    if (!DbManager::getMonthList(names, U8(folder))) return false;
    months = Qs(names);
    return true;
}
bool getNewestMonth(QString& month, const QString& folder) {
    std::string name;
    if (!DbManager::getNewestMonth(name, U8(folder))) return false;
    month = Q(name);
    return true;
}
int getPageCountInMonth(const QString& month, const QString& folder) {
    return getPageCountInMonth(U8(month), U8(folder));
}
bool getPageListInMonth(std::vector<PageInfoRecord>& list, const QString& month,
                        const QString& folder) {
    return getPageListInMonth(list, U8(month), U8(folder));
}
bool getPageTilesInMonth(std::vector<PageInfoRecord>& list, const QString& month,
                         const QString& folder) {
    return DbManager::getPageTilesInMonth(list, U8(month), U8(folder));
}
int getLocationCount(const QString& folder) {
    return getLocationCount(U8(folder));
}
