/*
 * Lets Qt code use a PageIndexManager: QString arguments go in as UTF-8 std::string, and texts
 * come back as QString or QStringList. No state is kept here; what is set or read lives in the
 * manager the caller passes. The list getters let the manager fill a local vector and convert it
 * through listOf.
 */
#include "PageIndexManagerQt/PageIndexManagerQt.h"

#include <string>
#include <vector>

namespace ControlCore::PageIndexQt {

namespace {

QStringList listOf(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) list.append(QString::fromStdString(text));
    return list;
}

}  // namespace

bool setPageIndex(PageIndexManager& index, int pageIndex, const QString& title,
                  const QString& colour, bool isNew) {
    return index.setPageIndex(pageIndex, title.toStdString(), colour.toStdString(), isNew);
}

QString getPageIndexTitle(PageIndexManager& index, int pageIndex) {
    return QString::fromStdString(index.getPageIndexTitle(pageIndex));
}

QString getPageIndexColor(PageIndexManager& index, int pageIndex) {
    return QString::fromStdString(index.getPageIndexColor(pageIndex));
}

bool getPageIndexTitles(const PageIndexManager& index, QStringList& out) {
    std::vector<std::string> texts;
    index.getPageIndexTitles(texts);
    // Replaces what the caller had in out rather than adding to it. The true that follows does not
    // tell whether there were entries: an empty list gives true as well.
    out = listOf(texts);
    return true;
}

bool getPageIndexColors(const PageIndexManager& index, QStringList& out) {
    std::vector<std::string> texts;
    index.getPageIndexColors(texts);
    out = listOf(texts);
    return true;
}

bool getPageIndexIds(const PageIndexManager& index, QStringList& out) {
    std::vector<std::string> texts;
    index.getPageIndexIds(texts);
    out = listOf(texts);
    return true;
}

QString getIndexArea(const PageIndexManager& index, int x, int y) {
    return QString::fromStdString(index.getIndexArea(x, y));
}

}  // namespace ControlCore::PageIndexQt
