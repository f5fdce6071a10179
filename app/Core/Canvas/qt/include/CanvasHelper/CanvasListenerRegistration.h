#pragma once

// What a canvas helper's listener setter gives back: while it lives, the listener it set stays
// set (unless replaced); when it goes, or is reset, that listener is cleared, so an editor object
// that holds its registration beside itself can never be called after it is gone. A listener set
// again, or another one set in its slot, leaves the old registration with nothing to clear. It
// may outlive the helper. UI thread only.

#include <cstdint>
#include <memory>

namespace ControlCore {

class CanvasHelper;
struct CanvasListenerSlots;

class [[nodiscard]] CanvasListenerRegistration {
public:
    CanvasListenerRegistration() = default;
    CanvasListenerRegistration(CanvasListenerRegistration&& other) noexcept;
    CanvasListenerRegistration& operator=(CanvasListenerRegistration&& other) noexcept;
    CanvasListenerRegistration(const CanvasListenerRegistration&) = delete;
    CanvasListenerRegistration& operator=(const CanvasListenerRegistration&) = delete;
    ~CanvasListenerRegistration();

    // Clears the listener now, when it is still the one this set.
    void reset();
    // Whether the listener this set is still set.
    bool isActive() const;

private:
    friend class CanvasHelper;
    CanvasListenerRegistration(const std::shared_ptr<CanvasListenerSlots>& table, int slot,
                               uint64_t generation);

    std::weak_ptr<CanvasListenerSlots> m_slots;
    int m_slot = -1;
    uint64_t m_generation = 0;
};

}  // namespace ControlCore
