#pragma once

// The library's pages grouped by the month of their last change, newest month first, each with
// its pages newest first, or the pages of one month. A double click or Enter opens the note at
// that page. A request for what is already loading is ignored, except type 11.

#include "FileManager/GroupedPageList.h"
#include "FileManager/LibraryViews.h"

class CTimeViewListCtrl : public CGroupedPageList {
    Q_OBJECT

public:
    explicit CTimeViewListCtrl(QWidget* parent = nullptr) : CGroupedPageList(true, parent) {}
};

class CTimeView : public CGroupedPageView, public ICTimeView {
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
    int StopLoading();
    bool IsLoading() const { return m_list->IsLoading(); }

    CTimeViewListCtrl* listCtrl() const { return static_cast<CTimeViewListCtrl*>(m_list); }
};
