#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class MotionEvent;
struct PenEventBody;

// One input event as the canvas and the pens see it: an action, the positions of up to two
// pointers, pressure, tilt and orientation, the down and event times, the input source and tool,
// and the earlier samples of the same move (its history, in the order they were added).
//
// A scale ratio and a delta position may be set: every x and y getter (history included) then
// answers value x ratio + delta, so the canvas can hand view coordinates to a pen as page
// coordinates without copying the event.
//
// Built in two phases (the constructor makes an empty handle, Construct the body); the libOrvi
// engine defines it. On an empty handle the getters answer 0 and the setters do nothing. An
// event is used by one thread at a time and is never copied.
class ORVI_EXPORT PenEvent {
public:
    static constexpr int ACTION_DOWN = 0;
    static constexpr int ACTION_UP = 1;
    static constexpr int ACTION_MOVE = 2;
    static constexpr int ACTION_CANCEL = 3;
    static constexpr int ACTION_OUTSIDE = 4;
    static constexpr int ACTION_POINTER_DOWN = 5;
    static constexpr int ACTION_POINTER_UP = 6;
    static constexpr int ACTION_HOVER_MOVE = 7;
    static constexpr int ACTION_SCROLL = 8;
    static constexpr int ACTION_HOVER_ENTER = 9;
    static constexpr int ACTION_HOVER_EXIT = 10;
    // The actions of a pen whose side button is held.
    static constexpr int ACTION_PEN_DOWN = 11;
    static constexpr int ACTION_PEN_UP = 12;
    static constexpr int ACTION_PEN_MOVE = 13;

    static constexpr int TOOLTYPE_UNKNOWN = 0;
    static constexpr int TOOLTYPE_FINGER = 1;
    static constexpr int TOOLTYPE_ORVI = 2;  // the pen
    static constexpr int TOOLTYPE_MOUSE = 3;
    static constexpr int TOOLTYPE_ERASER = 4;  // the pen's eraser end

    static constexpr int SOURCE_TOUCHSCREEN = 0x1002;
    static constexpr int SOURCE_ORVI = 0x6002;

    PenEvent();
    ~PenEvent();
    PenEvent(const PenEvent&) = delete;
    PenEvent& operator=(const PenEvent&) = delete;

    // Packed action: bits 0..7 the action, bits 8..15 the pointer index. 211..213 are taken as
    // the side-button actions 11..13 (pointer 0); any other action above 13 becomes
    // ACTION_SCROLL, a tool type outside 0..4 TOOLTYPE_UNKNOWN. A second Construct fails
    // (E_ALREADY_INIT) and leaves the event as it was.
    bool Construct(int action, int toolType, int64_t downTime, int64_t eventTime, float x, float y,
                   float x1, float y1, float pressure, float tilt, float orientation);
    // The same with the pointer index given apart (the action's bits 8.. are dropped).
    bool Construct(int pointerIndex, int action, int toolType, int64_t downTime, int64_t eventTime,
                   float x, float y, float x1, float y1, float pressure, float tilt,
                   float orientation);

    // Stored as given.
    void setAction(int action);
    void setToolType(int toolType);
    void setSource(int source);
    void setPressure(float pressure);
    void setTilt(float tilt);
    // An index outside the history is ignored.
    void setHistoricalPressure(int index, float pressure);
    void setHistoricalTilt(int index, float tilt);
    // (0, 0) turns the delta off (and keeps the offsets stored before).
    void setDeltaPosition(float dx, float dy);
    // 1 turns the scale off.
    void setScaleRatio(float ratio);

    int getAction() const;
    int getActionPointer() const;
    int getSource() const;
    int getToolType() const;
    int64_t getDownTime() const;
    int64_t getEventTime() const;
    // Pointer 0, or pointer 0 or 1 by index; another index reads 0 before scale and delta.
    float getX() const;
    float getX(int pointerIndex) const;
    float getY() const;
    float getY(int pointerIndex) const;
    float getPressure() const;
    float getTilt() const;
    float getOrientation() const;

    // The history, oldest first as added. An index outside it reads 0 (no scale, no delta).
    int getHistorySize() const;
    int64_t getHistoricalEventTime(int index) const;
    float getHistoricalX(int index) const;
    float getHistoricalY(int index) const;
    float getHistoricalPressure(int index) const;
    float getHistoricalTilt(int index) const;
    float getHistoricalOrientation(int index) const;

    // Appends one sample to the history (pointer 1 at 0, 0).
    void addBatch(int64_t eventTime, float x, float y, float pressure, float tilt,
                  float orientation);

private:
    std::unique_ptr<PenEventBody> m_impl;
};

}  // namespace Orvi

extern "C" {

// Fills the empty event `out` from a view's motion event: its packed action, tool type, down
// time, position (as both pointers), pressure and source, the current tick as the event time,
// and every recorded sample of `in` as a history sample stamped with `in`'s event time (newest
// first). False, leaving `out` as it was, for a null argument (E_INVALID_ARG) or an `out` that is
// already constructed (E_ALREADY_INIT).
ORVI_EXPORT bool getPenEvent(Orvi::MotionEvent* in, Orvi::PenEvent* out);

}  // extern "C"
