/*
 * Runs one modal dialog for each insert command and hands its result to the caller through output
 * parameters, which are written only when the dialog ends with IDOK. The dialogs live on the stack
 * for a single call, except the map dialog: m_map keeps it between RunMap calls so that a retake
 * can show it again, until ClearMapCaptureFolder or the destructor deletes it.
 */
#include "Object/WebCamChoosers.h"

#include <QCoreApplication>
#include <QFile>

#include "Common/KavelDialog.h"
#include "Object/MapPage.h"
#include "Object/ObjectClipartShapeSelectDlg.h"
#include "Object/ObjectGoogleMapsCapturePreviewDlg.h"
#include "Object/ObjectGoogleMapsDlg.h"
#include "Object/ObjectYoutubeListDlg.h"
#include "Object/RecordVideoDlg.h"
#include "Object/TakePictureDlg.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kChoosersLog = "[APP] ";

}  // namespace

CWebCamChoosers::CWebCamChoosers(WebCamBackendFactory backends, QString cacheFolder)
    : m_backends(std::move(backends)), m_cacheFolder(std::move(cacheFolder)) {}

// The QPointer turns null if the dialog's parent has already destroyed it, so the dialog is not
// deleted twice.
CWebCamChoosers::~CWebCamChoosers() {
    delete m_map.data();
}

bool CWebCamChoosers::Offers(int command) const {
    return command == CNoteUndoRedoBar::ID_INSERT_TAKE_PICTURE ||
           command == CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO ||
           command == CNoteUndoRedoBar::ID_INSERT_CLIP_ART ||
           command == CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO ||
           command == CNoteUndoRedoBar::ID_INSERT_MAP;
}

int CWebCamChoosers::TakePicture(QWidget* parent, const QString& path) {
    CTakePictureDlg dialog(parent, m_backends);
    // An empty folder keeps the default that the dialog's constructor has set.
    if (!m_cacheFolder.isEmpty()) dialog.SetCacheFolder(m_cacheFolder);
    const int result = dialog.DoModal();
    if (result != IDOK) return result;
    const QString taken = dialog.GetPicturePath();
    // The caller's file in its own private folder takes the picture's place.
    QFile::remove(path);
    // QFile::rename does not overwrite, which is why the old file is removed first. If the rename
    // fails, a copy is tried, and the private file is removed whether or not that works.
    if (!QFile::rename(taken, path)) {
        const bool copied = QFile::copy(taken, path);
        QFile::remove(taken);
        if (!copied) {
            ORVI_LOG(0, kChoosersLog, "CWebCamChoosers: the picture was not moved to %s",
                     QFile::encodeName(path).constData());
            return IDCANCEL;
        }
    }
    return IDOK;
}

// The recording stays where the dialog wrote it; only its path is handed over, and the caller's
// string is untouched unless the result is IDOK.
int CWebCamChoosers::RecordVideo(QWidget* parent, QString* recording) {
    CRecordVideoDlg dialog(parent, m_backends);
    if (!m_cacheFolder.isEmpty()) dialog.SetCacheFolder(m_cacheFolder);
    const int result = dialog.DoModal();
    if (result == IDOK) *recording = dialog.GetVideoPath();
    return result;
}

// Deleting the dialog resets m_map to null, which makes the next RunMap build a new one.
void CWebCamChoosers::ClearMapCaptureFolder() {
    CObjectGoogleMapsDlg::MakeCacheFolder();
    delete m_map.data();
}

int CWebCamChoosers::RunMap(QWidget* parent, bool reopen, QString* picture, QString* geo,
                            QString* address) {
    // Checked before a map dialog is made; without a service the user gets a message and the
    // caller sees a plain IDCANCEL.
    if (!MapPage::IsServiceSet()) {
        ORVI_LOG(0, "[WebCamChoosers] ", "RunMap(): no map service is set");
        COneButtonDialog box(parent);
        box.SetTitle(QCoreApplication::translate("Kavel", "Map"));
        box.SetMessage(QCoreApplication::translate("Kavel", "No map service is set."));
        box.m_strSubMessage = QCoreApplication::translate(
            "Kavel", "Set Map/Host and Map/ApiKey in the settings to show maps.");
        box.m_strButtonText = KavelString(59448);
        box.DoModal();
        return IDCANCEL;
    }
    // The kept dialog is used again only under the same parent. With another parent, or after the
    // old parent destroyed it, a new one is made.
    if (m_map == nullptr || m_map->parentWidget() != parent) {
        delete m_map.data();
        m_map = new CObjectGoogleMapsDlg(parent);
    }
    // Set on each run, since a reused dialog would otherwise keep the value of the run before.
    m_map->m_bRetake = reopen;
    const int result = m_map->DoModal();
    if (result != IDOK) return result;
    *picture = m_map->GetImagePath();
    *geo = m_map->GetLatLng();
    *address = m_map->GetAddress();
    return result;
}

int CWebCamChoosers::RunMapPreview(QWidget* parent, const QString& picture) {
    CObjectGoogleMapsCapturePreviewDlg preview(parent);
    preview.SetImagePath(picture);
    return preview.DoModal();
}

int CWebCamChoosers::RunWebVideoList(QWidget* parent, QString* videoId, QString* thumbnail) {
    CObjectYoutubeListDlg dialog(parent);
    const int result = dialog.DoModal();
    // A cancelled search returns here, so the caller's strings keep their old values.
    if (result != IDOK) return result;
    *videoId = dialog.GetSelectedVideoId();
    *thumbnail = dialog.GetSelectedThumbnailPath();
    return result;
}

// The selection is read after DoModal has returned but while the dialog still exists, as it is
// gone at the end of this call.
int CWebCamChoosers::RunClipArt(QWidget* parent, QString* path, int* itemId, int* tab) {
    CObjectClipartShapeSelectDlg dialog(parent);
    const int result = dialog.DoModal();
    if (result != IDOK) return result;
    *path = dialog.getSelectMainStr();
    *itemId = dialog.getSelectMainID();
    *tab = dialog.getCurrentTabNumber();
    return IDOK;
}
