#pragma once

// Building a note from a read notebook package: the build state the object builders share, the
// page geometry and the page loop, and the builders of text boxes, pictures and shapes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZbkPackageReader/ZbkPackageReader.h"
#include "orvi/Geometry.h"

namespace Orvi {
class DynamicLibrary;
class NoteDoc;
class ObjectBase;
class ObjectTextBox;
class TextView;
}  // namespace Orvi

namespace ControlCore {
class ZBKConvert;
}

namespace ZbkConvert {

// The most pages a converted note gets; later package pages are left out.
constexpr int kZbkMaxPages = 500;
// The largest first page, in pixels on each side, and the largest side of a decoded picture.
constexpr float kZbkMaxPageSide = 16384.0f;
constexpr int kZbkMaxDibSide = 16384;
// Decoded pictures are held whole in memory twice: their pixels are bounded as well.
constexpr long long kZbkMaxDibPixels = 32LL * 1024 * 1024;
// Package lengths and their conversion factors (twips and points to pixels).
constexpr float kTwipsToPixels = 0.0666666f;
constexpr float kPointsToPixels = 1.3333333f;

// The engine's text view, bound by name; valid while library is open.
struct ZbkTextViewEntryPoints {
    Orvi::TextView* (*init)() = nullptr;
    bool (*construct)(Orvi::TextView*) = nullptr;
    bool (*setObjectText)(Orvi::TextView*, Orvi::ObjectTextBox*) = nullptr;
    bool (*measure)(Orvi::TextView*, int) = nullptr;
    int (*getHeight)(Orvi::TextView*) = nullptr;
    Orvi::TextView* (*finalize)(Orvi::TextView*) = nullptr;
};

struct ZbkNoteBuilder {
    ZbkNoteBuilder();
    ~ZbkNoteBuilder();
    ZbkNoteBuilder(const ZbkNoteBuilder&) = delete;
    ZbkNoteBuilder& operator=(const ZbkNoteBuilder&) = delete;

    std::unique_ptr<Orvi::NoteDoc> noteDoc;
    const ZbkPackage* package = nullptr;
    const ZbkDocument* document = nullptr;
    const ZbkStyles* styles = nullptr;
    ControlCore::ZBKConvert* owner = nullptr;
    std::vector<std::string> pageRecordIds;
    std::vector<std::string> settingsRecordIds;
    std::string noteFolder;
    std::string pathBuffer;  // the last resolved relation target
    float pageWidth = 0, pageHeight = 0;
    int noteWidth = 0, noteHeight = 0;
    int offsetX = 0, offsetY = 0;
    bool scaled = false;
    float scale = 1.0f;

    // Where the shape resources and the engine library are (see ZbkConvertEnvironment).
    std::string shapeFolder;  // ends with '/'
    std::string engineLibraryPath;
    // The engine library, opened at the first measurement and kept for the conversion.
    std::unique_ptr<Orvi::DynamicLibrary> textViewLibrary;
    bool textViewTried = false;
    ZbkTextViewEntryPoints textView;

    int droppedPages = 0;
};

// Fills the builder's note document from the package; false when the note cannot be built
// (no pages, a first page of a size the note cannot have, a note or page the document library
// refuses), and then the note document may be missing or unconstructed.
bool buildNoteDocFromZbk(const ZbkPackage& package, ZbkNoteBuilder& builder,
                         const std::string& noteFolder);

// Page geometry from the first page; false for a first page of 0, negative or more than
// kZbkMaxPageSide pixels on a side.
bool setZbkPageGeometry(ZbkNoteBuilder& builder, const ZbkPage& firstPage);

// The target of relation id in list as a path below the package's extraction folder, into
// pathBuffer: true when it names a regular file that opens, reached through no link. Ids are
// "rId<N>", N counting from 1.
bool resolveZbkRelation(ZbkNoteBuilder& builder, std::string_view relationId);
bool resolveZbkMasterRelation(ZbkNoteBuilder& builder, std::string_view relationId);
// The entry of list for relationId, or none when the id has no entry.
std::optional<std::string_view> zbkRelationTarget(const ZbkRelationList& list,
                                                  std::string_view relationId);
// package.partFolder + target when it stays inside the extraction folder without passing a
// link; false otherwise. The file need not exist.
bool zbkPathInsidePackage(const ZbkPackage& package, std::string_view target, std::string* out);

// Coordinate mapping of the build.
Orvi::RectF ptRectToPixels(const ZbkNoteBuilder& builder, float l, float t, float r, float b);
Orvi::RectF twipsRectToPixels(const ZbkNoteBuilder& builder, float l, float t, float r, float b);
// The object's rectangle in pixels (points: left + marginLeft, marginTop, width, height).
Orvi::RectF zbkObjectRect(const ZbkNoteBuilder& builder, const ZbkObject& object);

// The append rule: the object offered to its page; refused objects are deleted.
bool appendZbkObject(ZbkNoteBuilder& builder, int pageIndex, Orvi::ObjectBase* object);

// Text boxes.
bool addZbkTextBox(ZbkNoteBuilder& builder, int pageIndex, int objectIndex, int kind);
bool addZbkGuideTextBox(int pageIndex, ZbkNoteBuilder& builder, int objectIndex, int objectType);
int setZbkText(ZbkNoteBuilder& builder, int pageIndex, int objectIndex,
               Orvi::ObjectTextBox* textBox, int kind);
void setZbkObjectType(Orvi::ObjectBase* object, int objectType);
// The main box's rectangle after its text measured height pixels: the bottom moves to top +
// height when height is below the bottom coordinate.
void applyZbkMeasuredHeight(Orvi::RectF& rect, int height);
// The number at the start of the settings' templateInfo (0 when there is none).
int zbkTemplateNumber(const ZbkPackage& package);
// "#RRGGBB" as opaque ARGB (the number after '#' minus 0x1000000, modulo 2^32).
uint32_t zbkHexColour(std::string_view text);
// Cuts UTF-16 text to at most max units, never inside a surrogate pair or before a combining
// mark that belongs to the character in front of it.
size_t zbkClusterCut(const std::u16string& text, size_t max);

// Pictures, videos, icon cues and shapes.
bool addZbkImageObject(ZbkNoteBuilder& builder, const std::string& path, int pageIndex,
                       int objectIndex, int kind);
void addZbkDeferredImage(int pageIndex, int objectIndex, ZbkNoteBuilder& builder);
// The decoded pixels of a zdib file (zlib-compressed 32-bit picture), or an empty vector when
// the file does not decode within the limits above; width and height are set on success.
std::vector<uint8_t> decodeZbkDib(const std::string& path, int* width, int* height);

// The shape resources: 82 VML ids with their icons; index of the first entry with id, or -1.
constexpr int kZbkShapeCount = 82;
int zbkShapeIndex(std::string_view shapeType);
// The VML id of entry index ("" outside the table).
const char* zbkShapeTypeId(int index);
// "panel_shape_icon_<icon>_normal.html" of entry index.
std::string zbkShapeResourceName(int index);

}  // namespace ZbkConvert
