// The editor's voice tags and the copy of another note's voice memos: tags are laid out in
// columns down the left of the page; memos copied from another note join the open note's lists
// under a name of their own.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EditPageHelper/EditPageHelper.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectUtil/ObjectUtil.h"
#include "SdkText/SdkText.h"
#include "StringConversions/StringConversions.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Geometry.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kVoiceLogPrefix = "[APP] ";
// The note's memo lists: file names (each an attachment key) and the names shown.
constexpr const char* kVoiceMemoKey = "VoiceMemo";
constexpr const char* kVoiceMemoDisplayKey = "VoiceMemo_DisplayName";
// Rows of a column: portrait, landscape taller than the portrait width, other landscape.
constexpr int kPortraitRows = 15;
constexpr int kTallLandscapeRows = 12;
constexpr int kLandscapeRows = 8;
constexpr int kPortraitWidth = 1080;
// Column widths (a column step is twice this).
constexpr int kPortraitColumn = 296;
constexpr int kLandscapeColumn = 266;
// The tag's pictures, normal and second state, and how the background stretches.
constexpr const char* kTagPicture = ":/kavel/PNG/1675.png";
constexpr const char* kTagSecondPicture = ":/kavel/PNG/1676.png";
constexpr Orvi::Rect kTagStretch{42, 42, 44, 44};
// Object "Type" of a voice tag.
constexpr int kVoiceTagType = 23;
constexpr int kObjectMaskContainer = 8;

// A tag picture: the resource, or a plain rounded tag of the design's size when the program has
// none. Flipped top to bottom as the tag expects its pictures.
QImage TagPicture(const char* resource, QColor colour) {
    QImage image(QString::fromLatin1(resource));
    if (image.isNull()) {
        image = QImage(85, 85, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(2, 2, 81, 81), 16, 16);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied).mirrored(false, true);
}

Orvi::Bitmap* BitmapOf(const QImage& image) {
    return Orvi::BitmapFactory::CreateBitmap(image.constBits(), image.width(), image.height(),
                                             static_cast<int>(image.bytesPerLine()),
                                             Orvi::Bitmap::FORMAT_ARGB32, false);
}

std::vector<std::string> ReadArray(ControlCore::CNoteDocHelper* doc, const char* key) {
    std::vector<std::string> values;
    doc->GetExtraDataStringArray(key, &values);
    return values;
}

}  // namespace

void CNoteEditView::SetVoiceMemoSelectList(IVoiceMemoSelectList* list) {
    m_impl->voiceMemoSelectList = list;
}

QPoint CNoteEditView::VoiceTagPosition(bool landscape, int pageHeight, float density, int n) {
    const auto d = [density](double v) { return v * density; };
    const int rows = !landscape
                         ? kPortraitRows
                         : (pageHeight > kPortraitWidth ? kTallLandscapeRows : kLandscapeRows);
    const int h = static_cast<int>(std::trunc((pageHeight - 2 * d(4)) / (rows + 1)));
    int x = static_cast<int>(std::trunc(d(10))) - (landscape ? 5 : 0);
    const int column = landscape ? kLandscapeColumn : kPortraitColumn;
    const int index = n > 0 ? n - 1 : 0;
    int g = static_cast<int>(std::trunc((h - d(2)) * index));
    if (n > rows) {
        x = column * 2 * (index / rows);
        g = static_cast<int>(std::trunc((h - d(2)) * (index % rows)));
    }
    return QPoint(x, h + g);
}

QString CNoteEditView::VoiceTagName(const QString& displayName, int sequence,
                                    const QStringList& pageTitles) {
    QString name = displayName;
    name.replace(u' ', u'_');
    name += u'_' + QString::number(sequence);
    // Each title is compared with the name as it has grown so far.
    for (const QString& title : pageTitles) {
        if (title.compare(name, Qt::CaseInsensitive) == 0) name += QStringLiteral("_1");
    }
    return name;
}

intptr_t CNoteEditView::OnInsertVoicetag(const CVoiceTagRequest* request) {
    if (request == nullptr || !IsNoteOpen()) return 0;
    ControlCore::NoteHelper* note = GetNoteHelper();
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    Orvi::PageDoc* page = note->getCurrentPageDoc();
    if (objects == nullptr || page == nullptr) return 0;
    const float density = ObjectUtil::scaleByDensity(1.0f, note->getNoteDocHelper());
    const QPoint at = VoiceTagPosition(note->isLandscapeTemplateCurrentNote(),
                                       note->getCurrentPageHeight(), density, request->position);
    QStringList titles;
    if (const Orvi::ObjectList* tags = page->GetObjectList(kObjectMaskContainer)) {
        const SdkText key(std::string("title"));
        for (int i = 0; i < tags->GetCount(); ++i) {
            const Orvi::ObjectBase* tag = tags->Get(i);
            if (!ObjectUtil::isEqualType(getObjectType(tag), kVoiceTagType)) continue;
            titles.push_back(stringToCString(tag->GetExtraDataString(key.get())));
        }
    }
    const QString name = VoiceTagName(request->displayName, request->sequence, titles);
    const QImage normal = TagPicture(kTagPicture, QColor(0xE8, 0x88, 0x18));
    const QImage second = TagPicture(kTagSecondPicture, QColor(0xB0, 0xB0, 0xB0));
    Orvi::Bitmap* icon = BitmapOf(normal);
    Orvi::Bitmap* background = BitmapOf(second);
    const SdkText title(name.toStdString());
    const SdkText path(request->filePath.toStdString());
    objects->insertVoiceTag(icon, title.get(), path.get(), request->durationSeconds * 1000, at.x(),
                            at.y(), background, kTagStretch);
    Orvi::BitmapFactory::DestroyBitmap(icon);
    Orvi::BitmapFactory::DestroyBitmap(background);
    return 0;
}

