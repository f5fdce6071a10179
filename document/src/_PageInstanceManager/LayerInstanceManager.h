#pragma once

namespace Orvi {

class LayerDoc;

// The process-wide registry of layers: counts their holders (pages, history records) and deletes
// a layer through the delete callback when the last one lets go (queued while locked). Layers have
// no run-time handles. A layer that has no count is refused without an error code.
class LayerInstanceManager {
public:
    using DeleteCallback = void (*)(LayerDoc* layer);

    static void SetCallback(DeleteCallback callback);
    // The callback set last (null before the first).
    static DeleteCallback GetCallback();
    // False (E_OUT_OF_MEMORY) when the layer could not be counted.
    static bool Bind(LayerDoc* layer);
    static bool Release(LayerDoc* layer);
    static bool Remove(LayerDoc* layer);
    static bool IsExist(LayerDoc* layer);
    static void Clear();
    static void Lock();
    static void Unlock();

    LayerInstanceManager() = delete;
};

}  // namespace Orvi
