// The editor's insertion of objects the insertion dialogs and drops hand it: pictures (one, or
// many behind a progress dialog while a worker decodes them), clip art, shapes, map captures,
// video files shown by their first frame and web videos shown by their thumbnail.

#include <QApplication>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "MultiImageInsertion/MultiImageInsertion.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectListener.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kInsertLogPrefix = "[APP] ";
// The "Type" of each inserted kind.
constexpr int kTypeImage = 1;
constexpr int kTypeClipArt = 3;
constexpr int kTypeMap = 5;
constexpr int kTypeShape = 7;
constexpr int kTypeVideo = 12;
constexpr int kTypeWebVideo = 14;
// Notices.
constexpr int kUnsupportedImage = 2351;
constexpr int kUnsupportedVideo = 2350;
// The video thumbnail: fitted into this square; no frame within the wait is none.
constexpr int kVideoThumbnailSide = 300;
constexpr int kVideoFrameWaitMs = 5000;
// The video mark's distance from the top and the right edge.
constexpr int kVideoMarkInset = 7;
// The pictures the thumbnails carry.
constexpr const char* kVideoMark = ":/kavel/PNG/1929.png";
constexpr const char* kWebVideoPlayMark = ":/kavel/PNG/1927.png";
constexpr const char* kWebVideoBand = ":/kavel/PNG/1928.png";

QString InsertText(int id) {
    switch (id) {
        case kUnsupportedImage:
            return QCoreApplication::translate("Kavel", "Unsupported image file");
        case kUnsupportedVideo:
            return QCoreApplication::translate("Kavel", "Unsupported video format.");
        default:
            return KavelString(id);
    }
}

