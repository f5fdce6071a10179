#pragma once

// What a library row needs of an unlocked note, read straight from its archive in memory: no
// cache folder is made and nothing is written. The few entries it needs ("note.note", the page
// list, each page file) are inflated into memory and parsed as an open would parse them. Only a
// plainly readable note is read this way: a locked note, a note of a format before page lists,
// a repeated or missing page, a page whose file does not read whole, anything an open would mend
// or drop, answers false, and the caller opens the note instead (which knows what to make of
// it). All texts are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

#include "orvi/Export.h"

namespace Orvi {

struct NoteSummaryPage {
    std::string id;
    int64_t lastEditedTime = 0;
    bool hasGeoTag = false;  // the page's geo tag state is "set"
    double latitude = 0.0;
    double longitude = 0.0;
    std::vector<std::string> tags;
    // The texts of the page's text boxes, in the page's object order.
    std::vector<std::string> texts;
    // The values of the asked extra-data strings the page has, with their keys.
    std::vector<std::pair<std::string, std::string>> strings;
};

struct NoteSummary {
    int32_t orientation = 0;  // an Orientation
    std::string appName;
    std::string coverImage;  // the cover picture's entry name, when the archive holds it
    // The asked extra-data string-array keys the note has.
    std::vector<std::string> stringArrays;
    std::vector<NoteSummaryPage> pages;
};

// Reads the summary of the note file at path (UTF-8). pageStringKeys: the extra-data strings to
// give of each page; noteStringArrayKeys: the note's string arrays whose presence is asked.
ORVI_EXPORT bool ReadNoteSummary(const char* path, const std::vector<std::string>& pageStringKeys,
                                 const std::vector<std::string>& noteStringArrayKeys,
                                 NoteSummary* out);

}  // namespace Orvi
