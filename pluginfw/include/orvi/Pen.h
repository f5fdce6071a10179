#pragma once

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/IPlugin.h"
#include "orvi/PenEvent.h"

namespace Orvi {

class Bitmap;
class String;

// The interface every pen implements (the pen plug-ins and the engine's own selection pen). The
// engine receives a pen as the native handle of a loaded pen plug-in and calls these directly;
// the slot order (IPlugin's first: destructor, Construct, onLoad, onUnload, setProperty,
// getProperty; then the ones below) is part of the interface between the engine, the framework
// and every plug-in library. The libOrvi engine defines the constructor and destructor.
//
// A pen draws every Draw and RedrawPen into the pixels of the last bitmap given with SetBitmap
// and reports the area it changed in dirtyRect; SetBitmap(nullptr) detaches it. The bitmap and the
// background bitmap stay the engine's.
class ORVI_EXPORT Pen : public IPlugin {
public:
    // The settings a pen may use, asked with GetPenAttribute.
    static constexpr int PEN_ATTRIBUTE_THICKNESS = 0;
    static constexpr int PEN_ATTRIBUTE_SIZE = 0;
    static constexpr int PEN_ATTRIBUTE_ALPHA = 1;
    static constexpr int PEN_ATTRIBUTE_COLOR = 2;
    static constexpr int PEN_ATTRIBUTE_CURVE = 3;
    static constexpr int PEN_ATTRIBUTE_ADVANCED_SETTING = 4;

    Pen();
    ~Pen() override;

    // One input event of a stroke (its sample and history), in bitmap coordinates.
    virtual bool Draw(PenEvent* event, RectF* dirtyRect) = 0;
    // A whole stored stroke in one call: the last point as the sample, the others as history.
    virtual bool RedrawPen(PenEvent* event, RectF* dirtyRect) = 0;
    virtual bool SetBitmap(Bitmap* bitmap) = 0;
    virtual Bitmap* GetBitmap() = 0;
    // The page background as the screen shows it; a pen may read it until the next call.
    virtual bool SetBackgroundBitmap(Bitmap* bitmap) = 0;
    virtual bool SetSize(float size) = 0;
    virtual float GetSize() = 0;
    virtual float GetMinSettingValue() = 0;
    virtual float GetMaxSettingValue() = 0;
    virtual bool SetColor(int argb) = 0;
    virtual int GetColor() = 0;
    virtual bool SetCurveEnabled(bool enabled) = 0;
    virtual bool IsCurveEnabled() = 0;
    virtual RectF GetStrokeRect(PointF* points, float* pressures, int* timeStamps, int count,
                                float size, bool curveEnabled, String& advancedSetting) = 0;
    virtual bool SetAdvancedSetting(String& setting) = 0;
    // Valid while the pen lives, or null.
    virtual const String* GetAdvancedSetting() = 0;
    // True when the pen uses that setting (PEN_ATTRIBUTE_...).
    virtual bool GetPenAttribute(int attribute) = 0;

protected:
    Pen(const Pen&) = default;
    Pen& operator=(const Pen&) = default;
};

}  // namespace Orvi
