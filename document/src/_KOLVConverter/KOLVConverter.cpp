// Converting a legacy memo into a note: the memo is read whole into memory first (a bad memo
// fails before the note is made), then the note is constructed with its pages and the memo's
// objects, media and note information are handed to it through the public note, page and object
// interfaces. Media are written into a private folder of this conversion under the SDK cache
// and the folder is removed once the note has taken its own copies.
#include "_KOLVConverter/KOLVConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "_KOLVFile/KOLVMemo.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/File.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace Orvi {

namespace {

using Kolv::Text;

// Indexed by the style number of a stroke record. Slots 0, 3 and 7 give the same pen, and slot 4
// is a bare word without the package prefix of the others. StrokePart checks the style against a
// literal 8, so a change in the table's length has to be made there too.
constexpr const char* kPenNames[8] = {
    "com.velmora.mobile.sdk.pen.pen.preload.InkPen",
    "com.velmora.mobile.sdk.pen.pen.preload.Pencil",
    "com.velmora.mobile.sdk.pen.pen.preload.Marker",
    "com.velmora.mobile.sdk.pen.pen.preload.InkPen",
    "Eraser",
    "com.velmora.mobile.sdk.pen.pen.preload.Brush",
    "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush",
    "com.velmora.mobile.sdk.pen.pen.preload.InkPen",
};

// Both folder names end in a slash because file names are appended to them directly. These
// relative names also go into the note, as attachment names and extra data values, so changing
// them changes what a converted note contains.
constexpr const char* kImageFolder = "KOLVTemp_image/";
constexpr const char* kTempMediaFolder = "KOLVTemp_media/";
// Compared byte for byte with an extra data key after its conversion to UTF-8. In NoteExtraData a
// match turns a text or text array into page tags instead of extra data.
constexpr const char* kLibraryTagKey = "KOLV___LIBRARY___TAG___KEY";

// Owned SDK strings made from UTF-8 or UTF-16 texts.
std::unique_ptr<String> Str(const char* utf8) {
    // The wrapper comes back as a unique_ptr, so a temporary made inside a call's argument list
    // lives until that full statement ends and is then freed.
    auto s = std::make_unique<String>();
    s->Construct(utf8);
    return s;
}
std::unique_ptr<String> Str(const std::string& utf8) {
    // Goes through c_str(), so a zero byte inside the std::string would end the text early. The
    // Text overload below passes a length instead.
    return Str(utf8.c_str());
}
std::unique_ptr<String> Str(const Text& text) {
    auto s = std::make_unique<String>();
    // Empty text takes the Construct without arguments. Other text is handed over as 16-bit units
    // with an explicit count, which relies on char16_t and unsigned short having the same width.
    if (text.empty())
        s->Construct();
    else
        s->Construct(reinterpret_cast<const unsigned short*>(text.data()),
                     static_cast<int>(text.size()));
    return s;
}
// The name of an attached file without its folders; empty when it cannot be a file name.
Text AttachmentName(const Text& name) {
    // Both slash styles count as separators, whatever system wrote the memo: "C:\docs\a.txt" and
    // "docs/a.txt" both give "a.txt", while "docs/" leaves nothing and is refused by the next
    // check.
    const size_t slash = name.find_last_of(u"/\\");
    Text base = slash == Text::npos ? name : name.substr(slash + 1);
    if (base.empty() || base == u"." || base == u"..") return Text();
    for (char16_t c : base)
        if (c < 0x20 || c == 0x7F) return Text();
    return base;
}

// Writes bytes into a new file; an existing file or link there is refused, a short write fails.
bool WriteNew(const std::string& path, Kolv::Bytes bytes) {
    // O_EXCL makes a second write to the same name fail. Files that come in numbers therefore
    // carry an index in their name, and attachments are renamed when a name repeats. Mode 0600
    // keeps the file to the current user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "can not open file %s", path.c_str());
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
    // repeated, and any other error or a zero result ends the loop and is caught by the size check
    // below. Empty input skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    // A failing close counts as a failed write, since some file systems report a late write error
    // there. The partial file is removed, so a name that exists in the folder stands for complete
    // content.
    if (done != bytes.size() || !closed) {
        ::unlink(path.c_str());
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "short write to %s", path.c_str());
    }
    return true;
}

// Owner of an object that no page or group holds yet. The pattern throughout is to pass get() to
// the append or insert call and to call release() after it has returned true; on failure the
// pointer still owns the object and deletes it.
struct ObjectDeleter {
    void operator()(ObjectBase* object) const { delete object; }
};
using OwnedObject = std::unique_ptr<ObjectBase, ObjectDeleter>;

}  // namespace

// Holds the state of one conversion. Load fills m_memo, constructs the note and its pages, makes
// the folder and then runs the steps in a fixed order. The steps take no arguments: they read
// m_memo, write files below m_folder and hand the results to m_note, so none of them can run
// before Load has set all three.
class KOLVConverterImpl {
public:
    bool Load(NoteDoc* note, const String* kolvPath, const String* appDir, int width);
    // Covers the early returns of Load, which leave the folder in place. After a full run m_folder
    // is already empty and this does nothing.
    ~KOLVConverterImpl() { RemoveFolder(); }

private:
    // The private folder and the designed names inside it.
    bool MakeFolder();
    void RemoveFolder();
    // Needs m_folder to be set. The relative name is what the note stores in places, while the
    // full path is what opens the file, so the two must not be swapped.
    std::string Path(const std::string& relative) const { return m_folder + "/" + relative; }
    bool Write(const std::string& relative, Kolv::Bytes bytes) {
        return WriteNew(Path(relative), bytes);
    }

    // Returns null when the object or one of its members cannot be made. The previous object
    // supplies values the record leaves out; it is read but not owned, and is null for the first
    // record.
    OwnedObject MakeObject(const Kolv::ObjectRecord& record, ObjectBase* previous, int depth);
    bool StrokePart(ObjectStroke* stroke, const Kolv::ObjectRecord& record);
    bool TextPart(ObjectTextBox* box, const Kolv::ObjectRecord& record);
    bool Objects();
    // Takes the objects by pointer to the list and releases those a page accepts. What remains in
    // the list is deleted with it.
    void PlaceObjects(std::vector<std::pair<int, OwnedObject>>* made);

    // Calls apply on every object of every page, members of groups included (at most 32 deep).
    template <class Apply>
    void ForEachObject(Apply apply);

