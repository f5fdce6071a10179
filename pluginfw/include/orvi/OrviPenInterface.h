#pragma once

#include <cstdint>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class MotionEvent;
class String;

// The root of the framework's plug-in objects: the wrapper of a loaded plug-in answers the
// native handle of the object it made inside the plug-in library (0 when it has none).
class ORVI_EXPORT OrviNativeHandleInterface {
public:
    virtual ~OrviNativeHandleInterface() = default;
    virtual intptr_t getNativeHandle() { return 0; }

protected:
    OrviNativeHandleInterface() = default;
    OrviNativeHandleInterface(const OrviNativeHandleInterface&) = default;
    OrviNativeHandleInterface& operator=(const OrviNativeHandleInterface&) = default;
};

// The load and property notices every plug-in object takes.
class ORVI_EXPORT OrviPluginInterface : public OrviNativeHandleInterface {
public:
    virtual void onLoad(void* context) = 0;
    virtual void onUnload() = 0;
    virtual void setProperty(void* property) = 0;
    virtual void getProperty(void* property) = 0;
};

// The pen interface of the framework: what a pen wrapper forwards to its plug-in library. The
// wrappers are made by class name (DoubleClassLoaderProxyBuilder) and owned by the plug-in
// manager that loaded them.
class ORVI_EXPORT OrviPenInterface : public OrviPluginInterface {
public:
    static constexpr int PEN_ATTRIBUTE_SIZE = 0;
    static constexpr int PEN_ATTRIBUTE_ALPHA = 1;
    static constexpr int PEN_ATTRIBUTE_COLOR = 2;
    static constexpr int PEN_ATTRIBUTE_CURVE = 3;
    static constexpr int PEN_ATTRIBUTE_ADVANCED_SETTING = 4;

    // Told when the pen's advanced setting changes. OrviPen implements it.
    class ORVI_EXPORT ChangedEventListener {
    public:
        virtual void onChanged(String* setting) = 0;

    protected:
        ~ChangedEventListener() = default;
    };

    virtual void draw(MotionEvent* event, RectF* dirtyRect) = 0;
    virtual void redrawPen(MotionEvent* event, RectF* dirtyRect) = 0;
    virtual Bitmap* getBitmap() = 0;
    virtual void setBitmap(Bitmap* bitmap) = 0;
    virtual void setSize(float size) = 0;
    virtual float getSize() = 0;
    virtual float getMinSettingValue() = 0;
    virtual float getMaxSettingValue() = 0;
    virtual void setColor(int argb) = 0;
    virtual int getColor() = 0;
    virtual void setCurveEnabled(bool enabled) = 0;
    virtual bool isCurveEnabled() = 0;
    virtual void setAdvancedSetting(String& setting) = 0;
    virtual const String* getAdvancedSetting() = 0;
    // The window arguments are opaque window pointers; nothing is shown on this platform.
    virtual void showAdvancedSetting(void* context, ChangedEventListener* listener,
                                     void* parent) = 0;
    virtual void hideAdvancedSetting() = 0;
    virtual RectF getStrokeRect(PointF* points, float* pressures, int* timeStamps, int count,
                                float size, bool curveEnabled, String& advancedSetting) = 0;
    virtual bool getPenAttribute(int attribute) = 0;
};

}  // namespace Orvi