// A picture of the program, or a plain stand-in of its size while the program has none.
QImage MarkPicture(const char* resource, QSize size, QColor colour) {
    QImage image(QString::fromLatin1(resource));
    if (!image.isNull()) return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

bool LoadsAsImage(const QString& path) {
    // Only regular files are read: a folder has no picture and a FIFO would block the reader.
    std::error_code ec;
    if (path.isEmpty() || !std::filesystem::is_regular_file(path.toStdString(), ec)) return false;
    QImageReader reader(path);
    return reader.canRead() && !reader.read().isNull();
}

// The picture over white, as an SDK bitmap that owns a copy of its pixels.
Orvi::Bitmap* OwnedBitmapOf(const QImage& picture, int height) {
    QImage white(picture.size(), QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    {
        QPainter painter(&white);
        painter.drawImage(0, 0, picture);
    }
    if (height <= 0 || height > white.height()) return nullptr;
    return Orvi::BitmapFactory::CreateBitmap(white.constBits(), white.width(), height,
                                             static_cast<int>(white.bytesPerLine()),
                                             Orvi::Bitmap::FORMAT_ARGB32, false);
}

// The dialog every view makes for a multi-picture insert, as the program installs it.
std::function<std::unique_ptr<IInsertProgressDialog>()>& InsertDialogMaker() {
    static std::function<std::unique_ptr<IInsertProgressDialog>()> maker;
    return maker;
}

ControlCore::MultiImageInsertion::WorkerStarter& InsertWorkerStarter() {
    static ControlCore::MultiImageInsertion::WorkerStarter starter;
    return starter;
}

// Without a dialog the view waits in a plain loop until the insertion ends.
class WaitWithoutDialog : public IInsertProgressDialog {
public:
    void Run(QWidget*, const QStringList&) override {
        if (m_ended) return;
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    void Step(int) override {}
    void End() override {
        m_ended = true;
        if (m_loop != nullptr) m_loop->quit();
    }

private:
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
};

}  // namespace

// The running multi-picture insertion: the worker, its progress and end listeners and the
// progress dialog.
struct NoteEditViewInsertState : ControlCore::ObjectListener::OnProgressUpdate,
                                 ControlCore::MultiImageInsertion::EndListener {
    explicit NoteEditViewInsertState(CNoteEditView* owner) : view(owner) {}
    void onProgressUpdate(int percent) override {
        // Posted: the dialog steps in the view's own turn, before the next picture lands.
        PostKavelMessage(view.data(), UM_NOTE_INSERT_PROGRESS, 0, percent);
    }
    void onMultiImageInsertionEnd(int message, bool) override {
        PostKavelMessage(view.data(), message, 0, 0);
    }
    QPointer<CNoteEditView> view;
    std::unique_ptr<ControlCore::MultiImageInsertion> insertThread;
    IInsertProgressDialog* insertLoadingDialog = nullptr;
    std::unique_ptr<IInsertProgressDialog> ownDialog;
    bool stopAsked = false;
};

void CNoteEditView::SetInsertProgressDialog(IInsertProgressDialog* dialog) {
    m_impl->insertDialogFactory = dialog;
}

void CNoteEditView::SetInsertProgressDialogMaker(
    std::function<std::unique_ptr<IInsertProgressDialog>()> maker) {
    InsertDialogMaker() = std::move(maker);
}

void CNoteEditView::SetInsertWorkerStarter(
    ControlCore::MultiImageInsertion::WorkerStarter starter) {
    InsertWorkerStarter() = std::move(starter);
}

IInsertProgressDialog* CNoteEditView::MakeInsertDialog(NoteEditViewInsertState& state) {
    if (m_impl->insertDialogFactory != nullptr) return m_impl->insertDialogFactory;
    if (InsertDialogMaker()) state.ownDialog = InsertDialogMaker()();
    if (state.ownDialog == nullptr) state.ownDialog = std::make_unique<WaitWithoutDialog>();
    return state.ownDialog.get();
}

bool CNoteEditView::IsMultiInsertRunning() const {
    return m_impl->insert != nullptr;
}

Orvi::Rect CNoteEditView::InsertPlacementRect() const {
    const QPoint topLeft = mapToGlobal(rect().topLeft());
    const QPoint bottomRight = mapToGlobal(rect().bottomRight());
    return Orvi::Rect{topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

bool CNoteEditView::MakeInsertImageCacheFolder() {
    const QString folder = QString::fromStdString(getInsertImageCacheFolder());
    if (folder.isEmpty()) return false;
    QDir dir(folder);
    if (dir.exists()) {
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            QFile entry(file.absoluteFilePath());
            if (entry.remove())
                ORVI_LOG(1, kInsertLogPrefix, "MakeCacheFolder( Success : %s )",
                         file.fileName().toUtf8().constData());
            else
                ORVI_LOG(1, kInsertLogPrefix, "MakeCacheFolder( Fail : %s : %s )",
                         file.fileName().toUtf8().constData(),
                         entry.errorString().toUtf8().constData());
        }
        return true;
    }
    if (!QDir().mkpath(folder)) {
        ORVI_LOG(1, kInsertLogPrefix, "MakeCacheFolder(make folder failed!)");
        return false;
    }
    return true;
}

intptr_t CNoteEditView::OnInsertImage(const QStringList& paths) {
    if (paths.isEmpty()) return 0;
    const QPointer<CNoteEditView> alive(this);
    if (paths.size() == 1)
        insertSingleImage(paths.front());
    else
        insertMultiImage(paths);
    // The view may have gone while the insertion's dialog ran.
    if (alive.isNull()) return 1;
    setFocus();
    return 1;
}

void CNoteEditView::insertSingleImage(const QString& path) {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (path.isEmpty() || objects == nullptr) return;
    if (!LoadsAsImage(path)) {
        ShowNotice(kUnsupportedImage, InsertText(kUnsupportedImage));
        return;
    }
    MakeInsertImageCacheFolder();
    objects->insertImage(path, InsertPlacementRect(), kTypeImage);
    MakeInsertImageCacheFolder();
}

void CNoteEditView::insertMultiImage(const QStringList& paths) {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (objects == nullptr || m_impl->insert != nullptr) return;
    MakeInsertImageCacheFolder();
    QStringList loadable;
    for (const QString& path : paths) {
        if (LoadsAsImage(path)) loadable.push_back(path);
    }
    if (loadable.size() != paths.size())
        ShowNotice(kUnsupportedImage, InsertText(kUnsupportedImage));
    QStringList names;
    for (const QString& path : loadable) names.push_back(QFileInfo(path).fileName());

    auto state = std::make_shared<NoteEditViewInsertState>(this);
    state->insertLoadingDialog = MakeInsertDialog(*state);
    objects->setOnProgressUpdateListener(state.get());
    state->insertThread = std::make_unique<ControlCore::MultiImageInsertion>(objects);
    state->insertThread->setWorkerStarter(InsertWorkerStarter());
    m_impl->insert = state;
    // Without pictures nothing starts and the insertion ends at once.
    const bool started =
        !loadable.isEmpty() &&
        state->insertThread->start(loadable, InsertPlacementRect(), kTypeImage, state.get());
    const QPointer<CNoteEditView> alive(this);
    if (started) state->insertLoadingDialog->Run(this, names);
    // A view destroyed while the dialog ran has stopped the insertion already.
    if (alive.isNull()) return;
    FinishMultiInsert();
}

void CNoteEditView::InsertBitmapsBehindDialog(const Orvi::List* bitmaps, const Orvi::List* names,
                                              int count, Orvi::Rect rect) {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (objects == nullptr || m_impl->insert != nullptr || count <= 0) return;
    auto state = std::make_shared<NoteEditViewInsertState>(this);
    IInsertProgressDialog* dialog = MakeInsertDialog(*state);
    state->insertLoadingDialog = dialog;
    objects->setOnProgressUpdateListener(state.get());
    state->insertThread = std::make_unique<ControlCore::MultiImageInsertion>(objects);
    state->insertThread->setWorkerStarter(InsertWorkerStarter());
    m_impl->insert = state;
    // The worker hands the pictures over one at a time; each one steps the dialog.
    const bool started = state->insertThread->start(bitmaps, names, rect, kTypeImage, state.get());
    const QPointer<CNoteEditView> alive(this);
    if (started) dialog->Run(this, QStringList(count, QString()));
    // A view destroyed while the dialog ran has stopped and joined the worker already.
    if (alive.isNull()) return;
    m_impl->insert.reset();
    // Stops a worker that still runs and waits for it: the lists are the caller's again.
    state->insertThread.reset();
    if (objects->getOnProgressUpdateListener() == state.get())
        objects->setOnProgressUpdateListener(nullptr);
    objects->setMultiInsertStatus(false);
}

void CNoteEditView::StopMultiInsertForClose() {
    const std::shared_ptr<NoteEditViewInsertState> state = m_impl->insert;
    if (state == nullptr) return;
    // The worker stops and is joined while the object manager and its note still exist; the
    // dialog's loop then ends.
    state->insertThread.reset();
    if (ControlCore::ObjectManager* objects = Listeners().objectManager.get()) {
        if (objects->getOnProgressUpdateListener() == state.get())
            objects->setOnProgressUpdateListener(nullptr);
        objects->setMultiInsertStatus(false);
    }
    m_impl->insert.reset();
    if (state->insertLoadingDialog != nullptr) state->insertLoadingDialog->End();
}

void CNoteEditView::FinishMultiInsert() {
    const std::shared_ptr<NoteEditViewInsertState> state = std::move(m_impl->insert);
    m_impl->insert.reset();
    if (state == nullptr) return;
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    // Stops a worker that still runs (a dialog that ended otherwise) and waits for it.
    state->insertThread.reset();
    if (objects != nullptr) {
        if (objects->getOnProgressUpdateListener() == state.get())
            objects->setOnProgressUpdateListener(nullptr);
        objects->setMultiInsertStatus(false);
        objects->closePanel();
        objects->selectFirstObjectInCurrentPageDoc();
    }
    MakeInsertImageCacheFolder();
}

intptr_t CNoteEditView::OnInsertProgress(intptr_t step) {
    const std::shared_ptr<NoteEditViewInsertState> state = m_impl->insert;
    if (state != nullptr && state->insertLoadingDialog != nullptr)
        state->insertLoadingDialog->Step(static_cast<int>(step));
    return 0;
}

intptr_t CNoteEditView::OnImageMultiInsertFinished() {
    const std::shared_ptr<NoteEditViewInsertState> state = m_impl->insert;
    // A late end, after the insertion was finished, changes nothing.
    if (state == nullptr || state->insertThread == nullptr) return 0;
    if (state->insertLoadingDialog != nullptr)
        state->insertLoadingDialog->End();
    else
        FinishMultiInsert();
    return 0;
}

intptr_t CNoteEditView::OnInsertMultiImageForceStop() {
    InsertMultiImageThreadStop();
    setFocus();
    return 1;
}

void CNoteEditView::InsertMultiImageThreadStop() {
    const std::shared_ptr<NoteEditViewInsertState> state = m_impl->insert;
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (state == nullptr || objects == nullptr || state->stopAsked ||
        !objects->getMultiInsertStatus())
        return;
    state->stopAsked = true;
    // The worker stops before its next picture; what landed stays. The end message follows.
    if (state->insertThread != nullptr) state->insertThread->stop();
}

intptr_t CNoteEditView::OnInsertClipartImage(const QString& path) {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (path.isEmpty()) return 0;
    if (objects != nullptr) objects->insertImage(path, InsertPlacementRect(), kTypeClipArt);
    setFocus();
    return 1;
}

intptr_t CNoteEditView::OnInsertShapeImage(const QString& path) {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (path.isEmpty()) return 0;
    if (objects != nullptr) objects->insertShapeImage(path, 1, InsertPlacementRect(), kTypeShape);
    setFocus();
    return 1;
}

intptr_t CNoteEditView::OnInsertMap(const QStringList& parts) {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    // The picture, its geo data and the address: a shorter payload inserts nothing.
    if (parts.size() < 3) return 0;
    if (objects != nullptr)
        objects->insertMapImage(parts.at(0), parts.at(1), InsertPlacementRect(), kTypeMap,
                                parts.at(2));
    setFocus();
    return 1;
}

QImage CNoteEditView::MarkVideoThumbnail(const QImage& thumbnail, const QImage& mark) {
    QImage marked = thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&marked);
    painter.drawImage(marked.width() - kVideoMarkInset - mark.width(), kVideoMarkInset, mark);
    return marked;
}

QImage CNoteEditView::ComposeWebVideoThumbnail(const QImage& thumbnail, const QImage& playMark,
                                               const QImage& band) {
    QImage composed = thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = composed.width(), h = composed.height();
    const int pw = playMark.width(), ph = playMark.height();
    QPainter painter(&composed);
    painter.drawImage(QRect(w / 2 - pw, h / 2 - ph, 2 * pw, 2 * ph), playMark);
    painter.drawImage(QRect(0, 0, w, static_cast<int>(band.height() * 1.5)), band);
    return composed;
}

QImage CNoteEditView::GetVideoThumbnail(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return QImage();
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    QEventLoop loop;
    QImage frame;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop,
                     [&](const QVideoFrame& videoFrame) {
                         if (!frame.isNull() || !videoFrame.isValid()) return;
                         frame = videoFrame.toImage();
                         if (!frame.isNull()) loop.quit();
                     });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&] { loop.quit(); });
    QObject::connect(
        &player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia)
                loop.quit();
        });
    QTimer::singleShot(kVideoFrameWaitMs, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
    if (frame.isNull() && player.error() == QMediaPlayer::NoError) loop.exec();
    player.stop();
    if (frame.isNull()) return QImage();
    // The picture owns its pixels: nothing of the player's frame is kept.
    return frame
        .scaled(kVideoThumbnailSide, kVideoThumbnailSide, Qt::KeepAspectRatio,
                Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .copy();
}

intptr_t CNoteEditView::OnInsertVideo(const QString& path) {
    if (path.isEmpty()) return 0;
    const QImage thumbnail = GetVideoThumbnail(path);
    if (thumbnail.isNull()) {
        ShowNotice(kUnsupportedVideo, InsertText(kUnsupportedVideo));
        setFocus();
        return 1;
    }
    const QImage marked =
        MarkVideoThumbnail(thumbnail, MarkPicture(kVideoMark, QSize(40, 40), QColor(40, 40, 40)));
    // One row less than the thumbnail, as the object layer draws it.
    Orvi::Bitmap* bitmap = OwnedBitmapOf(marked, marked.height() - 1);
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (bitmap != nullptr && objects != nullptr)
        objects->insertVideo(path, bitmap, InsertPlacementRect(), kTypeVideo);
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
    setFocus();
    return 1;
}

intptr_t CNoteEditView::OnInsertYoutube(const QString& videoId, const QString& thumbnailPath) {
    if (videoId.isEmpty() || thumbnailPath.isEmpty()) return 0;
    const QImage thumbnail(thumbnailPath);
    if (!thumbnail.isNull()) {
        const QImage composed = ComposeWebVideoThumbnail(
            thumbnail, MarkPicture(kWebVideoPlayMark, QSize(32, 32), QColor(200, 30, 30)),
            MarkPicture(kWebVideoBand, QSize(16, 20), QColor(0, 0, 0, 160)));
        Orvi::Bitmap* bitmap = OwnedBitmapOf(composed, composed.height());
        ControlCore::ObjectManager* objects = Listeners().objectManager.get();
        if (bitmap != nullptr && objects != nullptr)
            objects->insertYoutube(videoId, thumbnailPath, bitmap, InsertPlacementRect(),
                                   kTypeWebVideo);
        Orvi::BitmapFactory::DestroyBitmap(bitmap);
    }
    setFocus();
    return 1;
}
