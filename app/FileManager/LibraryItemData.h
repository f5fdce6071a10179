#pragma once

// The record each row of the library's note list carries: what the row stands for.

#include <QString>
#include <cstdint>

struct LibraryItemData {
    QString fullPath;    // the note file (".kvx") or the folder
    QString name;        // a note's name without its extension, or the folder's name
    QString folderPath;  // the folder holding the item, with its trailing "/"
    QString spare;       // kept empty
    int32_t pageCount = 0;
    uint8_t isFolder = 0;
    uint8_t isLocked = 0;
    uint8_t isFavorite = 0;
};
