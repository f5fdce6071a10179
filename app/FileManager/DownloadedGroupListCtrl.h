#pragma once

// The downloads dialog's list of the downloaded packages, grouped by orientation; its loader
// makes the tiles from the packages' preview pictures, without the network. Delete is forwarded
// to the dialog with the other keys.

#include "FileManager/DownloadTileList.h"

class CDownloadedGroupList : public CDownloadTileList {
    Q_OBJECT

public:
    CDownloadedGroupList(CBackgroundPackages& packages, QWidget* parent);
    ~CDownloadedGroupList() override;

protected:
    std::vector<LoaderRecord> LoaderRecords() const override;
    bool FetchesPreviews() const override { return false; }
    const char* LoaderName() const override { return "DownloadedThumbnailThread"; }
    int PortraitCount() const override { return m_packages.m_downloadedPortrait; }
    int LandscapeCount() const override { return m_packages.m_downloadedLandscape; }
    int RecordCount() const override { return static_cast<int>(m_packages.m_downloaded.size()); }
    bool IsChecked(int record) const override;
    void SetChecked(int record, bool checked) override;
    QString TilePicture(int record) const override;
    bool IsLandscape(int record) const override;
    bool ForwardsKey(int key) const override;
};
