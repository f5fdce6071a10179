// The editor's clipboard object over QClipboard.

#include "Note/NoteObjectClipboard.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <memory>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/StringUtils.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "SdkText/SdkText.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/ObjectList.h"
#include "orvi/String.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kClipFileName = "/clipData.clip";
constexpr const char* kHtmlFormat = "text/html";
// The HTML read from the clipboard is held to this many bytes.
constexpr qsizetype kMaxHtmlBytes = qsizetype(16) << 20;

QClipboard* SystemClipboard() {
    return QGuiApplication::clipboard();
}

// The clipboard owns the returned data and may replace it when its content changes, so callers ask
// again on each use and keep no pointer. Null when there is no clipboard or no data.
const QMimeData* SystemClipboardData() {
    QClipboard* clipboard = SystemClipboard();
    return clipboard != nullptr ? clipboard->mimeData() : nullptr;
}

// The picture offered to other programs: straight alpha, and the pixels nothing was drawn on
// (all four bytes 0) transparent white.
QImage OfferedPicture(const Orvi::Bitmap* bitmap) {
    // Format_ARGB32 is the unpremultiplied layout, one 32-bit value per pixel, which the QRgb
    // access below relies on. A pixel of 0x00000000 becomes 0x00FFFFFF; 0x80000000,
    // half-transparent black, is kept.
    QImage image = getCBitmap(bitmap).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == 0) row[x] = qRgba(255, 255, 255, 0);
    }
    return image;
}

