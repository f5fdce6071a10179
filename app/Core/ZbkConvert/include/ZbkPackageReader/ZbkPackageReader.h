#pragma once

// The reading side of the notebook converter: the model of an extracted notebook package
// (`ZbkPackage`) and the reader that fills it from the extraction folder. Records are filled in
// file order; texts are the part's UTF-8 bytes, cut to their field's size less one byte.
//
// The main part's arrays and run texts are drawn from an arena that the document shares with
// them (freed at once when the last holder goes), so a read makes few heap allocations. Records
// built elsewhere (default-constructed) use the heap. A record moved out of a document must not
// outlive the document; copies may.

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

#include "ZbkSideParts/ZbkSideParts.h"

namespace ZbkConvert {

// A growable array of the model.
template <class T>
using ZbkArray = std::pmr::vector<T>;

struct ZbkRelationList {
    std::vector<std::string> targets;  // 128 each, in file order
    std::string currentTarget;
};

struct ZbkRun {
    std::string bulletText;                // 8
    int textLength = 0;                    // bytes of the text before decoding; -1 a paragraph end
    std::optional<std::pmr::string> text;  // decoded; "\n" for a paragraph end
    std::string breakType;                 // 16
    int rStyle = 0;
};

struct ZbkLine {
    ZbkArray<ZbkRun> runs;
    int sStyle = 0;
    int pStyle = 0;
    int bulletId = 0;
};

struct ZbkObject {
    int objectType = 0;
    int insertImageType = 0;
    int hyperlink = 0;
    int videoId = 0;
    std::string shapeTypeId;  // 64
    std::string shapeId;      // 64
    std::string shapeType;    // 64
    int left = 0, marginLeft = 0, marginTop = 0, width = 0, height = 0, rotation = 0;
    bool flipX = false, flipY = false;
    std::string stroked;      // 8
    std::string strokeColor;  // 32
    int strokeWeight = 0;
    std::string filled;           // 4
    std::string fillColor;        // 16
    std::string lineStyle;        // 16
    std::string endArrow;         // 8
    std::string startArrow;       // 8
    std::string imageRelationId;  // 16
    std::string opacity;          // 16
    std::string textboxStyle;     // 16
    bool hasInset = false;
    std::array<int, 4> inset{};
    ZbkArray<ZbkLine> lines;
};

struct ZbkPage {
    bool masterPageFlag = false;
    int masterPageNumber = 0;
    int width = 0, height = 0;
    int marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
    std::string video;                  // 1024
    std::string recordRelationId;       // 16
    std::string drawHistoryRelationId;  // 16
    int tagNumber = 0;
    std::optional<std::string> tagText;
    ZbkArray<ZbkObject> objects;
    ZbkArray<ZbkLine> lines;
};

struct ZbkDocument {
    // Where the parse draws the arrays and texts below from; created by the first parse.
    std::shared_ptr<std::pmr::memory_resource> arena;
    ZbkArray<ZbkPage> pages;
    int pageCount = 0;
    int state = 0;  // 0 none, 1 page, 2 object, 3 page-level line
    ZbkPage currentPage;
    ZbkObject currentObject;
    ZbkLine currentLine;
    ZbkRun currentRun;

    // Not assignable: the arrays of the document assigned to would outlive their arena.
    ZbkDocument& operator=(const ZbkDocument&) = delete;
    ZbkDocument& operator=(ZbkDocument&&) = delete;
};

struct ZbkPackage {
    ZbkDocument document;
    ZbkRelationList documentRelations, masterRelations, settingsRelations;
    ZbkMaster master;
    ZbkFontList fonts;
    ZbkFieldList fields;
    ZbkSettings settings;
    ZbkStyles styles;
    ZbkNumbering numbering;
    std::string partFolder;      // 512: the extraction folder followed by "kavel/"
    std::string coverImagePath;  // 512
};

struct ZbkPackageReader {
    std::unique_ptr<ZbkPackage> package;
    uint8_t hasDocument = 0;
    uint8_t hasDocumentRelations = 0;
    uint8_t hasFonts = 0;
    uint8_t hasSettings = 0;
    uint8_t hasStyles = 0;
};

// Creates the reader's package and reads every recognised part below folder (ending in '/');
// true when the five mandatory parts were met. The model exists whatever the result. The walk
// follows no link.
bool openZbkPackage(ZbkPackageReader& reader, const std::string& folder);
// Frees the model.
void closeZbkPackage(ZbkPackageReader& reader);
// Reads one part file into the reader's package by the part path its path contains.
void parseZbkPackage(const std::string& path, ZbkPackageReader& reader);
// Reads a relationship part into list.
int parseZbkRelations(const std::string& path, ZbkRelationList& list);
// Reads the main part ("kavel/kavel.xml") into document, after its reset.
int parseZbkDocument(const std::string& path, ZbkDocument& document);

}  // namespace ZbkConvert
