/*
 * Turns a parsed ZbkPackage into an Orvi::NoteDoc, with one note page for each source page up to a
 * cap. buildNoteDocFromZbk runs the steps in order: geometry from the first source page, empty
 * pages, page contents, then voice memos. The steps share one ZbkNoteBuilder, which holds the
 * note, the scale and offsets that map source units to pixels, and the last resolved file path.
 * Geometry has to be settled before anything is placed, because rectangles and stroke points read
 * it. Text boxes and strokes join a page through appendZbkObject, which owns them from then on.
 */
#include "ZbkNoteBuilder/ZbkNoteBuilder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ZbkNoteBuilder/ZbkBuild_p.h"
#include "orvi/DynamicLibrary.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"

namespace ZbkConvert {

namespace {

constexpr const char* kTemplateUri = "ZbkToKvxConvertFile";
constexpr int kStretchTemplate = 14;

// Pen names by a recorded stroke's pen type; other types draw with the ink pen.
constexpr const char* kZbkPenNames[] = {
    "com.velmora.mobile.sdk.pen.pen.preload.InkPen",
    "com.velmora.mobile.sdk.pen.pen.preload.Brush",
    "com.velmora.mobile.sdk.pen.pen.preload.Pencil",
    "com.velmora.mobile.sdk.pen.pen.preload.Marker",
    "Eraser",
    "com.velmora.mobile.sdk.pen.pen.preload.ChineseBrush",
};

// Drops the fraction, so callers add 0.5 first to round a positive value: 799.6 becomes 800.1 and
// then 800.
float Truncate(float v) {
    return std::trunc(v);
}

Orvi::PageDoc* NotePage(ZbkNoteBuilder& builder, int pageIndex) {
    return builder.noteDoc ? builder.noteDoc->GetPage(pageIndex) : nullptr;
}

// The relation's number: the decimal digits after the id's first three characters.
long RelationNumber(std::string_view id) {
    // At most nine digits can follow the prefix, so n stays below 1000000000 and fits even a
    // 32-bit long. A short id or a non-digit gives 0, which zbkRelationTarget treats as no
    // relation. The prefix itself is not compared: "rId12" gives 12, and so would any other three
    // characters before 12.
    if (id.size() < 4 || id.size() > 12) return 0;
    long n = 0;
    for (size_t i = 3; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return 0;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

bool IsRegularFileThatOpens(const std::string& path) {
    // lstat describes a symbolic link itself and not its target, so a link fails S_ISREG, just as
    // a folder or a pipe does. access asks for read permission without opening the file.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

bool ResolveThrough(ZbkNoteBuilder& builder, const ZbkRelationList& list, std::string_view id) {
    // Clearing first keeps the path of an earlier object from surviving a failed lookup. When the
    // path is valid but the file is not there, the buffer is filled and the result is still false,
    // so callers read it only after true, and before the next lookup replaces it.
    builder.pathBuffer.clear();
    const std::optional<std::string_view> target = zbkRelationTarget(list, id);
    std::string path;
    if (!target || !zbkPathInsidePackage(*builder.package, *target, &path)) return false;
    builder.pathBuffer = path;
    return IsRegularFileThatOpens(path);
}

// Sets path as the page's background; true when the page counts as having one.
bool SetZbkPageBackground(ZbkNoteBuilder& builder, int pageIndex, const std::string& path) {
    Orvi::PageDoc* page = NotePage(builder, pageIndex);
    if (!page || !page->SetBackgroundImage(ZbkText(path))) return false;
    // The mode follows the package's template number and not the page, so all backgrounds set here
    // in one note share it.
    const auto mode = zbkTemplateNumber(*builder.package) == kStretchTemplate
                          ? Orvi::PageDoc::BACKGROUND_IMAGE_MODE_STRETCH
                          : Orvi::PageDoc::BACKGROUND_IMAGE_MODE_FIT;
    return page->SetBackgroundImageMode(mode);
}

bool CreateZbkNotePages(ZbkNoteBuilder& builder, int pageCount) {
    // Both sides are rounded to whole pixels before they are compared, so 800.2 by 800.4 counts as
    // square and gives 0. Only a height strictly below the width gives 1.
    const int orientation = static_cast<int>(Truncate(builder.pageHeight + 0.5f)) <
                                    static_cast<int>(Truncate(builder.pageWidth + 0.5f))
                                ? 1
                                : 0;
    const ZbkText folder(builder.noteFolder);
    if (!builder.noteDoc->Construct(folder, static_cast<Orvi::Orientation>(orientation),
                                    builder.noteWidth, builder.noteHeight)) {
        ORVI_LOG(0, "", "notebook conversion: the note of %d x %d cannot be made",
                 builder.noteWidth, builder.noteHeight);
        return false;
    }
    const ZbkText uri(kTemplateUri);
    for (int i = 0; i < pageCount; ++i) {
        Orvi::PageDoc* page = builder.noteDoc->AppendPage();
        // One failed page ends the conversion, because later steps find a note page by the index
        // of its source page and a gap would shift the contents.
        if (!page) {
            ORVI_LOG(0, "", "notebook conversion: page %d cannot be added", i + 1);
            return false;
        }
        page->SetTemplateUri(uri);
    }
    builder.noteDoc->SetTemplateUri(uri);
    return true;
}

// Splits the page's comma-separated tag text into at most tagNumber pieces, adds each one to the
// page and stores the whole array in the note's extra data.
void AddZbkPageTags(ZbkNoteBuilder& builder, int pageIndex) {
    const ZbkPage& source = builder.document->pages[static_cast<size_t>(pageIndex)];
    if (source.tagNumber < 1) return;
    Orvi::PageDoc* page = NotePage(builder, pageIndex);
    if (!page) return;
    const std::string_view text = source.tagText.view();
    // The array holds the pieces found, however many tagNumber announces.
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size() && static_cast<int>(pieces.size()) < source.tagNumber) {
        size_t comma = text.find(',', pos);
        // The last announced piece takes the rest of the text, commas included: tagNumber 2 with
        // "a,b,c" gives "a" and "b,c". If more pieces are announced than the text has, the loop
        // ends with the text.
        if (static_cast<int>(pieces.size()) + 1 == source.tagNumber || comma == std::string::npos)
            comma = text.size();
        pieces.emplace_back(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    // Sized once and never grown, so the element addresses given to AddTag and the data pointer
    // below stay valid until the function returns.
    std::vector<Orvi::String> array(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        array[i].Construct(pieces[i].c_str());
        page->AddTag(&array[i]);
    }
    builder.noteDoc->SetExtraDataStringArray(ZbkText("note_tag_key"),
                                             array.empty() ? nullptr : array.data(),
                                             static_cast<int>(array.size()));
}

// Reads the page's stroke history file and adds one stroke object per recorded stroke. A page
// without a history id, or whose file does not resolve, gets no strokes and raises no error.
void AddZbkStrokes(ZbkNoteBuilder& builder, int pageIndex) {
    const ZbkPage& source = builder.document->pages[static_cast<size_t>(pageIndex)];
    if (source.drawHistoryRelationId.empty() ||
        !resolveZbkRelation(builder, source.drawHistoryRelationId.view()))
        return;
    ZbkStrokeHistory history;
    parseStrokeHistory(builder.pathBuffer, history);
    for (const ZbkStroke& s : history.strokes) {
        auto* stroke = static_cast<Orvi::ObjectStroke*>(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_STROKE));
        if (!stroke) continue;
        // Alpha goes into the top byte and the colour into the low 24 bits: alpha 128 with colour
        // 0x102030 gives 0x80102030.
        stroke->SetColor((static_cast<uint32_t>(s.alpha) & 0xFFu) << 24 | (s.color & 0xFFFFFFu));
        stroke->SetPenSize(static_cast<float>(s.width));
        // Keeps the index inside the six entries of kZbkPenNames; a pen name added there needs
        // this bound raised too.
        const bool known = s.penType >= 0 && s.penType <= 5;
        stroke->SetPenName(ZbkText(kZbkPenNames[known ? s.penType : 0]));
        bool first = true;
        int32_t firstTime = 0;
        for (const ZbkStrokeEvent& e : s.events) {
            // The offset is added before scaling, the same order as ptRectToPixels, so strokes
            // stay aligned with the page's objects. With offsetY 20 and scale 0.5, y 100 becomes
            // 60.
            float x = e.x + static_cast<float>(builder.offsetX);
            float y = e.y + static_cast<float>(builder.offsetY);
            if (builder.scaled) {
                x *= builder.scale;
                y *= builder.scale;
            }
            // Tested after the arithmetic, so a coordinate that overflows there is caught along
            // with bad input. Only that point is dropped, and first stays true until a point is
            // kept, so firstTime belongs to a point the stroke really has.
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(e.pressure)) continue;
            stroke->AddPoint({x, y}, e.pressure, static_cast<int32_t>(e.eventTime));
            if (first) firstTime = static_cast<int32_t>(e.eventTime);
            first = false;
        }
        stroke->SetReplayOnlyEnabled(true);
        stroke->SetSelectable(false);
        // The page stamps what it accepts with its own clock; the stroke keeps its first time.
        if (appendZbkObject(builder, pageIndex, stroke) && !first)
            stroke->SetCreateTimeStamp(firstTime);
    }
}

// Record ids from the settings win; ids collected from the pages are used only when the settings
// have none. The two sources number their targets in different relation lists, so ids and list
// have to be chosen together. BuildZbkPages must have run before, since it fills pageRecordIds.
void AttachZbkVoiceMemos(ZbkNoteBuilder& builder) {
    const ZbkPackage& package = *builder.package;
    const bool fromSettings = !builder.settingsRecordIds.empty();
    const std::vector<std::string>& ids =
        fromSettings ? builder.settingsRecordIds : builder.pageRecordIds;
    if (ids.empty()) return;
    const ZbkRelationList& list =
        fromSettings ? package.settingsRelations : package.documentRelations;
    std::vector<std::string> names;
    for (const std::string& id : ids) {
        const std::optional<std::string_view> target = zbkRelationTarget(list, id);
        std::string path;
        if (!target || !zbkPathInsidePackage(package, *target, &path)) continue;
        // The name is the target after its first '/' without its extension.
        const size_t slash = target->find('/');
        // Needs a slash, at least one name character and a four-character extension. For
        // "media/rec1.amr" the slash is at 5 and the size is 14, so the name is the 14 - 5 - 1 - 4
        // = 4 characters "rec1".
        if (slash == std::string::npos || target->size() < slash + 1 + 4 + 1) continue;
        const std::string name(target->substr(slash + 1, target->size() - slash - 1 - 4));
        builder.noteDoc->AttachFile(ZbkText(name), ZbkText(path));
        names.push_back(name);
    }
    if (names.empty()) return;
    std::vector<Orvi::String> array(names.size());
    for (size_t i = 0; i < names.size(); ++i) array[i].Construct(names[i].c_str());
    const int count = static_cast<int>(array.size());
    // Both keys receive the same names that AttachFile was given, in the same order.
    builder.noteDoc->SetExtraDataStringArray(ZbkText("VoiceMemo"), array.data(), count);
    builder.noteDoc->SetExtraDataStringArray(ZbkText("VoiceMemo_DisplayName"), array.data(), count);
}

// Together with IsGuideObjectType this divides 1 to 31 without gap or overlap, so a type taken out
// of one list has to be put into the other. Types outside -1 to 31 reach the last block of
// DispatchZbkObject.
bool IsPictureObjectType(int t) {
    return (t >= 1 && t <= 8) || t == 24 || t == 25 || (t >= 29 && t <= 31);
}
bool IsGuideObjectType(int t) {
    return (t >= 9 && t <= 23) || (t >= 26 && t <= 28);
}

constexpr const char* kPictureShape = "#_x0000_t75";
constexpr const char* kTextBoxShape = "#_x0000_t202";

// One package object through the dispatch of the page loop.
void DispatchZbkObject(ZbkNoteBuilder& builder, int pageIndex, int objectIndex, bool* hasBackground,
                       int* deferred) {
    // The object type picks a branch, then shapeType and videoId decide what is added. An object
    // that matches nothing in its branch is left out silently.
    const ZbkObject& o = builder.document->pages[static_cast<size_t>(pageIndex)]
                             .objects[static_cast<size_t>(objectIndex)];
    const int t = o.objectType;
    // Types -1 and 0 and the picture types look at insertImageType; guide types and types out of
    // range ignore it.
    const bool consultsInsert = t >= -1 && t <= 31 && !IsGuideObjectType(t);
    if (consultsInsert && o.insertImageType == 1) {
        // The object is used up here even when its image cannot be resolved or set. hasBackground
        // then keeps its value, which leaves the master page's image as a fallback.
        if (resolveZbkRelation(builder, o.imageRelationId.view()) &&
            SetZbkPageBackground(builder, pageIndex, builder.pathBuffer))
            *hasBackground = true;
        return;
    }
    // Only the index is kept, because BuildZbkPages handles this object after the strokes. A later
    // object with the same value replaces it.
    if (consultsInsert && o.insertImageType == 2) {
        *deferred = objectIndex;
        return;
    }
    // On true the file is in builder.pathBuffer, so the call that uses the buffer has to follow
    // directly. It is called after the shape tests, so objects that need no file cause no file
    // lookup.
    auto fileExists = [&] { return resolveZbkRelation(builder, o.imageRelationId.view()); };
    if (t == -1) return;
    if (t == 0) {
        if (o.shapeType == kPictureShape) {
            if (fileExists())
                addZbkImageObject(builder, builder.pathBuffer, pageIndex, objectIndex,
                                  o.hyperlink != 0 ? 1 : 0);
        } else if (o.shapeType == kTextBoxShape) {
            // With neither outline nor fill the shape becomes a plain text box, kind 2. Otherwise
            // it is treated like the other shapes below, with an empty path and 7 as the last
            // argument.
            if (o.stroked == "f" && o.filled == "f")
                addZbkTextBox(builder, pageIndex, objectIndex, 2);
            else
                addZbkImageObject(builder, std::string(), pageIndex, objectIndex, 7);
        } else if (!o.shapeType.empty()) {
            addZbkImageObject(builder, std::string(), pageIndex, objectIndex, 7);
        }
        return;
    }
    if (IsPictureObjectType(t)) {
        // A video id takes precedence over the shape type, so such an object is never added as an
        // ordinary picture, even when its file is missing.
        if (o.videoId != 0) {
            if (fileExists())
                addZbkImageObject(builder, builder.pathBuffer, pageIndex, objectIndex, 6);
        } else if (o.shapeType == kPictureShape && fileExists()) {
            addZbkImageObject(builder, builder.pathBuffer, pageIndex, objectIndex, t == 3 ? 4 : 0);
        }
        return;
    }
    if (IsGuideObjectType(t)) {
        if (o.shapeType != kTextBoxShape) return;
        if (t == 12 || t == 26 || t == 27)
            addZbkGuideTextBox(pageIndex, builder, objectIndex, t);
        else
            addZbkTextBox(builder, pageIndex, objectIndex, 3);
        return;
    }
    // Reached only by types below -1 or above 31; the branches above return for the rest.
    if (o.videoId != 0) {
        if (fileExists()) addZbkImageObject(builder, builder.pathBuffer, pageIndex, objectIndex, 6);
    } else if (o.shapeType == kPictureShape) {
        if (fileExists()) addZbkImageObject(builder, builder.pathBuffer, pageIndex, objectIndex, 0);
    } else if (o.shapeType == kTextBoxShape) {
        addZbkTextBox(builder, pageIndex, objectIndex, 3);
    }
}

void BuildZbkPages(ZbkNoteBuilder& builder, int pageCount) {
    const ZbkPackage& package = *builder.package;
    for (int i = 0; i < pageCount; ++i) {
        const ZbkPage& page = builder.document->pages[static_cast<size_t>(i)];
        // The main text box comes first on every page, even one without objects: kind 1 reads the
        // page's own lines and does not use the object index 0.
        addZbkTextBox(builder, i, 0, 1);
        bool hasBackground = false;
        int deferred = -1;
        for (size_t k = 0; k < page.objects.size(); ++k)
            DispatchZbkObject(builder, i, static_cast<int>(k), &hasBackground, &deferred);
        // The master page's image is used only if no object of the page set a background.
        // masterPageNumber counts from 1, so 1 means master.pages[0], and a number past the end is
        // ignored.
        if (!hasBackground && page.masterPageFlag && page.masterPageNumber >= 1 &&
            static_cast<size_t>(page.masterPageNumber) <= package.master.pages.size()) {
            const ZbkMasterPage& master =
                package.master.pages[static_cast<size_t>(page.masterPageNumber) - 1];
            if (!master.images.empty() &&
                resolveZbkMasterRelation(builder, master.images.front().imageRelationId))
                SetZbkPageBackground(builder, i, builder.pathBuffer);
        }
        if (!page.recordRelationId.empty())
            builder.pageRecordIds.emplace_back(page.recordRelationId.view());
        AddZbkPageTags(builder, i);
        AddZbkStrokes(builder, i);
        // -1 means that no object was put off. This stays behind AddZbkStrokes so that the
        // deferred image is handled after the strokes.
        if (deferred >= 0) addZbkDeferredImage(i, deferred, builder);
    }
}

}  // namespace

// Limits the result on both sides, so a negative length survives down to -max; a caller that
// cannot use negative values has to clamp again.
float zbkTwipsLength(int twips, float max) {
    return std::clamp(static_cast<float>(twips) * kTwipsToPixels, -max, max);
}

// Defined here, where Orvi::NoteDoc and Orvi::DynamicLibrary are complete types, so that the
// builder's owning pointers can destroy them.
ZbkNoteBuilder::ZbkNoteBuilder() = default;
ZbkNoteBuilder::~ZbkNoteBuilder() = default;

// Ids count targets from 1, so "rId1" gives targets[0]. The returned view points into the list and
// is valid only while the list is left unchanged.
std::optional<std::string_view> zbkRelationTarget(const ZbkRelationList& list,
                                                  std::string_view relationId) {
    const long n = RelationNumber(relationId);
    if (n < 1 || static_cast<size_t>(n) > list.targets.size()) return std::nullopt;
    return list.targets[static_cast<size_t>(n) - 1];
}

bool zbkPathInsidePackage(const ZbkPackage& package, std::string_view target, std::string* out) {
    // The part folder is the extraction folder followed by "kavel/"; a target may climb to the
    // extraction folder, never above it.
    const std::string& part = package.partFolder;
    // At least one character has to stand before "kavel/", so the extraction folder cut out below
    // is never empty.
    if (part.size() < 7 || part.compare(part.size() - 6, 6, "kavel/") != 0) return false;
    if (target.empty() || target.find('\0') != std::string::npos) return false;
    std::string name(target);
    // Both separators are made one before the checks, so a target written with backslashes meets
    // the same rules.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.front() == '/') return false;
    // Starting with "kavel" leaves room for one step up. "media/a.png" ends in kavel/media/a.png,
    // "../media/a.png" in media/a.png beside it, and "../../a.png" fails because the second ".."
    // finds the list empty.
    std::vector<std::string> parts{"kavel"};
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        const std::string piece = name.substr(pos, end - pos);
        pos = end + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(piece);
    }
    if (parts.empty()) return false;
    std::string path = part.substr(0, part.size() - 6);
    for (size_t i = 0; i < parts.size(); ++i) {
        path += parts[i];
        struct stat st;
        // Each folder on the way is tested as well as the last piece, so a link at any level below
        // the extraction folder refuses the target. A piece that does not exist passes;
        // ResolveThrough tests the final file itself.
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
        if (i + 1 < parts.size()) path += '/';
    }
    if (path.size() > kZbkMaxPathBytes) return false;
    *out = path;
    return true;
}

bool resolveZbkRelation(ZbkNoteBuilder& builder, std::string_view relationId) {
    return ResolveThrough(builder, builder.package->documentRelations, relationId);
}

bool resolveZbkMasterRelation(ZbkNoteBuilder& builder, std::string_view relationId) {
    return ResolveThrough(builder, builder.package->masterRelations, relationId);
}

// Converts to pixels, shifts by the offsets and only then scales, so the offsets shrink with the
// rest: a top of 100 pixels with offsetY 20 and scale 0.5 gives 60.
Orvi::RectF ptRectToPixels(const ZbkNoteBuilder& b, float l, float t, float r, float bottom) {
    const float ox = static_cast<float>(b.offsetX), oy = static_cast<float>(b.offsetY);
    Orvi::RectF rect{l * kPointsToPixels + ox, t * kPointsToPixels + oy, r * kPointsToPixels + ox,
                     bottom * kPointsToPixels + oy};
    if (b.scaled) {
        rect.left *= b.scale;
        rect.top *= b.scale;
        rect.right *= b.scale;
        rect.bottom *= b.scale;
    }
    return rect;
}

// Uses the same order of steps as ptRectToPixels. A change to one belongs in the other, or the
// main text box, placed in twips, would drift from the objects placed in points.
Orvi::RectF twipsRectToPixels(const ZbkNoteBuilder& b, float l, float t, float r, float bottom) {
    const float ox = static_cast<float>(b.offsetX), oy = static_cast<float>(b.offsetY);
    Orvi::RectF rect{l * kTwipsToPixels + ox, t * kTwipsToPixels + oy, r * kTwipsToPixels + ox,
                     bottom * kTwipsToPixels + oy};
    if (b.scaled) {
        rect.left *= b.scale;
        rect.top *= b.scale;
        rect.right *= b.scale;
        rect.bottom *= b.scale;
    }
    return rect;
}

// The values are turned into floats before they are added, so extreme numbers in the source cannot
// overflow an int.
Orvi::RectF zbkObjectRect(const ZbkNoteBuilder& builder, const ZbkObject& o) {
    const float left = static_cast<float>(o.left) + static_cast<float>(o.marginLeft);
    const float top = static_cast<float>(o.marginTop);
    return ptRectToPixels(builder, left, top, left + static_cast<float>(o.width),
                          top + static_cast<float>(o.height));
}

// Takes ownership of the object in every case: the page holds it after true, and it is deleted
// after a refusal. A caller must not touch it once this returns false. Strokes are marked as
// recorded; other objects are not, and get the creation time 0.
bool appendZbkObject(ZbkNoteBuilder& builder, int pageIndex, Orvi::ObjectBase* object) {
    Orvi::PageDoc* page = NotePage(builder, pageIndex);
    if (!object) return false;
    if (!page || !page->AppendObject(object)) {
        delete object;
        return false;
    }
    if (object->GetType() == Orvi::ObjectBase::TYPE_STROKE) {
        object->SetRecorded(true);
    } else {
        object->SetRecorded(false);
        object->SetCreateTimeStamp(0);
    }
    return true;
}

// Expects the nominal note size in noteWidth and noteHeight and replaces it with the final one.
// For a nominal 800 by 1200 and a page of 400 by 500 pixels, the height becomes 1200 * 400 / 800 =
// 600, offsetY becomes 50 and the width becomes 400.
bool setZbkPageGeometry(ZbkNoteBuilder& b, const ZbkPage& first) {
    b.pageWidth = static_cast<float>(first.width) * kTwipsToPixels;
    b.pageHeight = static_cast<float>(first.height) * kTwipsToPixels;
    if (!(b.pageWidth > 0) || !(b.pageHeight > 0) || b.pageWidth > kZbkMaxPageSide ||
        b.pageHeight > kZbkMaxPageSide) {
        ORVI_LOG(0, "", "notebook conversion: a first page of %d x %d twips is refused",
                 first.width, first.height);
        return false;
    }
    // A landscape page turns the nominal size around first, since the scale and the height below
    // are taken from it.
    if (b.pageWidth > b.pageHeight) std::swap(b.noteWidth, b.noteHeight);
    if (b.pageWidth > static_cast<float>(b.noteWidth)) {
        b.scaled = true;
        b.scale = static_cast<float>(b.noteWidth) / b.pageWidth;
        if (b.scale == 0) b.scale = 1;
    }
    // Keeps the nominal proportions at the page's width. It has to run while noteWidth is still
    // nominal: with 400 already stored in the example above, the height would stay 1200.
    b.noteHeight = static_cast<int>(
        Truncate(static_cast<float>(b.noteHeight) * b.pageWidth / static_cast<float>(b.noteWidth)));
    const float d = static_cast<float>(b.noteHeight) - b.pageHeight;
    // Centres the page in the note's height. A page taller than the note, or a gap of less than 2
    // pixels, gives no offset.
    b.offsetY = (d < 0 || d * 0.5f < 1) ? 0 : static_cast<int>(Truncate(d * 0.5f + 0.5f));
    b.offsetX = 0;
    b.noteWidth = static_cast<int>(Truncate(b.pageWidth + 0.5f));
    return true;
}

// The builder keeps pointers into package, so the package has to outlive its use. On false the
// builder may hold a note that is empty or has only part of its pages.
bool buildNoteDocFromZbk(const ZbkPackage& package, ZbkNoteBuilder& builder,
                         const std::string& noteFolder) {
    builder.noteFolder = noteFolder;
    builder.package = &package;
    builder.document = &package.document;
    builder.styles = &package.styles;
    builder.noteDoc = std::make_unique<Orvi::NoteDoc>();
    const size_t n = package.document.pages.size();
    if (n == 0) return false;
    if (!setZbkPageGeometry(builder, package.document.pages.front())) return false;
    const int pageCount = static_cast<int>(std::min<size_t>(n, kZbkMaxPages));
    builder.droppedPages = static_cast<int>(n) - pageCount;
    if (builder.droppedPages > 0)
        ORVI_LOG(0, "", "notebook conversion: %d pages beyond %d are left out",
                 builder.droppedPages, kZbkMaxPages);
    if (!CreateZbkNotePages(builder, pageCount)) return false;
    BuildZbkPages(builder, pageCount);
    // Has to be set before AttachZbkVoiceMemos, which chooses between these ids and the ones
    // gathered from the pages.
    builder.settingsRecordIds = package.settings.recordIds;
    AttachZbkVoiceMemos(builder);
    builder.noteDoc->SetExtraDataInt(ZbkText("NOTE_OPEN_STATE_CHECK_KEY"), 1);
    return true;
}

}  // namespace ZbkConvert
