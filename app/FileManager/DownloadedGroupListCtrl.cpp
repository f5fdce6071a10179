/*
 * Supplies the shared tile list with the records in m_downloaded, whose vector index serves as
 * record and item number.
 */
#include "FileManager/DownloadedGroupListCtrl.h"

#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[APP] ";
}

CDownloadedGroupList::CDownloadedGroupList(CBackgroundPackages& packages, QWidget* parent)
    : CDownloadTileList(packages, parent) {
    ORVI_LOG(1, kLogPrefix, "CDownloadedGroupList()");
}

// The loader is stopped here, while this class's overrides can still be called; taking the last
// results needs RecordCount and IsLandscape.
CDownloadedGroupList::~CDownloadedGroupList() {
    ORVI_LOG(1, kLogPrefix, "~CDownloadedGroupList()");
    StopThumbnailThread();
}

// The copy keeps the order of m_downloaded, because the loader reports its tiles by position. The
// preview address stays empty, as this list fetches nothing.
std::vector<CDownloadTileList::LoaderRecord> CDownloadedGroupList::LoaderRecords() const {
    std::vector<LoaderRecord> records;
    records.reserve(m_packages.m_downloaded.size());
    for (const CImgDownloadedData& d : m_packages.m_downloaded)
        records.push_back(
            {d.m_name, QString(), d.m_previewPath, d.m_landscape != 0, d.m_checked != 0});
    return records;
}

// at() throws for a number outside the list; a negative one becomes a huge size_t and throws as
// well.
bool CDownloadedGroupList::IsChecked(int record) const {
    return m_packages.m_downloaded.at(static_cast<size_t>(record)).m_checked != 0;
}

void CDownloadedGroupList::SetChecked(int record, bool checked) {
    m_packages.m_downloaded.at(static_cast<size_t>(record)).m_checked = checked ? 1 : 0;
}

QString CDownloadedGroupList::TilePicture(int record) const {
    return m_packages.m_downloaded.at(static_cast<size_t>(record)).m_previewPath;
}

bool CDownloadedGroupList::IsLandscape(int record) const {
    return m_packages.m_downloaded.at(static_cast<size_t>(record)).m_landscape != 0;
}

bool CDownloadedGroupList::ForwardsKey(int key) const {
    return key == Qt::Key_Delete || CDownloadTileList::ForwardsKey(key);
}
