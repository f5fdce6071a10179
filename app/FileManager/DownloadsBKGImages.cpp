/*
 * Holds the list of offered items and replaces it as a whole on each CreateList, handing the
 * download folder and limits to the new list.
 */
#include "FileManager/DownloadsBKGImages.h"

#include <QResizeEvent>

#include "FileManager/DownloadGroupListCtrl.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[APP] ";
}

CDownloadsBKGImages::CDownloadsBKGImages(CBackgroundPackages& packages, QWidget* parent)
    : QWidget(parent), m_packages(packages) {
    ORVI_LOG(1, kLogPrefix, "CDownloadsBKGImages()");
    resize(605, 380);
}

CDownloadsBKGImages::~CDownloadsBKGImages() {
    ORVI_LOG(1, kLogPrefix, "~CDownloadsBKGImages()");
    delete m_list;
}

// The values are kept for the next CreateList; a list that already exists does not receive them.
void CDownloadsBKGImages::SetDownloadPlaces(const std::string& downloadFolder,
                                            const bkdownload::Limits& limits) {
    m_downloadFolder = downloadFolder;
    m_limits = limits;
}

// The places must be set and the receivers connected before Construct, which starts the loader
// that uses the folder and limits and may report a network error.
void CDownloadsBKGImages::CreateList() {
    delete m_list;
    m_list = new CDownloadGroupList(m_packages, this);
    m_list->setGeometry(rect());
    m_list->SetDownloadPlaces(m_downloadFolder, m_limits);
    Q_EMIT listCreated(m_list);
    m_list->Construct();
    m_list->show();
}

void CDownloadsBKGImages::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_list) m_list->setGeometry(rect());
}
