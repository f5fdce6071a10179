#pragma once

// The scroll codes of a bar's scroll requests, and the position each asks for.

#include <optional>

enum NoteScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// The position the code asks for from the current one: a line is 1, a page 10, the thumb's track
// its position, and, when ends are taken, the top 0 and the bottom maximum; nothing for another
// code. The caller keeps the result inside its bar's range.
inline std::optional<int> ScrolledPosition(int current, int code, int track, bool ends,
                                           int maximum) {
    switch (code) {
        case SB_LINEUP:
            return current - 1;
        case SB_LINEDOWN:
            return current + 1;
        case SB_PAGEUP:
            return current - 10;
        case SB_PAGEDOWN:
            return current + 10;
        case SB_THUMBTRACK:
            return track;
        case SB_TOP:
            if (ends) return 0;
            return std::nullopt;
        case SB_BOTTOM:
            if (ends) return maximum;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}
