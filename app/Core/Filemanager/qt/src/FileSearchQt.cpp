#include "FileSearchQt.h"

#include <string>

#include "LibraryCoreQt.h"

namespace ControlCore {

void FileSearchQt::setSearchFolder(const QString& folder, bool favoritesOnly) {
    setSearchFolder(LibraryCoreQt::toUtf8(folder), favoritesOnly);
}

void FileSearchQt::getSearchFolder(QString& folder, bool& favoritesOnly) const {
    if (!isConstructed()) return;
    std::string text;
    getSearchFolder(text, favoritesOnly);
    folder = LibraryCoreQt::fromUtf8(text);
}

void FileSearchQt::setKeyword(const QString& keyword) {
    setKeyword(LibraryCoreQt::toUtf8(keyword));
}

void FileSearchQt::getKeyword(QString& keyword) const {
    if (!isConstructed()) return;
    std::string text;
    getKeyword(text);
    keyword = LibraryCoreQt::fromUtf8(text);
}

}  // namespace ControlCore
