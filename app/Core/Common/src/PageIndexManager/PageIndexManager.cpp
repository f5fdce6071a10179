#include "PageIndexManager/PageIndexManager.h"

#include <algorithm>
#include <new>

#include "NoteDocHelper/NoteDocHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"

namespace ControlCore {

namespace {

constexpr const char* kTag = "[CORE] ";
constexpr const char* kTitleKey = "PAGE_INDEX_TITLE";
constexpr const char* kColourKey = "PAGE_INDEX_COLOR";
constexpr const char* kPageIdsKey = "PAGE_INDEX_PAGEID";

// The page's stored title and colour.
struct Tab {
    std::string title;
    std::string colour;
    bool stored() const { return !title.empty() && !colour.empty(); }
    bool complete() const { return !title.empty() && PageIndexManager::isColourName(colour); }
};

Tab tabOf(Orvi::PageDoc* page) {
    CPageDocHelper helper(page);
    return Tab{helper.GetExtraDataString(kTitleKey), helper.GetExtraDataString(kColourKey)};
}

std::string entryAt(const std::vector<std::string>& list, int position) {
    return position >= 0 && static_cast<size_t>(position) < list.size() ? list[position]
                                                                        : std::string();
}

}  // namespace

PageIndexItem::PageIndexItem() = default;
PageIndexItem::~PageIndexItem() = default;

bool PageIndexItem::setItem(const std::string& pageId, const std::string& title,
                            const std::string& /*colour*/, const Rect& rect, int /*position*/) {
    m_pageId = pageId;
    m_title = title;
    m_rect = rect;
    return true;
}

std::string PageIndexItem::getPageId() const {
    return m_pageId;
}

std::string PageIndexItem::getTitle() const {
    return m_title;
}

PageIndexItem::Rect PageIndexItem::getRect() const {
    return m_rect;
}

bool PageIndexItem::contains(int x, int y) const {
    return m_rect.left <= x && x <= m_rect.right && m_rect.top <= y && y <= m_rect.bottom;
}

struct PageIndexManager::Private {
    CNoteDocHelper* note = nullptr;
    std::vector<std::string> ids;
    std::vector<std::string> titles;
    std::vector<std::string> colours;
    std::vector<std::unique_ptr<PageIndexItem>> items;

