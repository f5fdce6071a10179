#pragma once

#include <memory>

#include "orvi/PenManagerST.h"
#include "orvi/String.h"

namespace Orvi {

// One pen a PenManager has loaded: its full class name, the pen the engine draws with, and the
// load record that gives it back (owned by the entry). A pen of the system whose module is not
// installed is drawn by a pen of its stand-in's module, loaded for it alone: standIn names that
// pen (a full class name of the stand-in table), null when the pen's own module draws.
struct PenEntry {
    String name;
    Pen* pen = nullptr;
    PenLoadRecord* loader = nullptr;
    const char* standIn = nullptr;
};

struct PenManagerBody;

// The pens of one owner (a canvas, a multi-user canvas or one of its users, a page capture,
// object drawing), by full class name, loaded through the process's PenManagerST the first time
// each is asked for. Two managers asking for one pen hold two independent pen objects. Entries
// stay valid until the manager is destroyed, which unloads each pen once.
class PenManager {
public:
    static constexpr const char* kDefaultPenName = "com.velmora.mobile.sdk.pen.pen.preload.InkPen";

    PenManager();
    ~PenManager();
    PenManager(const PenManager&) = delete;
    PenManager& operator=(const PenManager&) = delete;

    bool Construct();
    // Hands the context to the process's PenManagerST (only the first context counts).
    bool SetContext(void* context);
    // The entry of the pen (null: the default pen), loading it on first use. A name that cannot
    // be loaded falls back to the default pen when this manager has already loaded it, else null;
    // the fall-back never loads. For drawing stored strokes, whose pen may be missing.
    PenEntry* GetPen(const String* fullClassName);
    // The same without the fall-back: null (E_INVALID_DATA) for a name that cannot be loaded. For
    // a pen the user chose, which must not silently become another pen.
    PenEntry* GetPenExact(const String* fullClassName);
    // The pen the user chose: its own, or, for one of the system's pens whose module is not
    // installed, an entry of that name drawn by its stand-in (loaded for it; the ink pen when the
    // stand-in cannot be loaded either). Null (E_INVALID_DATA) for any other name that cannot be
    // loaded.
    PenEntry* GetPenOrStandIn(const String* fullClassName);
    // For drawing a stored stroke: GetPenOrStandIn, else the default pen when this manager has
    // already loaded it (as GetPen). Leaves the last error as it was.
    PenEntry* GetStrokePen(const String* fullClassName);
    // How many pens this manager holds.
    int GetPenCount() const;

private:
    PenEntry* Find(const String* name) const;
    // Loads the pen of that name; with a stand-in, loads the stand-in's module under the name.
    PenEntry* Load(const String* name, const char* standIn = nullptr);
    PenEntry* LoadStandIn(const String* name);

    std::unique_ptr<PenManagerBody> m_impl;
};

}  // namespace Orvi
