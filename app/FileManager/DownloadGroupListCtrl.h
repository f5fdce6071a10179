#pragma once

// The downloads dialog's list of the items the content server offers, grouped by orientation;
// its loader fetches the previews still missing.

#include "FileManager/DownloadTileList.h"

class CDownloadGroupList : public CDownloadTileList {
    Q_OBJECT

public:
    CDownloadGroupList(CBackgroundPackages& packages, QWidget* parent);
    ~CDownloadGroupList() override;

protected:
    std::vector<LoaderRecord> LoaderRecords() const override;
    bool FetchesPreviews() const override { return true; }
    const char* LoaderName() const override { return "ThumbnailThread"; }
    int PortraitCount() const override { return m_packages.m_offeredPortrait; }
    int LandscapeCount() const override { return m_packages.m_offeredLandscape; }
    int RecordCount() const override { return static_cast<int>(m_packages.m_offered.size()); }
    bool IsChecked(int record) const override;
    void SetChecked(int record, bool checked) override;
    QString TilePicture(int record) const override;
    bool IsLandscape(int record) const override;
    void SetPreviewFile(int record, const QString& path) override;
};
