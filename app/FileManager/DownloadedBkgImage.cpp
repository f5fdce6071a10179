/*
 * Shows either the list of downloaded packages or a text, depending on whether m_downloaded is
 * empty. ShowList builds a new list each time, while RefreshList refills the present one and
 * builds one if needed. Both may delete the list, so a pointer obtained from List() has to be
 * fetched again afterwards.
 */
#include "FileManager/DownloadedBkgImage.h"

#include <QLabel>
#include <QResizeEvent>

#include "Common/KavelDialog.h"
#include "FileManager/DownloadedGroupListCtrl.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[APP] ";
constexpr int kEmptyTextId = 3416;
}  // namespace

CDownloadedBkgImage::CDownloadedBkgImage(CBackgroundPackages& packages, QWidget* parent)
    : QWidget(parent), m_packages(packages), m_text(new QLabel(this)) {
    ORVI_LOG(1, kLogPrefix, "CDownloadedBkgImage()");
    resize(605, 380);
    m_text->setObjectName(QStringLiteral("emptyText"));
    m_text->setGeometry(0, 0, 593, 377);
    m_text->setFont(KavelDialogFont(400));
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->setText(KavelString(kEmptyTextId));
    m_text->hide();
}

CDownloadedBkgImage::~CDownloadedBkgImage() {
    delete m_list;
}

// Expects that no list exists, as m_list is overwritten. listCreated goes out before Construct so
// that the receiver is connected before the loader starts.
void CDownloadedBkgImage::MakeList(int verticalSpacing) {
    m_list = new CDownloadedGroupList(m_packages, this);
    m_list->setGeometry(rect());
    m_list->SetItemSize(QSize(163, verticalSpacing));
    Q_EMIT listCreated(m_list);
    m_list->Construct();
    m_list->show();
}

void CDownloadedBkgImage::ShowList() {
    delete m_list;
    m_list = nullptr;
    if (m_packages.m_downloaded.empty()) {
        m_text->show();
        return;
    }
    m_text->hide();
    MakeList(187);
}

void CDownloadedBkgImage::RefreshList() {
    if (m_packages.m_downloaded.empty()) {
        delete m_list;
        m_list = nullptr;
        m_text->show();
        return;
    }
    m_text->hide();
    if (m_list == nullptr) {
        MakeList(177);
        return;
    }
    // The same list object is filled again, so its signal connections and its cell height remain.
    m_list->RedrawDownThumbList();
}

void CDownloadedBkgImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_list) m_list->setGeometry(rect());
}
