#pragma once

// The downloads dialog's first page: the list of the items the content server offers.

#include <QWidget>

#include "FileManager/BackgroundDownload.h"

class CDownloadGroupList;

class CDownloadsBKGImages : public QWidget {
    Q_OBJECT

public:
    CDownloadsBKGImages(CBackgroundPackages& packages, QWidget* parent);
    ~CDownloadsBKGImages() override;

    void SetDownloadPlaces(const std::string& downloadFolder, const bkdownload::Limits& limits);
    // Deletes the list if there is one and creates a new one, filled by its loader.
    void CreateList();
    CDownloadGroupList* List() const { return m_list; }

Q_SIGNALS:
    // A new list was made (the dialog connects to it).
    void listCreated(CDownloadGroupList* list);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CBackgroundPackages& m_packages;
    CDownloadGroupList* m_list = nullptr;
    std::string m_downloadFolder;
    bkdownload::Limits m_limits;
};