    // The steps below return false to end the conversion. Those for optional parts either return
    // true at once when the part is absent or are skipped by the table in Load.
    bool Background();
    bool Stickers();
    bool Audio();
    void Strings();
    bool Author();
    bool PageMemos();
    bool Attachments();
    bool NoteExtraData();
    bool Pictures();
    bool FillImages();
    bool Foreground();
    bool Thumbnail();
    bool Videos();

    // Borrowed from the caller of Load and not deleted here. A failed conversion does not undo
    // what the note has already received.
    NoteDoc* m_note = nullptr;
    Kolv::Memo m_memo;
    // Filled by ReadMemo together with m_memo and kept as a member so that it lives as long as the
    // memo does.
    std::vector<uint8_t> m_body;
    // Note width divided by the memo's encode width. It multiplies coordinates, pen sizes and font
    // sizes alike, in both directions, so the proportions stay as they were.
    float m_scale = 1.0f;
    // Empty means that no folder exists; RemoveFolder relies on this.
    std::string m_folder;
};

bool KOLVConverterImpl::MakeFolder() {
    const char* cache = System::GetSDKCacheDirectoryPath();
    // A null or empty cache path falls back to the system's temporary folder.
    std::string base = cache && *cache ? cache : "/tmp";
    // mkdtemp needs the six X characters at the very end and replaces them in place, so the
    // pattern has to be a writable string and holds the real folder name afterwards.
    std::string pattern = base + "/KOLVConvert-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data())) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "can not make image directory");
    }
    // Set before the subfolders are made, because Path builds on it and because a failure below
    // then still leaves the destructor a folder to remove.
    m_folder = pattern;
    if (::mkdir(Path(kImageFolder).c_str(), 0700) != 0) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "can not make image directory");
    }
    if (::mkdir(Path(kTempMediaFolder).c_str(), 0700) != 0) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "can not make media directory");
    }
    return true;
}

void KOLVConverterImpl::RemoveFolder() {
    if (m_folder.empty()) return;
    std::error_code ec;
    // The overload with an error code reports a failed removal through ec instead of throwing a
    // filesystem error, which matters because the destructor calls this. The result is ignored:
    // leftover files do not fail a conversion.
    std::filesystem::remove_all(m_folder, ec);
    m_folder.clear();
}

bool KOLVConverterImpl::StrokePart(ObjectStroke* stroke, const Kolv::ObjectRecord& r) {
    // A stroke without points stays without them, but its tool, colour and pen are still set.
    if (!r.points.empty()) {
        std::vector<PointF> points(r.points.size());
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = {r.points[i].first * m_scale, r.points[i].second * m_scale};
        // One zero time goes with each point. SetPoint receives a single count for its three
        // arrays, so the record must hold at least as many pressures as points.
        std::vector<int32_t> times(points.size(), 0);
        stroke->SetPoint(points.data(), r.pressures.data(), times.data(),
                         static_cast<int>(points.size()));
    }
    if (r.toolType) {
        // Maps the memo's tool numbers to the SDK's: 0 becomes 1, 1 becomes 2, 2 becomes 4, and
        // other values become 0. A record without a tool type leaves the stroke's default alone.
        const int tool = *r.toolType == 0 ? 1 : *r.toolType == 1 ? 2 : *r.toolType == 2 ? 4 : 0;
        if (!stroke->SetToolType(static_cast<ObjectStroke::ToolType>(tool))) {
            ORVI_DOC_LOG("SetEktObjectStrokeData - SetToolType fail");
            return false;
        }
    }
    if (!stroke->SetColor(r.color)) {
        ORVI_DOC_LOG("SetEktObjectStrokeData - SetColor fail");
        return false;
    }
    // A style outside the pen table takes its first pen.
    const int pen = r.style >= 0 && r.style < 8 ? r.style : 0;
    if (!stroke->SetPenName(Str(kPenNames[pen]).get())) {
        ORVI_DOC_LOG("SetEktObjectStrokeData - SetPenName fail");
        return false;
    }
    // Scaled like the points, so a line keeps its thickness relative to the drawing: size 4 at
    // scale 1.5 becomes 6.
    if (!stroke->SetPenSize(r.size * m_scale)) {
        ORVI_DOC_LOG("SetEktObjectStrokeData - SetPenSize fail");
        return false;
    }
    return true;
}

namespace {

// Span records of one text, freed with the list.
class KolvSpans {
public:
    // The length is counted in UTF-16 units and stored in 16 bits, like the span positions it is
    // copied to.
    explicit KolvSpans(int length) : m_length(static_cast<uint16_t>(length)) { m_list.Construct(); }
    // m_list holds the same pointers without freeing them. The records are released here, before
    // the list member itself is destroyed, so the list from Get must not be used after this object
    // has gone.
    ~KolvSpans() {
        for (auto* span : m_spans) ObjectTextBox::TextSpanInfo::Release(span);
    }
    // Makes one span over the whole text, from 0 to its length. The set callback fills the member
    // of the value that belongs to the type. It runs after the allocation has succeeded, so a
    // callback that gives up ownership of a string does not do so when there is no span to take
    // it.
    bool Add(int type, auto set) {
        auto* span = new (std::nothrow) ObjectTextBox::TextSpanInfo();
        if (!span) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        span->type = type;
        span->start = 0;
        span->end = m_length;
        span->intervalType = 3;
        set(span);
        // Recorded for release before the list gets it, so the span is still freed when the list
        // refuses it.
        m_spans.push_back(span);
        return m_list.Add(span);
    }
    List* Get() { return &m_list; }

private:
    uint16_t m_length;
    List m_list;
    std::vector<ObjectTextBox::TextSpanInfo*> m_spans;
};

// Turns a style bit mask into spans, one for each bit that is set: style 5 is 0x1 plus 0x4 and
// gives a bold and an underline span. Style 0 adds nothing and succeeds, and other bits are
// ignored.
bool AddStyleSpans(KolvSpans* spans, int style) {
    const int bits[3][2] = {{0x1, ObjectTextBox::SPAN_TYPE_BOLD},
                            {0x2, ObjectTextBox::SPAN_TYPE_ITALIC},
                            {0x4, ObjectTextBox::SPAN_TYPE_UNDERLINE}};
    for (const auto& [bit, type] : bits)
        if ((style & bit) && !spans->Add(type, [](auto* s) { s->value.flag = true; })) return false;
    return true;
}

// Swaps 1 and 2 and turns everything else into 0. PageMemos uses the result for the paragraph
// record, while SetTextAlignment gets the memo's number unchanged.
int ParagraphAlignment(int alignment) {
    return alignment == 1 ? 2 : alignment == 2 ? 1 : 0;
}

}  // namespace