    void clear() {
        items.clear();
        ids.clear();
        titles.clear();
        colours.clear();
    }
};

PageIndexManager::PageIndexManager() : m_private(new (std::nothrow) Private) {}

PageIndexManager::~PageIndexManager() = default;

const std::vector<std::string>& PageIndexManager::colourNames() {
    static const std::vector<std::string> names = {"color01", "color02", "color03", "color04",
                                                   "color05", "color06", "color07", "color08",
                                                   "color09", "color10", "color11", "color12"};
    return names;
}

bool PageIndexManager::isColourName(const std::string& colour) {
    const auto& names = colourNames();
    return std::find(names.begin(), names.end(), colour) != names.end();
}

bool PageIndexManager::construct(CNoteDocHelper* note) {
    if (!note || !m_private) {
        ORVI_LOG(1, kTag, "construct() : noteDoc is NULL ! ");
        return false;
    }
    m_private->note = note;
    loadPageIndexInfo();
    return true;
}

void PageIndexManager::destruct() {
    if (!m_private || !m_private->note) return;
    m_private->note = nullptr;
    m_private->clear();
}

void PageIndexManager::loadPageIndexInfo() {
    if (!m_private) return;
    m_private->clear();
    loadIndexPageIdFromNoteDoc();
    CNoteDocHelper* note = m_private->note;
    if (!note) return;
    for (const std::string& id : m_private->ids) {
        const Tab tab = tabOf(note->GetPage(note->GetPageIndexById(id)));
        m_private->titles.push_back(tab.title);
        m_private->colours.push_back(tab.colour);
    }
}

void PageIndexManager::loadIndexPageIdFromNoteDoc() {
    m_private->ids.clear();
    CNoteDocHelper* note = m_private->note;
    if (!note) return;
    std::vector<std::string> stored;
    note->GetExtraDataStringArray(kPageIdsKey, &stored);
    for (const std::string& id : stored) {
        // Only pages still in the note with a complete tab, each once: the three lists stay
        // parallel.
        const int index = note->GetPageIndexById(id);
        if (index < 0) continue;
        if (std::find(m_private->ids.begin(), m_private->ids.end(), id) != m_private->ids.end())
            continue;
        if (!tabOf(note->GetPage(index)).complete()) continue;
        m_private->ids.push_back(id);
    }
    sortPageIds();
}

void PageIndexManager::sortPageIds() {
    CNoteDocHelper* note = m_private->note;
    if (!note) return;
    std::vector<std::pair<int, std::string>> keyed;
    keyed.reserve(m_private->ids.size());
    for (std::string& id : m_private->ids) keyed.emplace_back(note->GetPageIndexById(id), id);
    // Ascending page order; ids of one index keep their order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) m_private->ids[i] = std::move(keyed[i].second);
}

void PageIndexManager::saveIndexPageIdToNoteDoc() {
    CNoteDocHelper* note = m_private->note;
    if (!note) return;
    note->RemoveExtraDataStringArray(kPageIdsKey);
    note->SetExtraDataStringArray(kPageIdsKey, &m_private->ids);
}

bool PageIndexManager::setPageIndex(int pageIndex, const std::string& title,
                                    const std::string& colour, bool /*isNew*/) {
    if (!m_private || !m_private->note) {
        ORVI_LOG(1, kTag, "setPageIndex()NoteDoc is NULL ! ");
        return false;
    }
    CNoteDocHelper* note = m_private->note;
    if (pageIndex < 0 || pageIndex >= note->GetPageCount() || title.empty() ||
        !isColourName(colour))
        return false;
    Orvi::PageDoc* page = note->GetPage(pageIndex);
    CPageDocHelper helper(page);
    if (tabOf(page).complete()) {
        helper.RemoveExtraDataString(kTitleKey);
        helper.RemoveExtraDataString(kColourKey);
    }
    if (!helper.SetExtraDataString(kTitleKey, title) ||
        !helper.SetExtraDataString(kColourKey, colour))
        return false;
    // The page's id is listed once, whether the caller took the tab for a new one or not: a tab
    // replaced keeps its one entry, and a tab whose page is not listed would never show.
    const std::string id = note->GetPageIdByIndex(pageIndex);
    const bool listed =
        std::find(m_private->ids.begin(), m_private->ids.end(), id) != m_private->ids.end();
    if (!listed && !id.empty()) {
        m_private->ids.push_back(id);
        sortPageIds();
        saveIndexPageIdToNoteDoc();
    }
    return true;
}

void PageIndexManager::removePageIndex(Orvi::PageDoc* page, bool removeId) {
    if (!m_private || !page) return;
    if (!tabOf(page).stored()) return;
    CPageDocHelper helper(page);
    helper.RemoveExtraDataString(kTitleKey);
    helper.RemoveExtraDataString(kColourKey);
    if (!removeId) return;
    const std::string id = helper.GetId();
    auto found = std::find(m_private->ids.begin(), m_private->ids.end(), id);
    if (found != m_private->ids.end()) m_private->ids.erase(found);
    saveIndexPageIdToNoteDoc();
}

std::string PageIndexManager::getPageIndexTitle(int pageIndex) {
    if (!m_private || !m_private->note) {
        ORVI_LOG(1, kTag, "noteDoc is NULL ! ");
        return std::string();
    }
    if (pageIndex < 0 || pageIndex >= m_private->note->GetPageCount()) return std::string();
    return tabOf(m_private->note->GetPage(pageIndex)).title;
}

std::string PageIndexManager::getPageIndexColor(int pageIndex) {
    if (!m_private || !m_private->note) {
        ORVI_LOG(1, kTag, "noteDoc is NULL ! ");
        return std::string();
    }
    if (pageIndex < 0 || pageIndex >= m_private->note->GetPageCount()) return std::string();
    return tabOf(m_private->note->GetPage(pageIndex)).colour;
}

int PageIndexManager::getPageIndexCount() const {
    return m_private ? static_cast<int>(m_private->ids.size()) : 0;
}

int PageIndexManager::getPageIndexIdsCount() const {
    return getPageIndexCount();
}

bool PageIndexManager::getPageIndexTitles(std::vector<std::string>& out) const {
    out = m_private ? m_private->titles : std::vector<std::string>();
    return true;
}

bool PageIndexManager::getPageIndexColors(std::vector<std::string>& out) const {
    out = m_private ? m_private->colours : std::vector<std::string>();
    return true;
}

bool PageIndexManager::getPageIndexIds(std::vector<std::string>& out) const {
    out = m_private ? m_private->ids : std::vector<std::string>();
    return true;
}

std::string PageIndexManager::getPageIndexTitles(int position) const {
    return m_private ? entryAt(m_private->titles, position) : std::string();
}

std::string PageIndexManager::getPageIndexColors(int position) const {
    return m_private ? entryAt(m_private->colours, position) : std::string();
}

std::string PageIndexManager::getPageIndexIds(int position) const {
    return m_private ? entryAt(m_private->ids, position) : std::string();
}

void PageIndexManager::clearPageIndexDraw() {
    if (m_private) m_private->items.clear();
}

bool PageIndexManager::setPageIndexDraw(int position, const PageIndexItem::Rect& rect) {
    if (!m_private || position < 0 || static_cast<size_t>(position) >= m_private->ids.size())
        return false;
    auto item = std::make_unique<PageIndexItem>();
    item->setItem(m_private->ids[position], entryAt(m_private->titles, position),
                  entryAt(m_private->colours, position), rect, position);
    auto& items = m_private->items;
    if (static_cast<size_t>(position) > items.size()) items.resize(position);
    items.insert(items.begin() + position, std::move(item));
    return true;
}

const PageIndexItem* PageIndexManager::findPageIndexItem(int x, int y) const {
    if (!m_private) return nullptr;
    for (const auto& item : m_private->items)
        if (item && item->contains(x, y)) return item.get();
    return nullptr;
}

std::string PageIndexManager::getIndexArea(int x, int y) const {
    const PageIndexItem* item = findPageIndexItem(x, y);
    return item ? item->getPageId() : std::string();
}

}  // namespace ControlCore
