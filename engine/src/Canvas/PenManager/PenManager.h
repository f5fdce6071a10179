#pragma once

#include <memory>

#include "orvi/PenManagerST.h"
#include "orvi/String.h"

namespace Orvi {

// One pen a PenManager has loaded: its full class name, the pen the engine draws with, and the
// load record that gives it back (owned by the entry).
struct PenEntry {
    String name;
    Pen* pen = nullptr;
    PenLoadRecord* loader = nullptr;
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
    // How many pens this manager holds.
    int GetPenCount() const;

private:
    PenEntry* Find(const String* name) const;
    PenEntry* Load(const String* name);

    std::unique_ptr<PenManagerBody> m_impl;
};

}  // namespace Orvi