bool KOLVConverterImpl::TextPart(ObjectTextBox* box, const Kolv::ObjectRecord& r) {
    // The text goes in before the spans, whose end is the length of this same text. An empty text
    // is skipped and its spans run from 0 to 0.
    if (!r.text.empty() && !box->SetText(Str(r.text).get())) return false;
    KolvSpans spans(static_cast<int>(r.text.size()));
    if (r.fontName && !r.fontName->empty()) {
        auto name = Str(*r.fontName);
        // release() hands the string to the span. The callback runs inside Add, so the reference
        // to the local name is still valid.
        if (!spans.Add(ObjectTextBox::SPAN_TYPE_FONT_NAME,
                       [&name](auto* s) { s->value.name = name.release(); }))
            return false;
    }
    // The memo's font size is scaled with the page and then multiplied by 3.5: size 10 at scale 2
    // gives 70. PageMemos uses the same factor, so the two have to change together.
    const float size = r.size * m_scale * 3.5f;
    if (!spans.Add(ObjectTextBox::SPAN_TYPE_FONT_SIZE, [size](auto* s) { s->value.size = size; }) ||
        !spans.Add(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR,
                   [&r](auto* s) { s->value.color = r.color; }) ||
        !AddStyleSpans(&spans, r.style))
        return false;
    box->SetSpan(spans.Get());
    if (r.backgroundColor) box->SetBackgroundColor(*r.backgroundColor);
    if (r.alignmentGravity) {
        // The pair holds the alignment first and the gravity second; the two calls read it in the
        // opposite order.
        box->SetGravity(static_cast<ObjectTextBox::GravityType>(r.alignmentGravity->second));
        box->SetTextAlignment(static_cast<ObjectTextBox::AlignType>(r.alignmentGravity->first));
    }
    return true;
}

OwnedObject KOLVConverterImpl::MakeObject(const Kolv::ObjectRecord& r, ObjectBase* previous,
                                          int depth) {
    // A group nested too deeply returns null, which fails the enclosing groups and with them the
    // whole conversion. ForEachObject uses the same limit but merely skips what lies deeper.
    if (depth > Kolv::kMaxGroupDepth) return nullptr;
    OwnedObject object(PageDoc::CreateObject(static_cast<ObjectBase::Type>(r.ObjectType())));
    if (!object) {
        ORVI_DOC_LOG("SetEktBaseObjectData - curObject is NULL");
        return nullptr;
    }
    auto key = [](const char* name) { return Str(name); };
    // The literal is also spelled out in Stickers and Videos, which find their objects by it. The
    // spelling has to stay identical in all of them.
    const auto additionalKey = key("KOLV_KEY_ADDITINAL_ID");
    // An id the record lacks is copied from the previous object. The copy is stored on this
    // object, so the value carries on through a run of records: ids 7, none, none give 7 three
    // times.
    if (r.additionalId)
        object->SetExtraDataInt(additionalKey.get(), *r.additionalId);
    else if (previous && previous->HasExtraDataInt(additionalKey.get()))
        object->SetExtraDataInt(additionalKey.get(),
                                previous->GetExtraDataInt(additionalKey.get()));
    RectF rect;
    // Without a rectangle of its own the object takes the previous one's, which is already scaled
    // and must not be multiplied again. With neither, the rectangle keeps its default value.
    if (r.rect) {
        rect = {(*r.rect)[0] * m_scale, (*r.rect)[1] * m_scale, (*r.rect)[2] * m_scale,
                (*r.rect)[3] * m_scale};
    } else if (previous) {
        rect = previous->GetRect();
        object->SetRect(rect, true);
    }
    // The record gives hundredths, so 4500 becomes 45.0. An inherited rotation comes from the
    // previous object and is already divided.
    const float rotation = r.rotation ? *r.rotation / 100.0f
                           : previous ? previous->GetRotation()
                                      : 0.0f;
    for (auto [field, name] : {std::pair{&r.description, "KOLV_KEY_DESCRIPTION"},
                               std::pair{&r.hyperlink, "KOLV_KEY_HYPERTEXT"}}) {
        const auto k = key(name);
        // Absent and empty differ here. An absent field inherits the previous object's text, while
        // an empty one stores nothing and so also ends the inheritance for the records that
        // follow.
        if (*field) {
            if (!(*field)->empty()) object->SetExtraDataString(k.get(), Str(**field).get());
        } else if (previous && previous->GetExtraDataString(k.get())) {
            object->SetExtraDataString(k.get(), previous->GetExtraDataString(k.get()));
        }
    }
    const auto latitude = key("KOLV_KEY_LATITUDE"), longitude = key("KOLV_KEY_LONGITUDE");
    if (r.location) {
        object->SetExtraDataInt(latitude.get(), r.location->first);
        object->SetExtraDataInt(longitude.get(), r.location->second);
    } else if (previous) {
        object->SetExtraDataInt(latitude.get(), previous->GetExtraDataInt(latitude.get()));
        object->SetExtraDataInt(longitude.get(), previous->GetExtraDataInt(longitude.get()));
    }
    for (const Kolv::ExtraItem& item : r.extra) {
        const auto k = Str(item.key);
        switch (item.type) {
            // Integers, booleans and shorts share the integer store, so the original type is not
            // kept for objects. NoteExtraData keeps it for the note by a prefix on the key.
            case Kolv::ExtraItem::kInt:
            case Kolv::ExtraItem::kBool:
            case Kolv::ExtraItem::kShort:
                object->SetExtraDataInt(k.get(), item.number);
                break;
            case Kolv::ExtraItem::kText:
                object->SetExtraDataString(k.get(), Str(item.text).get());
                break;
            case Kolv::ExtraItem::kTextArray: {
                std::vector<String> texts(item.texts.size());
                // The strings are constructed in place in a vector of fixed size, so that the
                // array passed below is contiguous and nothing is moved while it is filled.
                for (size_t i = 0; i < texts.size(); ++i)
                    texts[i].Construct(Str(item.texts[i]).get());
                object->SetExtraDataStringArray(k.get(), texts.data(),
                                                static_cast<int>(texts.size()));
                break;
            }
            case Kolv::ExtraItem::kBytes:
                object->SetExtraDataByteArray(k.get(), item.bytes.data(),
                                              static_cast<int>(item.bytes.size()));
                break;
        }
    }
    const auto styleKey = key("KOLV_KEY_IMAGE_STYLE"), typeKey = key("KOLV_KEY_IMAGE_TYPE");
    // The casts below rely on ObjectType giving the SDK type that matches the record's kind.
    switch (r.kind) {
        case Kolv::Kind::kStroke:
            if (!StrokePart(static_cast<ObjectStroke*>(object.get()), r)) return nullptr;
            break;
        case Kolv::Kind::kText:
            if (!TextPart(static_cast<ObjectTextBox*>(object.get()), r)) return nullptr;
            break;
        case Kolv::Kind::kImage:
            object->SetExtraDataInt(styleKey.get(), r.style);
            break;
        // The picture itself arrives later: FillImages looks for image type 4 and compares this id
        // with the picture's index. The id, like the type, is stored here so that the later step
        // can find the object.
        case Kolv::Kind::kFillImage:
            if (r.imageId) object->SetExtraDataInt(key("KOLV_KEY_IMAGE_ID").get(), *r.imageId);
            object->SetExtraDataInt(styleKey.get(), r.style);
            object->SetExtraDataInt(typeKey.get(), 4);
            break;
        case Kolv::Kind::kGroup: {
            auto* group = static_cast<ObjectContainer*>(object.get());
            for (const Kolv::ObjectRecord& memberRecord : r.members) {
                // Members get the object before the group as their previous one, not the member
                // made just before them, so siblings do not inherit from one another. After the
                // group, the next record inherits from the group object itself.
                OwnedObject member = MakeObject(memberRecord, previous, depth + 1);
                if (!member) {
                    ORVI_DOC_LOG("SetEktObjectGroupData - SetEktBaseObjectData object is NULL");
                    return nullptr;
                }
                if (!group->AppendObject(member.get())) {
                    ORVI_DOC_LOG("SetEktObjectGroupData - append fail");
                    return nullptr;
                }
                member.release();  // the group holds it now
            }
            object->SetExtraDataInt(key("KOLV_KEY_GROUP_STYLE").get(), r.style);
            break;
        }
        case Kolv::Kind::kVideo:
            // The path from the record is a first value. Videos sets the same key on matching
            // objects to the name under which the note keeps the file.
            if (!r.videoPath.empty())
                object->SetExtraDataString(key("KOLV_KEY_CURRENT_PAGE").get(),
                                           Str(r.videoPath).get());
            object->SetOorInfo(
                Str("com.velmora.mobile.kavel.model.plugin.objectruntime.ObjectRuntimeVideoFrame")
                    .get());
            // Marks the object as a video for the lookup in Videos, as 4 marks a fill image.
            object->SetExtraDataInt(typeKey.get(), 6);
            object->SetExtraDataInt(styleKey.get(), r.style);
            break;
    }
    // A stroke is left out because its points place it. A stroke without a rectangle has still
    // been given the previous one above.
    if (r.kind != Kolv::Kind::kStroke) object->SetRect(rect, false);
    object->SetRotation(rotation);
    return object;
}

