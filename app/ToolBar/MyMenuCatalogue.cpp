#include "ToolBar/MyMenuCatalogue.h"

#include "Common/KavelDialog.h"
#include "Common/StringUtils.h"

namespace MyMenuCatalogue {

int EntryIndex(const QString& element) {
    const int value = WtoiSaturated(element);
    return value >= 0 && value < kEntryCount ? value : -1;
}

QStringList Elements(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\\', start);
        if (end <= start) break;
        out.append(text.mid(start, end - start));
        start = end + 1;
    }
    return out;
}

QString EntryName(int index) {
    return index >= 0 && index < kEntryCount ? KavelString(kNameId[index]) : QString();
}

}  // namespace MyMenuCatalogue
