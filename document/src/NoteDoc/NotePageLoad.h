#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvi::Doc {

// Loads the header of one page from its file; the page joins the note when it returns true.
class PageHeaderLoader {
public:
    virtual ~PageHeaderLoader() = default;
    virtual bool LoadPageHeader(const std::u16string& id, const std::string& pageFile) = 0;
    // Whether the loader reads the headers of page files the note left in its archive; a loader
    // that does not gets every page file into the folder first.
    virtual bool ReadsArchive() const { return false; }
    // Whether the page file is the note's although the folder does not hold it yet (it is still
    // in the note's archive).
    virtual bool IsDeferred(const std::string& /*pageFile*/) const { return false; }
};

struct PageLoadOutcome {
    std::vector<std::u16string> loaded;
    // Pages whose header could not be loaded. They stay in the page-id list, and their files in
    // the folder, so that the next save keeps them.
    std::vector<std::u16string> broken;
    // For each broken page, the id of the loaded page before it in the list (empty: none).
    std::vector<std::u16string> brokenAfter;
    // For each broken page, whether the folder holds a file of its name (a page missing from the
    // archive, or named by a damaged id, has none).
    std::vector<bool> brokenHasFile;
    // Listed ids whose page was found under another file name, and those names' ids (the ids
    // the pages now have, in loaded).
    std::vector<std::u16string> damagedIds;
    std::vector<std::u16string> foundIds;
};

// Loads every page of the list from "<cacheDir>/<id>.page". An id that is no plain file name is
// never joined to the folder: that page counts as broken. Fails (E_INVALID_DATA) only when the
// list has pages and none of them loads.
//
// With otherListed (the ids of the folder's other page list), a listed page the folder holds no
// file of takes the page file whose id differs from the listed one in a few units and that no
// list names: that is the page whose id was damaged in the list. The page loads under its own
// id, in the listed place.
bool LoadPages(const std::string& cacheDir, const std::vector<std::u16string>& ids,
               PageHeaderLoader& loader, PageLoadOutcome* out,
               const std::vector<std::u16string>* otherListed = nullptr);

// The page file a damaged listed id stands for, among the unlisted page ids: of the listed id's
// length and differing from it in the fewest units, at most a quarter of them. Empty when there
// is none, or when two are equally near.
std::u16string NearestUnlistedId(const std::u16string& listed,
                                 const std::vector<std::u16string>& unlisted);

// Fills a missing writable cache folder from the read-only folder of the same note and modified
// time ("<writable>@<hex time>"), unless that folder holds changes and ignoreChangedCache is set.
bool CopyReadOnlyCache(const std::string& writableDir, int64_t modifiedTime,
                       bool ignoreChangedCache);
// The same into destination, an empty folder that is put in the writable folder's place later.
bool CopyReadOnlyCache(const std::string& writableDir, const std::string& destination,
                       int64_t modifiedTime, bool ignoreChangedCache);

// Throws away what was saved into a cache folder after the note's last save: the files of the
// given pages (ids that are no plain file names are refused) and, when any was deleted or the
// note is changed, the page-id list and the media table.
bool RecoverCacheFiles(const std::string& cacheDir, const std::vector<std::u16string>& savedPages,
                       bool changed);

}  // namespace Orvi::Doc
