#pragma once

// The status bar's summaries of the library: counts of notes and folders, pages, and selected,
// copied or moved items.

#include <QString>

// The text for the kind (0 notes and folders, 4 selected, 5 copied, 6 pages, 7 notes, 8 moved,
// 9 failed to copy, 10 failed to move) and the counts n and m; valid becomes false (and the
// text is empty) for any other kind. Counts below 0 read as 0.
QString StatusSummaryText(int kind, int countN, int countM, bool* valid);
