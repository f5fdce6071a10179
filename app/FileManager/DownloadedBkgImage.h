#pragma once

// The downloads dialog's second page: the list of the downloaded packages, or a text when there
// are none.

#include <QWidget>

#include "FileManager/DownloadedBackgrounds.h"

class CDownloadedGroupList;
class QLabel;

class CDownloadedBkgImage : public QWidget {
    Q_OBJECT

public:
    CDownloadedBkgImage(CBackgroundPackages& packages, QWidget* parent);
    ~CDownloadedBkgImage() override;

    // First display: a new list, or the empty-state text when nothing is downloaded.
    void ShowList();
    // Display after a change: the text when nothing is left, else the list filled again.
    void RefreshList();
    CDownloadedGroupList* List() const { return m_list; }
    QLabel* EmptyText() const { return m_text; }

Q_SIGNALS:
    void listCreated(CDownloadedGroupList* list);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void MakeList(int verticalSpacing);

    CBackgroundPackages& m_packages;
    CDownloadedGroupList* m_list = nullptr;
    QLabel* m_text;
};
