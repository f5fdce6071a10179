#pragma once

// The record each node of the library's folder tree carries.

#include <QString>
#include <cstdint>

struct FolderTreeItemData {
    QString fullPath;  // the folder or note (with its extension); a root's folder
    QString name;      // the display name: a note's name without its extension
    QString spare;     // unused text, kept empty
    int count = 0;     // notes below a root or folder; 0 for notes
    uint8_t isFolder = 0;
    int isLocked = 0;
    uint8_t hasFavorites = 0;
};