// The path as the format carries it: UTF-16 in the machine's order, with its NUL.
QByteArray PathBytes(const QString& path) {
    // Each UTF-16 unit takes two bytes, so a path of 20 units gives 40 bytes plus 2 for the NUL.
    QByteArray bytes(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    bytes.append(2, '\0');
    return bytes;
}

// A regular file at the path itself (a link planted there is no clip file).
bool IsPlainFile(const QString& path) {
    struct stat st;
    const QByteArray local = QFile::encodeName(path);
    // lstat does not follow a link, so the mode tested belongs to the entry itself. A failed call,
    // as for a missing file, also gives false.
    return ::lstat(local.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// One maker shared by the whole program, built on first use, so SetMaker works even during static
// initialization. It stays empty until SetMaker fills it.
CNoteObjectClipboard::Maker& InstalledMaker() {
    static CNoteObjectClipboard::Maker maker;
    return maker;
}

}  // namespace

void CNoteObjectClipboard::SetMaker(Maker maker) {
    InstalledMaker() = std::move(maker);
}

std::unique_ptr<CNoteObjectClipboard> CNoteObjectClipboard::Make() {
    // A maker that returns null falls through to the plain object, so the caller gets an object
    // either way.
    if (InstalledMaker())
        if (std::unique_ptr<CNoteObjectClipboard> made = InstalledMaker()()) return made;
    return std::make_unique<CNoteObjectClipboard>();
}

QString CNoteObjectClipboard::ObjectsFormat() {
    return QStringLiteral("orvi");
}

// Copy and paste both build the path here, and GetObjectsPath demands an exact match; if the cache
// folder changes in between, the earlier copy is no longer accepted.
QString CNoteObjectClipboard::ClipFilePath() {
    return QString::fromStdString(getCacheFolder()) + QLatin1String(kClipFileName);
}

void CNoteObjectClipboard::Clear() {
    if (QClipboard* clipboard = SystemClipboard()) clipboard->clear();
}

void CNoteObjectClipboard::SetText(const QString& text) {
    if (QClipboard* clipboard = SystemClipboard()) clipboard->setText(text);
}

QString CNoteObjectClipboard::GetText() const {
    const QMimeData* data = SystemClipboardData();
    return data != nullptr && data->hasText() ? data->text() : QString();
}

QImage CNoteObjectClipboard::GetBitmap() const {
    const QMimeData* data = SystemClipboardData();
    if (data == nullptr || !data->hasImage()) return QImage();
    return qvariant_cast<QImage>(data->imageData());
}

bool CNoteObjectClipboard::HasObjects() const {
    const QMimeData* data = SystemClipboardData();
    return data != nullptr && data->hasFormat(ObjectsFormat());
}

bool CNoteObjectClipboard::CopyObjects(ControlCore::ObjectManager* objects,
                                       ControlCore::NoteHelper* note) {
    ORVI_LOG(1, kLogPrefix, "CNoteObjectClipboard::CopyObjects()");
    if (objects == nullptr || note == nullptr) return false;
    Orvi::ObjectList* selection = objects->getSelectedObjectList();
    if (selection == nullptr || selection->GetCount() <= 0) return false;
    // The same objects go into two containers because drawing takes a List and the backup an
    // ObjectList. Both must be constructed before anything is added.
    Orvi::List list;
    Orvi::ObjectList copied;
    if (!list.Construct() || !copied.Construct()) return false;
    for (int i = 0; i < selection->GetCount(); ++i) {
        if (Orvi::ObjectBase* object = selection->Get(i)) {
            list.Add(object);
            copied.Add(object);
        }
    }
    Orvi::Bitmap* drawn = note->drawObjectList(&list);
    if (drawn == nullptr) return false;
    const QImage picture = OfferedPicture(drawn);
    // Destroyed only after the picture has been made from it, and ahead of the null test so that
    // both outcomes release it.
    Orvi::BitmapFactory::DestroyBitmap(drawn);
    if (picture.isNull()) return false;

    // The objects go to the clip file; only a file written now is named on the clipboard, so
    // that a failed copy never pastes the objects of an earlier one.
    const QString path = ClipFilePath();
    bool written = false;
    if (ControlCore::CNoteDocHelper* document = note->getNoteDocHelper()) {
        QDir().mkpath(QString::fromStdString(getCacheFolder()));
        Orvi::String target;
        // The backup's own result is not enough: a regular file must also be at the path before it
        // counts as written.
        if (CstringToSstring(path, &target))
            written = document->BackupObjectList(&copied, SdkTextArg(&target)) && IsPlainFile(path);
    }
    if (!written) ORVI_LOG(0, kLogPrefix, "CNoteObjectClipboard::CopyObjects() : no clip file");
    // Picture and path share one QMimeData because setMimeData replaces the whole clipboard
    // content. The clipboard takes ownership, hence the release. Without a clip file the picture
    // alone is offered and the copy still returns true.
    auto data = std::make_unique<QMimeData>();
    data->setImageData(picture);
    if (written) data->setData(ObjectsFormat(), PathBytes(path));
    SystemClipboard()->setMimeData(data.release());
    return true;
}

bool CNoteObjectClipboard::GetObjectsPath(QString* path) const {
    const QMimeData* data = SystemClipboardData();
    if (data == nullptr || !data->hasFormat(ObjectsFormat())) return false;
    const QByteArray bytes = data->data(ObjectsFormat());
    // UTF-16 text, whole units only.
    if (bytes.size() > kMaxPathBytes || bytes.size() % 2 != 0) return false;
    // The bytes are copied into the string's own storage because a byte array promises no
    // alignment for 16-bit reads. A 42-byte value gives 21 units, and the cut at the NUL leaves
    // 20.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (!text.isEmpty()) std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * 2);
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0) text.truncate(end);
    // Any program may put the format there: only our own clip file is taken.
    if (text.isEmpty() || text != ClipFilePath()) return false;
    // Callers may pass null to learn only whether a usable path is there.
    if (path != nullptr) *path = text;
    return true;
}

bool CNoteObjectClipboard::PasteObjects(ControlCore::ObjectManager* objects,
                                        ControlCore::NoteHelper* note, Orvi::Rect screenRect) {
    ORVI_LOG(1, kLogPrefix, "CNoteObjectClipboard::PasteObjects()");
    QString path;
    if (objects == nullptr || note == nullptr || !GetObjectsPath(&path)) return false;
    ControlCore::CNoteDocHelper* document = note->getNoteDocHelper();
    // Checked again at paste time, since the file may have been removed or replaced after the
    // copy.
    if (document == nullptr || !IsPlainFile(path)) return false;
    Orvi::String source;
    if (!CstringToSstring(path, &source)) return false;
    const Orvi::ObjectList* restored = document->RestoreObjectList(SdkTextArg(&source));
    if (restored == nullptr) return false;
    Orvi::ObjectList pasted;
    if (!pasted.Construct()) return false;
    // Null entries are dropped while gathering, so the count tested next covers real objects only,
    // and a file that restores none fails without touching the note.
    for (int i = 0; i < restored->GetCount(); ++i)
        if (Orvi::ObjectBase* object = restored->Get(i)) pasted.Add(object);
    if (pasted.GetCount() <= 0) return false;
    objects->pasteObject(screenRect, &pasted);
    return true;
}

// The result is kept for this object's lifetime: after one fetch, later calls return the same
// count even if the clipboard has changed. The early returns leave m_fetched false, so a call that
// found no usable HTML can be repeated.
int CNoteObjectClipboard::LoadHtmlImages() {
    if (m_fetched) return static_cast<int>(m_images.size());
    const QMimeData* data = SystemClipboardData();
    if (data == nullptr || !data->hasFormat(QLatin1String(kHtmlFormat))) return 0;
    const QByteArray bytes = data->data(QLatin1String(kHtmlFormat));
    // The size is tested before decoding; exactly 16,777,216 bytes still passes, one more gives 0.
    if (bytes.isEmpty() || bytes.size() > kMaxHtmlBytes) return 0;
    const QString html = QString::fromUtf8(bytes);
    if (html.isEmpty()) return 0;
    // Set before the fetch, so a fetch that yields no images is not repeated either.
    m_fetched = true;
    for (const QImage& image : FetchHtmlImages(html)) {
        // The limit counts the images kept; null ones are skipped and use up no place.
        if (m_images.size() >= kMaxHtmlImages) break;
        if (!image.isNull()) m_images.append(image);
    }
    return static_cast<int>(m_images.size());
}

// Gives a null image for an index out of range, which includes every index until LoadHtmlImages
// has filled the list.
QImage CNoteObjectClipboard::HtmlImage(int index) const {
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QImage();
}

// This implementation supplies no images, so with it LoadHtmlImages returns 0 even when HTML is
// present.
QList<QImage> CNoteObjectClipboard::FetchHtmlImages(const QString&) {
    return {};
}