// Makes the objects of the memo first and places them afterwards. Until then they stay in the
// local list, so the pointer to the previous object remains valid; growing the list moves the
// owners, not the objects.
bool KOLVConverterImpl::Objects() {
    std::vector<std::pair<int, OwnedObject>> made;
    ObjectBase* previous = nullptr;
    int index = 0;
    for (const Kolv::ObjectRecord& record : m_memo.objects) {
        OwnedObject object = MakeObject(record, previous, 0);
        if (!object) {
            ORVI_DOC_LOG("SetEktObjectData - SetEktBaseObjectData object(%d) is null", index);
            // The objects made before the failing record still reach their pages, although the
            // conversion is reported as failed.
            PlaceObjects(&made);
            return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "LoadKOLVToKVX - setObjectData fail");
        }
        previous = object.get();
        made.emplace_back(record.pageIndex, std::move(object));
        ++index;
    }
    PlaceObjects(&made);
    return true;
}

// Appends the objects to their pages. The page the object records left in force is ordered
// images, text boxes, strokes, then the rest, unless the memo's format is "1.7": the order is
// made before the objects reach the page, so none is ever taken off it.
void KOLVConverterImpl::PlaceObjects(std::vector<std::pair<int, OwnedObject>>* made) {
    const bool rearrange = m_memo.FileVersion() != u"1.7";
    if (rearrange) ORVI_DOC_LOG("RearrangeObject");
    // The sort key for the ordered page, from the SDK type: 3 goes first, then 2, then 1, then the
    // others. PlaceObjects makes one pass for each of the four ranks, so a new rank needs a
    // further pass.
    auto rank = [](const ObjectBase* o) {
        switch (o->GetType()) {
            case 3:
                return 0;
            case 2:
                return 1;
            case 1:
                return 2;
            default:
                return 3;
        }
    };
    for (int pass = 0; pass < 4; ++pass) {
        for (auto& [page, object] : *made) {
            // Objects that a page took in an earlier pass are null by now.
            if (!object) continue;
            const bool ordered = rearrange && page == m_memo.currentPage;
            // On the ordered page an object waits for the pass of its rank; elsewhere everything
            // goes in pass 0 in record order. Records stroke, image, text on the ordered page thus
            // arrive as image, text, stroke. Either way an object is offered to its page once.
            if (ordered ? rank(object.get()) != pass : pass != 0) continue;
            PageDoc* doc = m_note->GetPage(page);
            // An object whose page is missing or refuses it stays owned by the list and is deleted
            // with it; the conversion goes on.
            if (doc && doc->AppendObject(object.get())) object.release();
        }
    }
}

template <class Apply>
void KOLVConverterImpl::ForEachObject(Apply apply) {
    // The lambda receives itself as a parameter because a lambda with a deduced type cannot name
    // itself in its own body.
    auto walk = [&apply](auto& self, ObjectBase* object, int depth) -> void {
        if (!object || depth > Kolv::kMaxGroupDepth) return;
        // Type 4 is a group: the walk goes into its members and does not pass the group itself to
        // apply.
        if (object->GetType() == 4) {
            auto* group = static_cast<ObjectContainer*>(object);
            const int count = group->GetObjectCount(true);
            for (int i = 0; i < count; ++i) self(self, group->GetObject(i), depth + 1);
            return;
        }
        apply(object);
    };
    const int pages = m_note->GetPageCount();
    for (int p = 0; p < pages; ++p) {
        PageDoc* page = m_note->GetPage(p);
        if (!page) continue;
        const int count = page->GetObjectCount(true);
        for (int i = 0; i < count; ++i) walk(walk, page->GetObject(i), 0);
    }
}

