#pragma once

// The one place where a preview worker finds the picture to filter: the source copy the active
// image panel published on the UI thread, held under a mutex. The panel replaces it when it takes
// a new copy and empties it when it goes; a worker's take() keeps its snapshot alive for as long
// as it holds it. Any thread.

#include <memory>
#include <mutex>

namespace Orvi {
class Bitmap;
}

namespace ControlCore {

class SketchPreviewSlot {
public:
    using Snapshot = std::shared_ptr<const Orvi::Bitmap>;

    // The snapshot of owner becomes the one offered.
    void publish(const void* owner, Snapshot snapshot) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_owner = owner;
        m_snapshot = std::move(snapshot);
    }
    // Empties the slot when owner's snapshot is in it.
    void clear(const void* owner) {
        Snapshot dropped;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_owner != owner) return;
        m_owner = nullptr;
        dropped.swap(m_snapshot);
    }
    Snapshot take() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_snapshot;
    }

private:
    mutable std::mutex m_mutex;
    const void* m_owner = nullptr;
    Snapshot m_snapshot;
};

}  // namespace ControlCore
