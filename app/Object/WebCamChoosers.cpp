#include "Object/WebCamChoosers.h"

#include <QFile>

#include "Common/KavelDialog.h"
#include "Object/ObjectClipartShapeSelectDlg.h"
#include "Object/ObjectYoutubeListDlg.h"
#include "Object/RecordVideoDlg.h"
#include "Object/TakePictureDlg.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kChoosersLog = "[APP] ";

}  // namespace

CWebCamChoosers::CWebCamChoosers(WebCamBackendFactory backends, QString cacheFolder)
    : m_backends(std::move(backends)), m_cacheFolder(std::move(cacheFolder)) {}

bool CWebCamChoosers::Offers(int command) const {
    return command == CNoteUndoRedoBar::ID_INSERT_TAKE_PICTURE ||
           command == CNoteUndoRedoBar::ID_INSERT_RECORD_VIDEO ||
           command == CNoteUndoRedoBar::ID_INSERT_CLIP_ART ||
           command == CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO;
}

int CWebCamChoosers::TakePicture(QWidget* parent, const QString& path) {
    CTakePictureDlg dialog(parent, m_backends);
    if (!m_cacheFolder.isEmpty()) dialog.SetCacheFolder(m_cacheFolder);
    const int result = dialog.DoModal();
    if (result != IDOK) return result;
    const QString taken = dialog.GetPicturePath();
    // The caller's file in its own private folder takes the picture's place.
    QFile::remove(path);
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

int CWebCamChoosers::RecordVideo(QWidget* parent, QString* recording) {
    CRecordVideoDlg dialog(parent, m_backends);
    if (!m_cacheFolder.isEmpty()) dialog.SetCacheFolder(m_cacheFolder);
    const int result = dialog.DoModal();
    if (result == IDOK) *recording = dialog.GetVideoPath();
    return result;
}

int CWebCamChoosers::RunMap(QWidget*, bool, QString*, QString*, QString*) {
    return IDCANCEL;
}

int CWebCamChoosers::RunMapPreview(QWidget*, const QString&) {
    return IDCANCEL;
}

int CWebCamChoosers::RunWebVideoList(QWidget* parent, QString* videoId, QString* thumbnail) {
    CObjectYoutubeListDlg dialog(parent);
    const int result = dialog.DoModal();
    if (result != IDOK) return result;
    *videoId = dialog.GetSelectedVideoId();
    *thumbnail = dialog.GetSelectedThumbnailPath();
    return result;
}

int CWebCamChoosers::RunClipArt(QWidget* parent, QString* path, int* itemId, int* tab) {
    CObjectClipartShapeSelectDlg dialog(parent);
    const int result = dialog.DoModal();
    if (result != IDOK) return result;
    *path = dialog.getSelectMainStr();
    *itemId = dialog.getSelectMainID();
    *tab = dialog.getCurrentTabNumber();
    return IDOK;
}