bool KOLVConverterImpl::Background() {
    const std::string bg = std::string(kImageFolder) + "bg.png";
    if (!m_memo.backgroundPicture.empty() && !Write(bg, m_memo.backgroundPicture)) return false;
    const int kind = m_memo.header.backgroundKind;
    // Kinds 3 and 4 are the ones that put the picture on the pages. For other kinds the step ends
    // here, after the file has been written, and succeeds.
    if (kind != 3 && kind != 4) return true;
    const auto path = Str(Path(bg));
    for (int p = 0; p < m_note->GetPageCount(); ++p) {
        PageDoc* page = m_note->GetPage(p);
        if (!page) continue;
        page->SetBackgroundImage(path.get());
        page->SetBackgroundImageMode(static_cast<PageDoc::BackgroundImageMode>(1));
        page->SetBackgroundColor(m_memo.header.backgroundColor);
    }
    return true;
}

// A sticker's index in the memo is its id: sticker 2 is written as "2.png" and goes to the image
// objects, inside groups too, that have image style 2 and additional id 2. Several objects may
// share one sticker. The objects must already be on their pages, so this runs after Objects.
bool KOLVConverterImpl::Stickers() {
    for (size_t i = 0; i < m_memo.stickers.size(); ++i) {
        const std::string file = std::string(kImageFolder) + std::to_string(i) + ".png";
        if (!Write(file, m_memo.stickers[i])) return false;
        const auto path = Str(Path(file));
        const auto style = Str("KOLV_KEY_IMAGE_STYLE"), id = Str("KOLV_KEY_ADDITINAL_ID");
        ForEachObject([&](ObjectBase* o) {
            if (o->GetType() == 3 && o->GetExtraDataInt(style.get()) == 2 &&
                o->GetExtraDataInt(id.get()) == static_cast<int>(i))
                static_cast<ObjectImage*>(o)->SetImage(path.get());
        });
    }
    return true;
}

bool KOLVConverterImpl::Audio() {
    const int kind = m_memo.header.backgroundAudioKind;
    // Background audio is taken for kinds 2 to 11; any other kind is not an error and leaves the
    // note without the entry.
    if (kind < 2 || kind > 11) return true;
    const std::string file = std::string(kTempMediaFolder) + "bgAudio";
    if (!Write(file, m_memo.backgroundAudio)) return false;
    m_note->SetExtraDataString(Str("KOLV_KEY_BG_AUDIO_FILE").get(), Str(file).get());
    return true;
}

void KOLVConverterImpl::Strings() {
    if (!m_memo.title.empty())
        m_note->SetExtraDataString(Str("KOLV_KEY_TITLE").get(), Str(m_memo.title).get());
    // Without the flag the note gets a fixed application name and version 1.0, and the memo's own
    // name and version are not looked at. The title above is set in both cases.
    if (!m_memo.header.appNameFlag) {
        m_note->SetAppName(Str("Parlio").get());
        m_note->SetAppVersion(1, 0, nullptr);
        return;
    }
    if (m_memo.appName) m_note->SetAppName(Str(*m_memo.appName).get());
    // An absent version name is passed as an empty string, not as null as in the branch above.
    m_note->SetAppVersion(m_memo.appMajor, m_memo.appMinor,
                          Str(m_memo.versionName.value_or(Text())).get());
}

bool KOLVConverterImpl::Author() {
    // Dereferenced without a check: Load runs this step when the memo has an author.
    const Kolv::Author& a = *m_memo.author;
    NoteDoc::AuthorInfo info;
    // AuthorInfo holds raw pointers, so these owners are declared outside the conditions and live
    // until SetAuthorInfo has returned. A field the memo lacks keeps the default of AuthorInfo.
    std::unique_ptr<String> name, phone, email, image;
    if (a.name) info.name = (name = Str(*a.name)).get();
    if (a.phone) info.phoneNumber = (phone = Str(*a.phone)).get();
    if (a.email) info.email = (email = Str(*a.email)).get();
    if (a.hasImage) {
        const std::string file = std::string(kImageFolder) + "TempAuthorImage.png";
        if (!Write(file, a.image)) {
            ORVI_DOC_LOG("can not open file - AUTHOR_IMAGE_PATH");
            return false;
        }
        info.imageUri = (image = Str(Path(file))).get();
    }
    m_note->SetAuthorInfo(&info);
    return true;
}

bool KOLVConverterImpl::PageMemos() {
    const auto& memos = *m_memo.pageMemos;
    // Counts the memos found in the file, including those left out below because their page does
    // not exist.
    m_note->SetExtraDataInt(Str("KOLV_KEY_PAGE_MEMO_COUNT").get(), static_cast<int>(memos.size()));
    for (const Kolv::PageMemo& memo : memos) {
        // A memo for a page the note lacks is left out.
        PageDoc* page = m_note->GetPage(memo.pageIndex);
        if (!page) continue;
        // The text box is a carrier and is not added to the page. It is filled like a text object,
        // turned into bytes, and the bytes are stored in the page's extra data.
        ObjectTextBox box;
        if (!box.Construct()) {
            ORVI_DOC_LOG("SetEktPageMemoData - text is not constructed");
            return false;
        }
        const int n = static_cast<int>(memo.text.size());
        if (n > 0 && !box.SetText(Str(memo.text).get())) {
            ORVI_DOC_LOG("SetEktPageMemoData - text is not set");
            return false;
        }
        KolvSpans spans(n);
        if (memo.fontName) {
            auto name = Str(*memo.fontName);
            if (!spans.Add(ObjectTextBox::SPAN_TYPE_FONT_NAME,
                           [&name](auto* s) { s->value.name = name.release(); }))
                return false;
        }
        if (!AddStyleSpans(&spans, memo.style)) return false;
        // A size of zero or less, like a text colour of 0 below, means that no span is added, so
        // the text box keeps its own default for it.
        if (memo.fontSize > 0) {
            const float size = memo.fontSize * m_scale * 3.5f;
            if (!spans.Add(ObjectTextBox::SPAN_TYPE_FONT_SIZE,
                           [size](auto* s) { s->value.size = size; }))
                return false;
        }
        if (memo.textColor != 0 &&
            !spans.Add(ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR,
                       [&memo](auto* s) { s->value.color = memo.textColor; }))
            return false;
        box.SetSpan(spans.Get());
        box.SetBackgroundColor(memo.backgroundColor);
        box.SetGravity(static_cast<ObjectTextBox::GravityType>(memo.gravity));
        box.SetTextAlignment(static_cast<ObjectTextBox::AlignType>(memo.alignment));
        // This record and the list that points to it are locals of the loop body and stay alive
        // until the bytes have been taken from the box.
        ObjectTextBox::TextParagraphInfo paragraph;
        paragraph.type = ObjectTextBox::PARAGRAPH_TYPE_ALIGN;
        paragraph.start = 0;
        paragraph.end = static_cast<uint16_t>(n);
        paragraph.value.flag = static_cast<uint8_t>(ParagraphAlignment(memo.alignment));
        List paragraphs;
        paragraphs.Construct();
        paragraphs.Add(&paragraph);
        box.SetParagraph(&paragraphs);
        const int size = box.GetBinarySize();
        if (size < 1) {
            ORVI_DOC_LOG("SetEktPageMemoData - getBin fail");
            return false;
        }
        // GetBinary receives no length, so the buffer has to be exactly the size asked for just
        // before, with no change to the box between the two calls.
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        box.GetBinary(bytes.data());
        page->SetExtraDataByteArray(Str("KOLV_KEY_PAGE_MEMO").get(), bytes.data(), size);
    }
    return true;
}

