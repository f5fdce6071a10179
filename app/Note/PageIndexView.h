#pragma once

// The page bookmarks of a note drawn on the editor's canvas: a column of coloured tabs along the
// right edge of the page, one per bookmark in the index's order, whatever page is shown. The tab
// of the page being shown is larger and carries the bookmark's title, written downwards in
// white. Each tab's rectangle is recorded in the index, where the editor finds the tab under the
// pen or the mouse.

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QPainter;

namespace ControlCore {
class PageIndexManager;
}

class CPageIndexView {
public:
    // The page's position minus the shown page's (0 for the page being shown), -1 without a note.
    using PageOffset = std::function<int(const std::string& pageId)>;

    CPageIndexView();
    virtual ~CPageIndexView();
    CPageIndexView(const CPageIndexView&) = delete;
    CPageIndexView& operator=(const CPageIndexView&) = delete;

    void SetPageIndexListener(PageOffset offset);

    // Draws the tabs after a canvas paint: the canvas's zoom ratio and frame start, its vertical
    // pan and the shown page's width. Nothing without bookmarks, or for a zoom that is not a
    // finite number in (0, 150].
    void DrawPageIndexTabs(ControlCore::PageIndexManager* manager, float zoomRatio,
                           float frameStartX, float frameStartY, float panY, float pageWidth,
                           QPainter* painter);

    // The colour of a bookmark colour name; grey RGB(126, 126, 126) for a name not among the
    // twelve.
    static QColor ColorOfName(const QString& name);

private:
    struct Private;
    std::unique_ptr<Private> m_private;
};
