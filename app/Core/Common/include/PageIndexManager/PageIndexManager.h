#pragma once

// The page index of one open note: coloured bookmark tabs, each a short title and one of twelve
// colours ("color01" to "color12"). A tab lives in its page's extra data ("PAGE_INDEX_TITLE",
// "PAGE_INDEX_COLOR"); the note's string array "PAGE_INDEX_PAGEID" lists the ids of the pages
// that have one, in page order. The manager keeps three parallel lists for the views (ids,
// titles, colours, by position) and the drawn tabs for hit tests.
//
// A page has a tab only when its title is not empty and its colour is one of the twelve names.
// The lists hold only such pages, each once, in page order: an id stored for a page without a
// complete tab, for a page that is gone, or a second time, is left out of all three lists (the
// stored strings stay as they are).

#include <memory>
#include <string>
#include <vector>

namespace Orvi {
class PageDoc;
}

namespace ControlCore {

class CNoteDocHelper;

// One drawn tab: its page's id, its title and its rectangle in window coordinates.
class PageIndexItem {
public:
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    PageIndexItem();
    virtual ~PageIndexItem();

    // Keeps the id, the title and the rectangle (the colour and position are the lists').
    bool setItem(const std::string& pageId, const std::string& title, const std::string& colour,
                 const Rect& rect, int position);
    std::string getPageId() const;
    std::string getTitle() const;
    Rect getRect() const;
    // The edges belong to the tab.
    bool contains(int x, int y) const;

private:
    std::string m_pageId;
    std::string m_title;
    Rect m_rect;
};

class PageIndexManager {
public:
    static constexpr int kColourCount = 12;

    PageIndexManager();
    virtual ~PageIndexManager();
    PageIndexManager(const PageIndexManager&) = delete;
    PageIndexManager& operator=(const PageIndexManager&) = delete;

    // Binds the note and loads its index; false for a null note.
    bool construct(CNoteDocHelper* note);
    // Unbinds and empties every list and the drawn tabs.
    void destruct();

    // Rebuilds the lists from the note.
    void loadPageIndexInfo();
    // Sets the tab of the page at pageIndex and lists the page once (isNew, the caller's view of
    // the tab, does not decide it); a page that had a complete tab gets the new title and colour
    // and keeps its one entry. False without a note, for an index outside the note's
    // pages, an empty title or a colour that is not one of the twelve names. The title and colour
    // lists change with the next load.
    bool setPageIndex(int pageIndex, const std::string& title, const std::string& colour,
                      bool isNew);
    // Removes the page's tab when it has a complete one; with removeId also its entry in the
    // note's list.
    void removePageIndex(Orvi::PageDoc* page, bool removeId);
    // The stored title and colour of the page at pageIndex; empty outside the note's pages.
    std::string getPageIndexTitle(int pageIndex);
    std::string getPageIndexColor(int pageIndex);

    int getPageIndexCount() const;
    int getPageIndexIdsCount() const;
    int getPageIndexColorCount() const { return kColourCount; }
    bool getPageIndexTitles(std::vector<std::string>& out) const;
    bool getPageIndexColors(std::vector<std::string>& out) const;
    bool getPageIndexIds(std::vector<std::string>& out) const;
    // The entry at a position of the lists; empty outside them.
    std::string getPageIndexTitles(int position) const;
    std::string getPageIndexColors(int position) const;
    std::string getPageIndexIds(int position) const;

    // The drawn tabs: cleared, and set one at a time for a position of the lists (refused
    // outside them; positions between the last drawn tab and this one stay empty).
    void clearPageIndexDraw();
    bool setPageIndexDraw(int position, const PageIndexItem::Rect& rect);
    // The page id of the first drawn tab containing the point; empty when none does.
    std::string getIndexArea(int x, int y) const;
    const PageIndexItem* findPageIndexItem(int x, int y) const;

    // The twelve colour names, and whether a text is one of them.
    static const std::vector<std::string>& colourNames();
    static bool isColourName(const std::string& colour);

private:
    struct Private;

    void loadIndexPageIdFromNoteDoc();
    void sortPageIds();
    void saveIndexPageIdToNoteDoc();

    std::unique_ptr<Private> m_private;
};

}  // namespace ControlCore
