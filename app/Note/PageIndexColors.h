#pragma once

// The twelve colours of page bookmarks, shared by the bookmark dialog, the canvas tabs and the
// thumbnail tiles. A bookmark stores the colour's name ("color01" to "color12"); the thumbnails
// keep its number (1 to 12; 0 or -1 for none). The values are 0x00BBGGRR words.

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

namespace PageIndexColors {

inline constexpr int kCount = 12;
inline constexpr std::array<uint32_t, kCount> kColorRefs = {0x2749CF, 0x1888E8, 0x18B9E8, 0x27B563,
                                                            0x147C1B, 0xBF8C1F, 0x9F5B24, 0x663B18,
                                                            0xC22B48, 0x1E0E11, 0x7E7E7E, 0x25629A};

// A 0x00BBGGRR word as an opaque colour.
inline QColor FromColorRef(uint32_t ref) {
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}

// "color01" for position 0 up to "color12" for position 11.
inline QString NameAt(int position) {
    return QStringLiteral("color%1").arg(position + 1, 2, 10, QLatin1Char('0'));
}

// The position (0 to 11) of an exact colour name; -1 for any other text.
inline int PositionOfName(const QString& name) {
    for (int i = 0; i < kCount; ++i)
        if (name == NameAt(i)) return i;
    return -1;
}

// The first count code points of the text: a surrogate pair is kept whole or left out.
inline QString LeftCodePoints(const QString& text, int count) {
    qsizetype units = 0;
    for (int points = 0; points < count && units < text.size(); ++points) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                          text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

// The number of code points of the text (a lone surrogate counts as one).
inline int CodePointCount(const QString& text) {
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++points)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return points;
}

}  // namespace PageIndexColors
