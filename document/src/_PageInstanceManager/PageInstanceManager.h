#pragma once

namespace Orvi {

class PageDoc;

// The process-wide registry of pages: counts the holders of each page (the note's page lists),
// deletes a page through the delete callback when the last one lets go (queued while locked), and
// gives every constructed page a run-time handle. Lock and Unlock nest; the outermost Unlock
// deletes what is queued.
class PageInstanceManager {
public:
    using DeleteCallback = void (*)(PageDoc* page);

    static void SetCallback(DeleteCallback callback);
    // The callback set last (null before the first).
    static DeleteCallback GetCallback();
    // One holder more; false (E_OUT_OF_MEMORY) when a new page could not be counted (the
    // registry will then never delete it).
    static bool Bind(PageDoc* page);
    // One holder less, deleting at zero; a page without a count fails with E_DATA_NOT_FOUND.
    static bool Release(PageDoc* page);
    static bool Release(int handle);
    // Drops the page at once whatever its count.
    static bool Remove(PageDoc* page);
    static bool IsExist(PageDoc* page);
    static void Clear();
    static void Lock();
    static void Unlock();
    static int Register(PageDoc* page);
    static void Unregister(int handle);
    // The page registered under the handle, null (logged, no error code) when none.
    static PageDoc* FindPageDoc(int handle);

    PageInstanceManager() = delete;
};

}  // namespace Orvi
