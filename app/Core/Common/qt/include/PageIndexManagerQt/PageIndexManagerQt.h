#pragma once

// The windows' forms of the page index: its lists as QStringList and its texts as QString.

#include <QString>
#include <QStringList>

#include "PageIndexManager/PageIndexManager.h"

namespace ControlCore::PageIndexQt {

bool setPageIndex(PageIndexManager& index, int pageIndex, const QString& title,
                  const QString& colour, bool isNew);
QString getPageIndexTitle(PageIndexManager& index, int pageIndex);
QString getPageIndexColor(PageIndexManager& index, int pageIndex);
// The views' lists, parallel by position; always true.
bool getPageIndexTitles(const PageIndexManager& index, QStringList& out);
bool getPageIndexColors(const PageIndexManager& index, QStringList& out);
bool getPageIndexIds(const PageIndexManager& index, QStringList& out);
QString getIndexArea(const PageIndexManager& index, int x, int y);

}  // namespace ControlCore::PageIndexQt