bool KOLVConverterImpl::Attachments() {
    const auto& files = *m_memo.attachedFiles;
    const std::string folder = std::string(kImageFolder) + "attachFile/";
    // A folder that is already there is accepted, as this step merely needs it to exist.
    if (::mkdir(Path(folder).c_str(), 0700) != 0 && errno != EEXIST) {
        return ORVI_FAIL(Doc::kFail, E_FILE_CAN_NOT_OPEN, "can not make directory");
    }
    // One entry for each attachment, in the memo's order: the file's name, else the thumbnail's
    // name, else an empty string. The entry is constructed at the start of each turn so that an
    // attachment with neither still keeps its place.
    std::vector<String> entries(files.size());
    std::vector<std::string> used;
    for (size_t i = 0; i < files.size(); ++i) {
        const Kolv::AttachedFile& f = files[i];
        entries[i].Construct();
        std::string written;
        if (f.hasFile) {
            // A name that cannot be used ends the conversion instead of being replaced.
            const Text base = AttachmentName(f.name);
            if (base.empty())
                return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "attached file name refused");
            // A repeated name gets a file of its own: "name (2).ext" and so on.
            std::string name;
            if (const uint32_t code = ToUtf8(base, name, Utf8Surrogates::kLoneKept))
                return ORVI_FAIL(Doc::kFail, code);
            std::string candidate = name;
            const size_t dot = name.find_last_of('.');
            // Counts up until the name is new: three files named "a.txt" become "a.txt", "a
            // (2).txt" and "a (3).txt". A name with no dot, or with its only dot in front, gets
            // the number at the end, so ".notes" becomes ".notes (2)".
            for (int k = 2; std::find(used.begin(), used.end(), candidate) != used.end(); ++k)
                candidate =
                    dot == std::string::npos || dot == 0
                        ? name + " (" + std::to_string(k) + ")"
                        : name.substr(0, dot) + " (" + std::to_string(k) + ")" + name.substr(dot);
            used.push_back(candidate);
            written = folder + candidate;
            if (!Write(written, f.file)) return false;
            // The relative name identifies the attachment in the note and the full path tells
            // where to read it. The same relative name goes into the entry list and ends the
            // description's key, which ties the three together.
            m_note->AttachFile(Str(written).get(), Str(Path(written)).get());
            entries[i].Set(Str(written).get()->GetPointer());
            m_note->SetExtraDataString(Str("KOLV_KEY_FILE_DESCRIPTION_" + written).get(),
                                       Str(f.description).get());
        }
        std::string thumbnail;
        if (f.hasThumbnail) {
            thumbnail = std::string(kImageFolder) + "attachThumbnail" + std::to_string(i) + ".png";
            if (!Write(thumbnail, f.thumbnail)) return false;
            if (written.empty()) entries[i].Set(Str(thumbnail).get()->GetPointer());
            // A thumbnail for a page the note lacks is left out.
            if (PageDoc* page = m_note->GetPage(f.pageIndex)) {
                // A picture that cannot be decoded gives null here and leaves the page's thumbnail
                // alone; the conversion goes on.
                if (Bitmap* bitmap = BitmapFactory::CreateBitmap(Str(Path(thumbnail)).get())) {
                    page->SetThumbnail(bitmap);
                    BitmapFactory::DestroyBitmap(bitmap);
                }
            }
        }
    }
    m_note->SetExtraDataStringArray(Str("KOLV_KEY_ATTACH_FILE_").get(), entries.data(),
                                    static_cast<int>(entries.size()));
    return true;
}

bool KOLVConverterImpl::NoteExtraData() {
    for (const Kolv::ExtraItem& item : *m_memo.extraData) {
        std::string key;
        if (const uint32_t code = ToUtf8(item.key, key, Utf8Surrogates::kLoneKept))
            return ORVI_FAIL(Doc::kFail, code);
        // Matters for texts and text arrays alone; a number or byte array under this key is stored
        // like any other.
        const bool tags = key == kLibraryTagKey;
        switch (item.type) {
            case Kolv::ExtraItem::kInt:
                // The prefix keeps the original type of a number apart, so that a reader can tell
                // them: key "n" becomes "KOLV_KEY_INT_n", "KOLV_KEY_BOOL_n" or "KOLV_KEY_SHORT_n".
                // Text arrays and byte arrays go under the bare key.
                m_note->SetExtraDataInt(Str("KOLV_KEY_INT_" + key).get(), item.number);
                break;
            case Kolv::ExtraItem::kBool:
                m_note->SetExtraDataInt(Str("KOLV_KEY_BOOL_" + key).get(), item.number);
                break;
            case Kolv::ExtraItem::kShort:
                m_note->SetExtraDataInt(Str("KOLV_KEY_SHORT_" + key).get(), item.number);
                break;
            case Kolv::ExtraItem::kText:
                if (tags) {
                    const auto tag = Str(item.text);
                    // A single tag goes to all pages, whereas an array below gives its first tag
                    // to the first page, the second to the second, and so on. With three tags and
                    // two pages the third tag is dropped. The pages must exist by now.
                    for (int p = 0; p < m_note->GetPageCount(); ++p)
                        if (PageDoc* page = m_note->GetPage(p)) page->AddTag(tag.get());
                } else {
                    m_note->SetExtraDataString(Str("KOLV_KEY_STRING_" + key).get(),
                                               Str(item.text).get());
                }
                break;
            case Kolv::ExtraItem::kTextArray:
                if (tags) {
                    const int n = std::min<int>(m_note->GetPageCount(), item.texts.size());
                    for (int p = 0; p < n; ++p)
                        if (PageDoc* page = m_note->GetPage(p))
                            page->AddTag(Str(item.texts[p]).get());
                } else {
                    std::vector<String> texts(item.texts.size());
                    for (size_t i = 0; i < texts.size(); ++i)
                        texts[i].Construct(Str(item.texts[i]).get());
                    m_note->SetExtraDataStringArray(Str(key).get(), texts.data(),
                                                    static_cast<int>(texts.size()));
                }
                break;
            case Kolv::ExtraItem::kBytes:
                m_note->SetExtraDataByteArray(Str(key).get(), item.bytes.data(),
                                              static_cast<int>(item.bytes.size()));
                break;
        }
    }
    return true;
}

