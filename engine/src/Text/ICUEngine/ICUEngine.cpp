/*
 * Fills two tables of ICU function pointers in the constructor and lends them out by pointer.
 * GetInstance makes the one engine on its first call. The two getters read a shared switch at each
 * call and answer null while it is set, so a caller must test the pointer it gets; the tables
 * themselves stay filled.
 */
#include "Text/ICUEngine/ICUEngine.h"

#include <unicode/uversion.h>

#include <atomic>
#include <new>

#include "Text/ICUEngine/ICUEngineSwitch.h"
#include "Util/EngineLog.h"

namespace Orvi {

namespace {

// Atomic, since one thread may flip it while others fetch tables. A table pointer fetched earlier
// stays usable.
std::atomic<bool> g_tablesEmptied{false};

}  // namespace

void SetICUTablesEmptiedForTest(bool emptied) {
    g_tablesEmptied.store(emptied);
}

// The entries are positional and must follow the member order of the structs. The compiler misses
// a swap of two functions with one signature, such as ubidi_getLogicalMap and ubidi_getVisualMap.
ICUEngine::ICUEngine()
    : bidi_{
          ubidi_open,           ubidi_close,         ubidi_setContext,
          ubidi_setPara,        ubidi_setLine,       ubidi_getDirection,
          ubidi_getBaseDirection, ubidi_getText,     ubidi_getLength,
          ubidi_getLogicalRun,  ubidi_getLevelAt,    ubidi_getLevels,
          ubidi_countRuns,      ubidi_getVisualRun,  ubidi_getVisualIndex,
          ubidi_getLogicalIndex, ubidi_getLogicalMap, ubidi_getVisualMap,
          ubidi_getResultLength, ubidi_writeReordered, ubidi_reorderVisual,
          ubidi_reorderLogical,
      },
      script_{
          uscript_getScript, uscript_isRightToLeft, uscript_openRun,
          uscript_nextRun,   uscript_closeRun,      uscript_getShortName,
      } {
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    ENGINE_LOG("ICUEngine ICU %s linked", text);
}

// A failed allocation is kept as null, and later calls do not try again.
ICUEngine* ICUEngine::GetInstance() {
    // Kept until the process ends: layouts may be torn down after other static objects.
    static ICUEngine* instance = new (std::nothrow) ICUEngine;
    return instance;
}

const ICUBidiFunctions* ICUEngine::GetBidiFunctions() const {
    return g_tablesEmptied.load() ? nullptr : &bidi_;
}

const ICUScriptFunctions* ICUEngine::GetScriptFunctions() const {
    return g_tablesEmptied.load() ? nullptr : &script_;
}

}  // namespace Orvi
