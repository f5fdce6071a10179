#pragma once

// Merging a library folder into another one that already holds its name: what the source holds
// is cut and pasted into the target through the file manager (whose file-exists questions the
// user answers), then the source goes, but only when nothing stayed behind in it.

#include <QString>

// Sends the file manager (key 15) the cut of the source's entries, the paste into the target
// and the removal of the source when it is empty. Nothing for a source that is not a folder.
void mergeFolderInto(const QString& source, const QString& target);
