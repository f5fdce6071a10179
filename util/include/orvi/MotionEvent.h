#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class MotionEventImpl;

// One sample of a pen, a finger or a mouse: action, position, pressure, tool, source and times.
//
// The views keep one constructed event each and refill it for every input message; other code
// makes short-lived events with Obtain and frees them with Release. Recording a sample replaces
// the history with that one point; samples that came before it (a pen's moves held back while
// the view was busy) are added with AddEarlierPoint. Times are millisecond tick counts as
// signed 32-bit values: 64-bit setters keep the low 32 bits, getters sign-extend.
//
// Built in two phases: the constructor makes an empty handle, Construct creates the body. On a
// handle without body every getter returns 0 and every setter does nothing. An event is used by
// one thread at a time and is never copied.
class ORVI_EXPORT MotionEvent {
public:
    static constexpr int INVALID_POINTER_ID = -1;
    static constexpr int ACTION_MASK = 0xff;
    static constexpr int ACTION_POINTER_INDEX_MASK = 0xff00;
    static constexpr int ACTION_POINTER_INDEX_SHIFT = 8;
    static constexpr int SOURCE_UNKNOWN = 0;
    static constexpr int SOURCE_TOUCHSCREEN = 0x1002;
    static constexpr int SOURCE_MOUSE = 0x2002;
    static constexpr int SOURCE_ORVI = 0x6002;
    // The most points the history holds.
    static constexpr int kMaxHistory = 512;

    MotionEvent();
    ~MotionEvent();
    MotionEvent(const MotionEvent&) = delete;
    MotionEvent& operator=(const MotionEvent&) = delete;

    // Creates the body, every field zero and the history empty. A second Construct fails with
    // E_ALREADY_INIT; an allocation failure with E_OUT_OF_MEMORY.
    bool Construct();

    // A new event on the heap, freed with Release. Null only when the handle itself cannot be
    // allocated; when its Construct fails the handle comes back without body.
    static MotionEvent* Obtain();
    // Sets action, position and tool; a down (action 0) takes the current tick as its down time;
    // the event time is the current tick. The history stays empty.
    static MotionEvent* Obtain(int action, float x, float y, int toolType);
    // The event time comes before the down time. The history stays empty.
    static MotionEvent* Obtain(int action, float x, float y, int toolType, int64_t eventTime,
                               int64_t downTime);
    // Frees an event made by Obtain; null is ignored.
    static void Release(MotionEvent* event);
    // The current millisecond tick count (monotonic clock), as a signed 32-bit value.
    static int GetCurrentEventTime();

    int GetAction() const;
    void SetAction(int action);
    int GetDeviceId() const;
    void SetDeviceId(int deviceId);
    int64_t GetDownTime() const;
    void SetDownTime(int64_t downTime);
    int GetEdgeFlags() const;
    void SetEdgeFlags(int edgeFlags);
    // Sets the time the next recorded sample carries; GetEventTime reads the recorded sample.
    void SetEventTime(int64_t eventTime);
    int GetMetaState() const;
    void SetMetaState(int metaState);
    int GetPointerCount() const;
    float GetRawX() const;
    float GetRawY() const;
    float GetSize() const;
    int GetToolType(int pointerIndex) const;  // one tool for every index
    void SetToolType(int toolType);
    float GetX() const;
    float GetY() const;
    void SetX(float x);
    void SetY(float y);
    float GetXPrecision() const;
    float GetYPrecision() const;
    int GetSource() const;
    void SetSource(int source);
    void SetCursorPosition(float x, float y);  // no effect

    // The recorded samples, counted from the newest (position 0). A position outside
    // 0 .. GetHistorySize() - 1 reads 0 and is ignored by SetPressure.
    int GetHistorySize() const;
    float GetHistoricalX(int pos) const;
    float GetHistoricalY(int pos) const;
    float GetPressure(int pos) const;
    void SetPressure(int pos, float value);  // the recorded point only, not the current sample
    int64_t GetEventTime() const;            // of the newest recorded point; 0 when none
    // The time of the point at pos (counted from the newest); 0 outside the history.
    int64_t GetHistoricalEventTime(int pos) const;

    // Records one sample with the current event time, replacing the one recorded before.
    void SetHistoricalPoint(int action, int toolType, float x, float y, float pressure);
    // Fills the event for a new sample stamped with the current tick and records it. Down time,
    // device, edge flags and meta state stay as they were.
    void SetEvent(int action, int toolType, float x, float y, float pressure, int source);
    // Adds a sample that came before the newest recorded one and after every other: called
    // oldest first, the history lists the samples in the order they came. False (nothing
    // added) without a recorded point or with the history full (kMaxHistory points).
    bool AddEarlierPoint(int action, int toolType, float x, float y, float pressure,
                         int64_t eventTime);
    // Moves the sample and records it again; earlier points move with it.
    void OffsetLocation(float dx, float dy);

private:
    std::unique_ptr<MotionEventImpl> m_impl;
};

}  // namespace Orvi
