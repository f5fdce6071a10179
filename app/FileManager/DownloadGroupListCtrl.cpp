#include "FileManager/DownloadGroupListCtrl.h"

#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[APP] ";
}

CDownloadGroupList::CDownloadGroupList(CBackgroundPackages& packages, QWidget* parent)
    : CDownloadTileList(packages, parent) {
    ORVI_LOG(1, kLogPrefix, "CDownloadGroupList()");
}

CDownloadGroupList::~CDownloadGroupList() {
    ORVI_LOG(1, kLogPrefix, "~CDownloadGroupList()");
    StopThumbnailThread();
}

std::vector<CDownloadTileList::LoaderRecord> CDownloadGroupList::LoaderRecords() const {
    std::vector<LoaderRecord> records;
    records.reserve(m_packages.m_offered.size());
    for (const CImgDownData& d : m_packages.m_offered)
        records.push_back(
            {d.m_title, d.m_previewUrl, d.m_previewFile, d.m_landscape != 0, d.m_checked != 0});
    return records;
}

bool CDownloadGroupList::IsChecked(int record) const {
    return m_packages.m_offered.at(static_cast<size_t>(record)).m_checked != 0;
}

void CDownloadGroupList::SetChecked(int record, bool checked) {
    m_packages.m_offered.at(static_cast<size_t>(record)).m_checked = checked ? 1 : 0;
}

QString CDownloadGroupList::TilePicture(int record) const {
    return m_packages.m_offered.at(static_cast<size_t>(record)).m_previewFile;
}

bool CDownloadGroupList::IsLandscape(int record) const {
    return m_packages.m_offered.at(static_cast<size_t>(record)).m_landscape != 0;
}

void CDownloadGroupList::SetPreviewFile(int record, const QString& path) {
    m_packages.m_offered.at(static_cast<size_t>(record)).m_previewFile = path;
}
