#pragma once

// The library's pages grouped by tag: one group per tag of the pages of the live notes in a
// folder (A to Z ignoring case), each with the tagged pages, or the pages of one tag. A double
// click or Enter opens the note at that page; the context menu offers "Edit tags".

#include <functional>

#include "FileManager/GroupedPageList.h"
#include "FileManager/LibraryViews.h"

class QMenu;

class CTagViewListCtrl : public CGroupedPageList {
    Q_OBJECT

public:
    explicit CTagViewListCtrl(QWidget* parent = nullptr) : CGroupedPageList(false, parent) {}
};

class CTagView : public CGroupedPageView, public ICTagView {
    Q_OBJECT

public:
    static constexpr int ID_TAGS_EDITTAGS = 32879;
    static constexpr int ID_TAGS_DELETE = 32962;

    explicit CTagView(QWidget* parent = nullptr);
    ~CTagView() override;

    QWidget* Widget() override { return this; }
    // Types 6 and 7 every tag of the folder, 8 the tag the filter names; others are only kept.
    void RedrawList(const QString& folder, int viewType, const QString& filter) override;
    QString GetFolder() const override { return m_folder; }
    int GetViewType() const override { return m_viewType; }
    QString GetFilter() const override { return m_filter; }

    CTagViewListCtrl* listCtrl() const { return static_cast<CTagViewListCtrl*>(m_list); }
    // The tag dialogs, run modally (the program installs them).
    void SetTagEditor(std::function<void()> editor) { m_editor = std::move(editor); }
    void SetTagDeleter(std::function<void()> deleter) { m_deleter = std::move(deleter); }
    void OnTagsEdittags();
    void OnTagsDelete();
    // The menu at a point in screen coordinates: a point left of or above the view (a keyboard
    // request) means the mouse cursor, one outside the list the list's top-left corner.
    std::unique_ptr<QMenu> BuildContextMenu();
    QPoint MenuPoint(const QPoint& global) const;

private:
    void ShowContextMenu(const QPoint& global);

    std::function<void()> m_editor, m_deleter;
};
