/*
 * Turns a kind and two counts into one translated sentence for the status bar. StatusSummaryText
 * clamps the counts, answers the plain kinds itself through Counted, and looks the others up in
 * kItemPhrases, where ItemPhrase picks the form that fits the counts. Texts are translated when
 * they are asked for, so the table holds only the source strings.
 */
#include "StatusSummary.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// The source text is the lookup key within the context "StatusSummary"; without a translation Qt
// returns the text itself.
QString Tr(const char* text) {
    return QCoreApplication::translate("StatusSummary", text);
}

// The eight forms of one verb: folders only (1, more), items only (1, more) and both.
struct ItemPhrases {
    int kind;
    const char* oneFolder;
    const char* folders;
    const char* oneItem;
    const char* oneItemOneFolder;
    const char* oneItemFolders;
    const char* items;
    const char* itemsOneFolder;
    const char* itemsFolders;
};

constexpr ItemPhrases kItemPhrases[] = {
    {4, "1 folder selected", "%1 folders selected", "1 item selected",
     "1 item and 1 folder selected", "1 item and %1 folders selected", "%1 items selected",
     "%1 items and 1 folder selected", "%1 items and %2 folders selected"},
    {5, "1 folder copied", "%1 folders copied", "1 item copied", "1 item and 1 folder copied",
     "1 item and %1 folders copied", "%1 items copied", "%1 items and 1 folder copied",
     "%1 items and %2 folders copied"},
    {8, "1 folder has been moved", "%1 folders moved", "1 item has been moved",
     "1 item and 1 folder moved", "1 item and %1 folders moved", "%1 items have been moved",
     "%1 items and 1 folder moved", "%1 items and %2 folders moved"},
    {9, "Failed to copy 1 folder", "Failed to copy %1 folders", "Failed to copy 1 item.",
     "Failed to copy 1 item and 1 folder.", "Failed to copy 1 item and %1 folders.",
     "Failed to copy %1 items.", "Failed to copy %1 items and 1 folder.",
     "Failed to copy %1 items and %2 folders."},
    {10, "Failed to move 1 folder", "Failed to move %1 folders", "Failed to move 1 item.",
     "Failed to move 1 item and 1 folder.", "Failed to move 1 item and %1 folders.",
     "Failed to move %1 items.", "Failed to move %1 items and 1 folder.",
     "Failed to move %1 items and %2 folders."},
};

// n counts items and m folders. Both zero gives an empty text, yet the caller still reports the
// kind as valid.
QString ItemPhrase(const ItemPhrases& p, int n, int m) {
    if (n == 0) {
        if (m == 0) return QString();
        return m == 1 ? Tr(p.oneFolder) : Tr(p.folders).arg(m);
    }
    if (n == 1) {
        if (m == 0) return Tr(p.oneItem);
        return m == 1 ? Tr(p.oneItemOneFolder) : Tr(p.oneItemFolders).arg(m);
    }
    if (m == 0) return Tr(p.items).arg(n);
    // Each arg() fills the lowest-numbered marker left, so n must come before m: 3 and 2 give "3
    // items and 2 folders ...".
    return m == 1 ? Tr(p.itemsOneFolder).arg(n) : Tr(p.itemsFolders).arg(n).arg(m);
}

// Zero takes the plural form, as in "0 notes".
QString Counted(int count, const char* one, const char* many) {
    return count == 1 ? Tr(one) : Tr(many).arg(count);
}

}  // namespace

QString StatusSummaryText(int kind, int countN, int countM, bool* valid) {
    const int n = std::max(countN, 0);
    const int m = std::max(countM, 0);
    if (valid != nullptr) *valid = true;
    switch (kind) {
        case 0:
            // Both parts are put in by one arg() call, so the text of the first is not searched
            // for markers again.
            return QStringLiteral("%1, %2").arg(Counted(n, "1 note", "%1 notes"),
                                                Counted(m, "1 folder", "%1 folders"));
        case 6:
            return Counted(n, "1 page", "%1 pages");
        case 7:
            return Counted(n, "1 note", "%1 notes");
        default:
            break;
    }
    for (const ItemPhrases& phrases : kItemPhrases) {
        if (phrases.kind == kind) return ItemPhrase(phrases, n, m);
    }
    // Reached only when neither the switch nor the table knows the kind, which lets callers tell
    // this from an empty summary.
    if (valid != nullptr) *valid = false;
    return QString();
}
