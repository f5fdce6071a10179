#pragma once

// The library's pages grouped by the month of their last change, newest month first, each with
// its pages newest first, or the pages of one month. A double click or Enter opens the note at
// that page. A request for what is already loading is ignored, except type 11.

#include <QWidget>

#include "FileManager/GroupedPageList.h"
#include "FileManager/LibraryViews.h"

class CTimeViewListCtrl : public CGroupedPageList {
    Q_OBJECT

public:
    explicit CTimeViewListCtrl(QWidget* parent = nullptr) : CGroupedPageList(true, parent) {}
};

class CTimeView : public QWidget, public ICTimeView {
    Q_OBJECT

public:
    explicit CTimeView(QWidget* parent = nullptr);
    ~CTimeView() override;

    QWidget* Widget() override { return this; }
    // Types 10 and 11 every month of the folder, 12 the month the filter names; others are only
    // kept.
    void RedrawList(const QString& folder, int viewType, const QString& filter) override;
    QString GetFolder() const override { return m_folder; }
    int GetViewType() const override { return m_viewType; }
    QString GetFilter() const override { return m_filter; }
    void SetViewType(int viewType) { m_viewType = viewType; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    void SetFolder(const QString& folder) { m_folder = folder; }
    int StopLoading();
    bool IsLoading() const { return m_list->IsLoading(); }
    int GetItemCount() const { return m_list->GetItemCount(); }
    int SetSelectionMark(int item) { return m_list->SetSelectionMark(item); }
    int GetSelectionMark() const { return m_list->GetSelectionMark(); }
    void FocusList() { m_list->setFocus(Qt::OtherFocusReason); }
    QWidget* GetFocusWindow() const;
    bool SetItemState(int item, bool selected);
    void ClearSelection() { m_list->ClearSelection(); }

    CTimeViewListCtrl* listCtrl() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CTimeViewListCtrl* m_list;
    int m_viewType = 10;
    QString m_filter;
    QString m_folder;
};
