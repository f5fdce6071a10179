#pragma once

#include <unicode/ubidi.h>
#include <unicode/uscript.h>

// ICU's library exports its script-run iterator but does not install the header declaring it;
// these are its declarations (urename.h gives them the library's version suffix).
typedef struct UScriptRun UScriptRun;
U_CAPI UScriptRun* U_EXPORT2 uscript_openRun(const UChar* src, int32_t length,
                                             UErrorCode* pErrorCode);
U_CAPI void U_EXPORT2 uscript_closeRun(UScriptRun* scriptRun);
U_CAPI UBool U_EXPORT2 uscript_nextRun(UScriptRun* scriptRun, int32_t* pRunStart,
                                       int32_t* pRunLimit, UScriptCode* pRunScript);

namespace Orvi {

// The ICU bidi functions the text layout borrows, in this order. ICU is linked, so every entry
// is the function of that name.
struct ICUBidiFunctions {
    decltype(&::ubidi_open) open;
    decltype(&::ubidi_close) close;
    decltype(&::ubidi_setContext) setContext;
    decltype(&::ubidi_setPara) setPara;
    decltype(&::ubidi_setLine) setLine;
    decltype(&::ubidi_getDirection) getDirection;
    decltype(&::ubidi_getBaseDirection) getBaseDirection;
    decltype(&::ubidi_getText) getText;
    decltype(&::ubidi_getLength) getLength;
    decltype(&::ubidi_getLogicalRun) getLogicalRun;
    decltype(&::ubidi_getLevelAt) getLevelAt;
    decltype(&::ubidi_getLevels) getLevels;
    decltype(&::ubidi_countRuns) countRuns;
    decltype(&::ubidi_getVisualRun) getVisualRun;
    decltype(&::ubidi_getVisualIndex) getVisualIndex;
    decltype(&::ubidi_getLogicalIndex) getLogicalIndex;
    decltype(&::ubidi_getLogicalMap) getLogicalMap;
    decltype(&::ubidi_getVisualMap) getVisualMap;
    decltype(&::ubidi_getResultLength) getResultLength;
    decltype(&::ubidi_writeReordered) writeReordered;
    decltype(&::ubidi_reorderVisual) reorderVisual;
    decltype(&::ubidi_reorderLogical) reorderLogical;
};

// The ICU script functions, in this order.
struct ICUScriptFunctions {
    decltype(&::uscript_getScript) getScript;
    decltype(&::uscript_isRightToLeft) isRightToLeft;
    decltype(&::uscript_openRun) openRun;
    decltype(&::uscript_nextRun) nextRun;
    decltype(&::uscript_closeRun) closeRun;
    decltype(&::uscript_getShortName) getShortName;
};

// The Unicode bidirectional algorithm and script-run segmentation for the text layout: two
// tables of ICU functions, filled once and shared by every layout. Without them no text layout
// can be made.
class ICUEngine {
public:
    // The process's engine; the first call fills the tables and logs ICU's version.
    static ICUEngine* GetInstance();

    // The bidi table, or null when ICU is not available.
    const ICUBidiFunctions* GetBidiFunctions() const;
    // The script table, or null when ICU is not available.
    const ICUScriptFunctions* GetScriptFunctions() const;

    ICUEngine(const ICUEngine&) = delete;
    ICUEngine& operator=(const ICUEngine&) = delete;

private:
    ICUEngine();

    ICUBidiFunctions bidi_;
    ICUScriptFunctions script_;
};

}  // namespace Orvi