bool KOLVConverterImpl::Pictures() {
    const struct {
        const Kolv::Picture* picture;
        const char* name;
    } pictures[] = {{&m_memo.unrecordedImage, "TempUnrecordedObjectImage.png"},
                    {&m_memo.clearImage, "ClearImage.png"},
                    {&m_memo.additionalImage, "AdditionalImage.png"}};
    for (const auto& p : pictures)
        if (p.picture->present && !Write(std::string(kImageFolder) + p.name, p.picture->bytes))
            return false;
    return true;
}

bool KOLVConverterImpl::FillImages() {
    if (!m_memo.fillImages) return true;
    const auto type = Str("KOLV_KEY_IMAGE_TYPE"), id = Str("KOLV_KEY_IMAGE_ID");
    // The position in the list is matched with the image id that MakeObject stored on fill images,
    // in the way Stickers matches additional ids.
    for (size_t i = 0; i < m_memo.fillImages->size(); ++i) {
        const std::string file =
            std::string(kImageFolder) + "FillImage" + std::to_string(i) + ".png";
        if (!Write(file, (*m_memo.fillImages)[i].bytes)) return false;
        const auto path = Str(Path(file));
        ForEachObject([&](ObjectBase* o) {
            if (o->GetType() == 3 && o->GetExtraDataInt(type.get()) == 4 &&
                o->GetExtraDataInt(id.get()) == static_cast<int>(i))
                static_cast<ObjectImage*>(o)->SetImage(path.get());
        });
    }
    return true;
}

bool KOLVConverterImpl::Foreground() {
    if (!m_memo.foregroundImage.present) return true;
    const std::string file = std::string(kImageFolder) + "tempFGImage.png";
    if (!Write(file, m_memo.foregroundImage.bytes)) {
        ORVI_DOC_LOG("file can not open - SetEktForegroundImageData : FG_PATH");
        return false;
    }
    m_note->SetExtraDataString(Str("KOLV_KEY_FG_IMAGE").get(), Str(file).get());
    // The image goes on one page, the current one. A page that does not exist, like an object that
    // cannot be made, skips the image without failing the conversion.
    PageDoc* page = m_note->GetPage(m_memo.currentPage);
    if (!page) return true;
    OwnedObject image(PageDoc::CreateObject(static_cast<ObjectBase::Type>(3)));
    if (!image) return true;
    static_cast<ObjectImage*>(image.get())->SetImage(Str(Path(file)).get());
    // Covers the whole drawing area at the note's scale: 720 x 1280 at scale 2 gives 1440 x 2560.
    image->SetRect(
        {0, 0, m_memo.header.encodeWidth * m_scale, m_memo.header.encodeHeight * m_scale}, false);
    // Index 0 puts it before the objects already on the page, which is why Objects has to run
    // first. If the page refuses it, the image is still owned here and is deleted.
    if (page->InsertObject(image.get(), 0)) image.release();
    return true;
}

bool KOLVConverterImpl::Thumbnail() {
    if (!m_memo.thumbnail.present) return true;
    const std::string file = std::string(kImageFolder) + "tempThumbnailImage.png";
    if (!Write(file, m_memo.thumbnail.bytes)) {
        ORVI_DOC_LOG("file can not open - SetEktThumbnailImageData : THUMBNAIL_IMAGE_PATH");
        return false;
    }
    // Decoded once and set on all pages. If decoding fails the pages still get the file name as
    // extra data, and the bitmap is destroyed after the loop because the pages are given it in
    // turn.
    Bitmap* bitmap = BitmapFactory::CreateBitmap(Str(Path(file)).get());
    const auto key = Str("KOLV_KEY_THUMBNAIL"), value = Str(file);
    for (int p = 0; p < m_note->GetPageCount(); ++p) {
        PageDoc* page = m_note->GetPage(p);
        if (!page) continue;
        if (bitmap) page->SetThumbnail(bitmap);
        page->SetExtraDataString(key.get(), value.get());
    }
    if (bitmap) BitmapFactory::DestroyBitmap(bitmap);
    return true;
}

bool KOLVConverterImpl::Videos() {
    if (!m_memo.videos) return true;
    const auto type = Str("KOLV_KEY_IMAGE_TYPE"), style = Str("KOLV_KEY_IMAGE_STYLE"),
               id = Str("KOLV_KEY_ADDITINAL_ID"), current = Str("KOLV_KEY_CURRENT_PAGE");
    for (size_t i = 0; i < m_memo.videos->size(); ++i) {
        const Kolv::Video& v = (*m_memo.videos)[i];
        std::string file;
        if (v.hasFile) {
            static const char* const kExtensions[] = {".3gp", ".mp4", ".ts", ".webm", ".mkv"};
            // Kinds 3 to 7 pick the extension by their offset from 3, so kind 4 gives ".mp4" and
            // kind 7 ".mkv". The range test guards the table; any other kind gives a name without
            // an extension.
            file = std::string(kImageFolder) + "VideoObject" + std::to_string(i) +
                   (v.kind >= 3 && v.kind <= 7 ? kExtensions[v.kind - 3] : "");
            if (!Write(file, v.file)) return false;
            // The note keeps its own copy under the file's designed name.
            m_note->AttachFile(Str(file).get(), Str(Path(file)).get());
        }
        if (v.hasThumbnail &&
            !Write(std::string(kImageFolder) + "VideoThumbnail" + std::to_string(i) + ".png",
                   v.thumbnail))
            return false;
        const auto path = Str(file);
        ForEachObject([&](ObjectBase* o) {
            // Matches objects that MakeObject marked with type 6, by additional id and index, and
            // leaves out those with image style 1. The value set is the name given to AttachFile
            // above, which is how the object leads to its file.
            if (o->GetType() == 3 && o->GetExtraDataInt(type.get()) == 6 &&
                o->GetExtraDataInt(style.get()) != 1 &&
                o->GetExtraDataInt(id.get()) == static_cast<int>(i))
                o->SetExtraDataString(current.get(), path.get());
        });
    }
    return true;
}

