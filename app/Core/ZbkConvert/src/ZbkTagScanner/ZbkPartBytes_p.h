#pragma once

// A part's bytes read as the tag scan reads them, for a reader that finds and splits its tags
// itself: reads of kReadSize (the scan's reads of a part of unknown size), CR LF read as LF and
// NUL bytes dropped, the same size limit, and a tag whose '>' has not come yet kept for the next
// read.

#include <cstddef>

#include "ZbkTagScanner/ZbkScan_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace ZbkConvert::zbk_scan {

// Reads the part from reader and hands the bytes held to consume(d, size, from) after each read
// that brings bytes: d[0, size), 64 zero bytes after them, the bytes before from already
// consumed. consume returns the first byte it leaves for the next call (the '<' of a tag not yet
// closed), or size. Bytes left when the part ends are dropped, as the scan drops a '<' without
// its '>'. Returns what ScanTags returns for the same part.
template <class Reader, class Consume>
int ReadPartBytes(Reader reader, Consume&& consume) {
    ScanWindow window;
    size_t from = 0;  // the first byte not consumed
    size_t total = 0;
    bool pendingCR = false;
    bool atEnd = false;
    while (true) {
        if (from < window.size()) from = consume(window.data(), window.size(), from);
        if (atEnd) return ZbkTagScanner::kEnd;
        // Drop what is consumed once it is at least half the window, so each byte moves a
        // bounded number of times.
        const size_t drop = from / kBlock * kBlock;
        if (drop > 0 && from >= window.size() / 2) {
            window.dropFront(drop);
            from -= drop;
        }
        const ReadStep step = ReadInto(reader, kReadSize, window, total, pendingCR);
        if (step == ReadStep::kTooLarge) return ZbkTagScanner::kTooLarge;
        atEnd = step == ReadStep::kEnd;
    }
}

}  // namespace ZbkConvert::zbk_scan
