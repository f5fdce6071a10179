/*
 * Implements the library pane's content view interfaces with objects that append their calls to
 * public members, which a test reads afterwards or presets beforehand. The getters answer from
 * those same members, so a folder handed over in one call is what a later query reports. Selecting
 * a path succeeds whether or not such an item was set up. The QWidget each fake returns is a
 * member of it, so a parent given to that widget must outlive the fake: a Qt parent deletes its
 * children, and this one is not on the heap.
 */
#pragma once

// Small recording stand-ins for the content views the library pane shows on its list pages.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

#include "FileManager/LibraryViews.h"

namespace filemanager_test {

class FakeFileList : public ICKVXFileListView {
public:
    QWidget widget;
    QString folder;
    // Starts at 1 so that an untouched fake counts as a list with something in it. Receiving a
    // folder leaves it alone; a test for an empty list sets 0.
    int items = 1;
    QString firstSelected;
    QStringList copyList;
    std::vector<std::pair<QString, int>> received, updated;
    QStringList selected;

    QWidget* Widget() override { return &widget; }
    void ReceiveFileInfo(const QString& f, int listType) override {
        folder = f;
        received.emplace_back(f, listType);
    }
    int GetItemCount() const override { return items; }
    QString GetFolder() const override { return folder; }
    QString GetFirstSelectedPath() const override { return firstSelected; }
    QStringList GetAllCopyList() const override { return copyList; }
    // Made up from the row without a range check: row 3 gives "row3" even while the count is 1.
    QString GetItemPath(int row) const override { return QStringLiteral("row%1").arg(row); }
    bool selectItemByPath(const QString& path) override {
        selected << path;
        return true;
    }
    void UpdateChangedItem(const QString& path, int kind) override {
        updated.emplace_back(path, kind);
    }
    int selectAlls = 0;
    std::vector<bool> cutMarks;  // each call: true marked cut, false cleared
    void SelectAll() override { ++selectAlls; }
    void MarkSelectionCut(bool cut) override { cutMarks.push_back(cut); }
    int newFolders = 0;
    void NewFolder() override { ++newFolders; }
};

class FakeRecycleBin : public ICDeletedFileListView {
public:
    QWidget widget;
    int redraws = 0;
    QString selectedPath;
    QStringList selected;
    QWidget* Widget() override { return &widget; }
    void RedrawList() override { ++redraws; }
    QString GetSelectedPath() const override { return selectedPath; }
    bool selectItemByPath(const QString& path) override {
        selected << path;
        return true;
    }
};

// The tag and the time view record the same calls.
template <class Interface>
class FakeGroupedView : public Interface {
public:
    QWidget widget;
    struct Redraw {
        QString folder;
        int type;
    };
    std::vector<Redraw> redraws;
    QWidget* Widget() override { return &widget; }
    void RedrawList(const QString& folder, int viewType, const QString&) override {
        redraws.push_back({folder, viewType});
    }
    // The last redraw doubles as the current state. Before the first one the folder is empty and
    // the view type 0.
    QString GetFolder() const override {
        return redraws.empty() ? QString() : redraws.back().folder;
    }
    int GetViewType() const override { return redraws.empty() ? 0 : redraws.back().type; }
    QString GetFilter() const override { return {}; }
};
using FakeTagView = FakeGroupedView<ICTagView>;
using FakeTimeView = FakeGroupedView<ICTimeView>;

class FakeSearchView : public ICFileSearchedListView {
public:
    QWidget widget;
    int fills = 0;
    QStringList copyList, selected;
    QWidget* Widget() override { return &widget; }
    // Borrowed and never dereferenced here; it serves to compare which search filled the view.
    ControlCore::FileSearch* filledFrom = nullptr;
    void ReceiveFileInfo(ControlCore::FileSearch* search, int) override {
        filledFrom = search;
        ++fills;
    }
    QStringList GetAllCopyList() const override { return copyList; }
    // The prefix differs from the file list's, "found2" against "row2", so a path shows which fake
    // it came from.
    QString GetItemPath(int row) const override { return QStringLiteral("found%1").arg(row); }
    bool selectItemByPath(const QString& path) override {
        selected << path;
        return true;
    }
};

}  // namespace filemanager_test