bool KOLVConverterImpl::Load(NoteDoc* note, const String* kolvPath, const String* appDir,
                             int width) {
    if (!note || !kolvPath) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    {
        File file;
        if (!file.Construct(kolvPath, "rb", false)) {
            ORVI_DOC_LOG("LoadKOLVToKVX - input is NULL/ file can not opened");
            return false;
        }
        // The whole memo is read before the note is constructed, so an unreadable memo returns
        // here with the note untouched. The block ends the file's lifetime as soon as it is no
        // longer needed.
        if (!Kolv::ReadMemo(&file, &m_memo, &m_body)) return false;
    }
    const Kolv::Header& h = m_memo.header;
    // A drawing area without a size cannot be scaled.
    if (h.encodeWidth <= 0 || h.encodeHeight <= 0)
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "LoadKOLVToKVX - encode size %d x %d",
                         h.encodeWidth, h.encodeHeight);
    // Width 0 keeps the memo's own size, with scale 1. Otherwise the height follows the width and
    // its fraction is cut off: a memo of 800 x 1001 at width 400 has scale 0.5 and height 500.
    if (width == 0) width = h.encodeWidth;
    m_scale = static_cast<float>(width) / static_cast<float>(h.encodeWidth);
    const int height = static_cast<int>(h.encodeHeight * m_scale);
    m_note = note;
    if (!note->Construct(appDir, width, height)) return false;
    // The original size is kept in the note because the scaled size alone does not tell it.
    note->SetExtraDataInt(Str("KOLV_KEY_ENCODE_WIDTH").get(), h.encodeWidth);
    note->SetExtraDataInt(Str("KOLV_KEY_ENCODE_HEIGHT").get(), h.encodeHeight);
    note->SetExtraDataInt(Str("KOLV_KEY_PREFERENCE").get(), h.preference);
    note->SetExtraDataInt(Str("KOLV_KEY_CUSTOM_BG_INDEX").get(), h.customBackgroundIndex);
    // The pages must exist before the steps run, since those look pages up by index and pass over
    // missing ones.
    for (int i = 0; i < h.PageCount(); ++i)
        if (!note->AppendPage()) return false;
    if (!MakeFolder()) return false;

    // The name is used in the failure log alone. A step that is not present is skipped without
    // counting as a failure.
    struct Step {
        bool present;
        const char* name;
        bool (KOLVConverterImpl::*run)();
    };
    // The order matters. Objects comes first because Stickers, FillImages and Videos search the
    // pages for objects to complete, and Foreground inserts its image before those already placed.
    const Step steps[] = {
        {true, "setObjectData", &KOLVConverterImpl::Objects},
        {true, "SetEktBackGroundImageData", &KOLVConverterImpl::Background},
        {true, "SetEktStickerData", &KOLVConverterImpl::Stickers},
        {true, "SetEktBackGroundAudio", &KOLVConverterImpl::Audio},
        {m_memo.author.has_value(), "SetEktAuthorData", &KOLVConverterImpl::Author},
        {m_memo.pageMemos.has_value(), "SetEktPageMemoData", &KOLVConverterImpl::PageMemos},
        {m_memo.attachedFiles.has_value(), "SetEktAttachFileData", &KOLVConverterImpl::Attachments},
        {true, "SetEktUnrecordedImageData", &KOLVConverterImpl::Pictures},
        {true, "SetEktFillImageData", &KOLVConverterImpl::FillImages},
        {true, "SetEktForegroundImageData", &KOLVConverterImpl::Foreground},
        {true, "SetEktThumbnailImageData", &KOLVConverterImpl::Thumbnail},
        {true, "SetEktVideoData", &KOLVConverterImpl::Videos},
    };
    for (const Step& step : steps) {
        // The strings are written just before the author's place in the table, whether or not the
        // memo has an author, because the test for presence comes later. Taking the Author row out
        // of the table would drop the strings as well.
        if (step.run == &KOLVConverterImpl::Author) Strings();
        // The same kind of hook: link text, geo tag and the note's extra data are tied to the
        // Pictures row and run before it. A failure in the extra data returns without the step log
        // below.
        if (step.run == &KOLVConverterImpl::Pictures) {
            if (m_memo.hyperlink && !m_memo.hyperlink->empty())
                note->SetExtraDataString(Str("KOLV_KEY_HYPER_TEXT").get(),
                                         Str(*m_memo.hyperlink).get());
            if (m_memo.geoTag) note->SetGeoTag(m_memo.geoTag->first, m_memo.geoTag->second);
            if (m_memo.extraData && !NoteExtraData()) return false;
        }
        if (!step.present) continue;
        if (!(this->*step.run)()) {
            ORVI_DOC_LOG("LoadKOLVToKVX - %s fail", step.name);
            return false;
        }
    }
    // The note has copied the pictures it took; the folder goes.
    RemoveFolder();
    return true;
}

KOLVConverter::KOLVConverter() = default;
// Defaulted here rather than in the header, because KOLVConverterImpl is a complete type at this
// point and its destructor removes the folder.
KOLVConverter::~KOLVConverter() = default;

bool KOLVConverter::LoadKOLVToKVX(NoteDoc* note, const String* kolvPath, const String* appDir,
                                  int width) {
    // The body is made on first use; a converter used again keeps it.
    if (!m_impl && !ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail)) return false;
    return m_impl->Load(note, kolvPath, appDir, width);
}

// The converter is a local, so its state lasts for one memo and does not reach a later import.
bool ImportMemo(NoteDoc* note, const String* memoPath, const String* appDir, int width) {
    KOLVConverter converter;
    return converter.LoadKOLVToKVX(note, memoPath, appDir, width);
}

}  // namespace Orvi