bool CNoteEditView::GetFilenameFromFilepath(const QString* path, QString* name) {
    if (path == nullptr || name == nullptr) return false;
    const qsizetype slash = path->lastIndexOf(u'/');
    QString file = path->mid(slash + 1);
    // Only a dot inside the file name starts an extension.
    const qsizetype dot = file.lastIndexOf(u'.');
    if (dot >= 0) file.truncate(dot);
    *name = file;
    return true;
}

void CNoteEditView::CopyVoiceMemo(ControlCore::CNoteDocHelper* source) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (source == nullptr || note == nullptr || !note->isConstructed()) {
        ORVI_LOG(1, kVoiceLogPrefix,
                 "CNoteEditView::CopyVoiceMemo - Insufficient variable condition");
        return;
    }
    ControlCore::EditPageHelper reader;
    reader.setNoteDocHelper(source);
    // The names shown to the user, as many as the note lists memo files.
    QStringList files;
    if (!reader.getBoundVoiceMemoFiles(files) || files.isEmpty()) return;
    QStringList names;
    for (const std::string& shown : ReadArray(source, kVoiceMemoDisplayKey)) {
        if (names.size() == files.size()) break;
        names.push_back(QString::fromStdString(shown));
    }
    if (names.isEmpty()) return;
    QList<bool> checked(names.size(), false);
    if (m_impl->voiceMemoSelectList == nullptr ||
        !m_impl->voiceMemoSelectList->Run(this, names, checked))
        return;
    QStringList own;
    const bool hasOwn = reader.getVoiceMemoNames(note, own);
    int room = kMaxVoiceMemoCount - (hasOwn ? static_cast<int>(own.size()) : 0);
    for (qsizetype i = 0; i < files.size() && i < checked.size() && room > 0; ++i) {
        if (!checked.at(i) || files.at(i).isEmpty()) continue;
        if (CopyVoiceMemoFile(files.at(i))) --room;
    }
}

bool CNoteEditView::CopyVoiceMemoFile(const QString& path) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    ControlCore::CNoteDocHelper* doc = note != nullptr ? note->getNoteDocHelper() : nullptr;
    if (path.isEmpty() || doc == nullptr) {
        ORVI_LOG(1, kVoiceLogPrefix,
                 "CNoteEditView::CopyVoiceMemoFile - fileName length is 0 OR pNoteDoc is NULL");
        return false;
    }
    // The two lists are read to the shorter one's length.
    const std::vector<std::string> files = ReadArray(doc, kVoiceMemoKey);
    const std::vector<std::string> shown = ReadArray(doc, kVoiceMemoDisplayKey);
    const size_t count = std::min(files.size(), shown.size());
    if (count >= static_cast<size_t>(kMaxVoiceMemoCount)) return false;
    QString name;
    GetFilenameFromFilepath(&path, &name);
    // A name of dots alone names no file of its own.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    const QString original = name;
    for (size_t i = 0; i < count;) {
        if (QString::fromStdString(files[i]) == name) {
            name += QStringLiteral("_1");
            i = 0;
        } else {
            ++i;
        }
    }
    // A renamed memo is copied under its new name into a private folder, from which the note
    // takes its own copy; nothing is written beside the other note's file.
    QTemporaryDir scratch;
    QString attachPath = path;
    if (name != original) {
        if (!scratch.isValid()) return false;
        const QFileInfo info(path);
        const QString suffix = info.fileName().mid(original.size());
        attachPath = scratch.filePath(name + suffix);
        if (!QFile::copy(path, attachPath)) {
            ORVI_LOG(1, kVoiceLogPrefix, "CNoteEditView::CopyVoiceMemoFile - the copy failed");
            return false;
        }
    }
    const SdkText key(name.toStdString());
    const SdkText file(attachPath.toStdString());
    if (doc->HasAttachedFile(key.get())) doc->DetachFile(key.get());
    if (!doc->AttachFile(key.get(), file.get())) return false;
    std::vector<std::string> newFiles(files.begin(), files.begin() + static_cast<long>(count));
    newFiles.push_back(name.toStdString());
    doc->SetExtraDataStringArray(kVoiceMemoKey, &newFiles);
    std::vector<std::string> newShown(shown.begin(), shown.begin() + static_cast<long>(count));
    newShown.push_back(name.toStdString());
    doc->SetExtraDataStringArray(kVoiceMemoDisplayKey, &newShown);
    note->setNoteChanged(true);
    return true;
}
