#pragma once

// The library search for the windows: the search with QString forms of its settings. Reading a
// setting before construct() leaves the caller's text as it was.

#include <QString>

#include "FileSearch/FileSearch.h"

namespace ControlCore {

class FileSearchQt : public FileSearch {
public:
    using FileSearch::getKeyword;
    using FileSearch::getSearchFolder;
    using FileSearch::setKeyword;
    using FileSearch::setSearchFolder;
    void setSearchFolder(const QString& folder, bool favoritesOnly);
    void getSearchFolder(QString& folder, bool& favoritesOnly) const;
    void setKeyword(const QString& keyword);
    void getKeyword(QString& keyword) const;
};

}  // namespace ControlCore
