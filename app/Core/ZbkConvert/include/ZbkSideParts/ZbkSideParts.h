#pragma once

// The secondary parts of a notebook package: master pages, fonts, hyperlink fields, settings,
// styles, bullet numbering, and the drawing history of a page. Each record starts empty and is
// filled once by its part's parse; texts keep at most their field's size less one byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZbkConvert {

struct ZbkMasterImage {
    int insertImageType = 0;
    std::string imageRelationId;  // 16
};

struct ZbkMasterPage {
    int pageNumber = 0;
    std::vector<ZbkMasterImage> images;
};

struct ZbkMaster {
    std::vector<ZbkMasterPage> pages;
    int pageCount = 0;
    ZbkMasterPage currentPage;
    ZbkMasterImage currentImage;
};

struct ZbkFontList {
    std::vector<std::string> names;  // 32 each
    std::string currentName;
};

struct ZbkFieldList {
    std::vector<std::string> linkTargets;  // 128 each
    std::string currentLinkTarget;
};

// The password values stay in memory only: nothing here logs them.
struct ZbkSettings {
    std::string password;      // 128
    std::string pw;            // 64
    std::string toolbarMode;   // 192
    std::string pageTag;       // 192
    std::string pageFavorite;  // 192
    std::string voiceRecord;   // 192
    int zoomPercent = 0;
    int totalPages = 0;
    std::string defaultTabStop;          // 192
    std::string templateInfo;            // 192
    std::string maxObjectId;             // 192
    std::string revision;                // 1536
    std::vector<std::string> recordIds;  // 16 each
    std::string currentRecordId;
};

struct ZbkParagraphStyle {
    int lineSpacing = 0;
    std::string lineRule;       // 16
    std::string justification;  // 16
    int indentLeft = 0;
    int indentFirstLine = 0;
    int bidi = 0;
};

struct ZbkRunStyle {
    int font = 0;
    int size = 0;
    uint32_t color = 0;  // ARGB
    bool underline = false;
    bool italic = false;
    bool bold = false;
};

struct ZbkStyles {
    std::vector<ZbkParagraphStyle> paragraphStyles;
    std::vector<ZbkRunStyle> runStyles;
    ZbkParagraphStyle currentParagraphStyle;
    ZbkRunStyle currentRunStyle;
};

struct ZbkNumbering {
    std::vector<int> bulletTypes;
    int currentBulletType = 0;
};

struct ZbkStrokeEvent {
    float x = 0, y = 0, pressure = 0;
    uint32_t eventTime = 0;
};

struct ZbkStroke {
    int penType = 0;
    uint32_t color = 0;
    int alpha = 0;
    int width = 0;
    int metaState = 0;
    std::vector<ZbkStrokeEvent> events;
};

struct ZbkStrokeHistory {
    std::vector<ZbkStroke> strokes;
    ZbkStroke currentStroke;
    ZbkStrokeEvent currentEvent;
};

// Each reads the part at path into its record (which the caller has made empty); a part that
// cannot be opened leaves it so. They return 0.
int parseZbkMaster(const std::string& path, ZbkMaster& master);
int parseZbkFonts(const std::string& path, ZbkFontList& fonts);
int parseZbkFields(const std::string& path, ZbkFieldList& fields);
int parseZbkSettings(const std::string& path, ZbkSettings& settings);
int parseZbkStyles(const std::string& path, ZbkStyles& styles);
int parseZbkNumbering(const std::string& path, ZbkNumbering& numbering);
int parseStrokeHistory(const std::string& path, ZbkStrokeHistory& history);

// Applies one attribute of a styles element to the current style entries; the element alone
// selects the field. Traces go to the verbose log.
void MakeDCTStylesXml(ZbkStyles& styles, std::string_view value, std::string_view attribute,
                      std::string_view element);

}  // namespace ZbkConvert
