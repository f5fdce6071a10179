#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "orvi/Bitmap.h"
#include "orvi/Fail.h"
#include "orvi/Pen.h"
#include "orvi/PenLog.h"
#include "orvi/String.h"

namespace Orvi {

// What the stroke renderers of the pen libraries share: the body with the drawing target (a
// cairo context over the engine bitmap's pixels), the paint, the curve flag and the stroke
// state; the answers to the pen operations; the dispatch of Draw to the pen's stroke routines;
// bitmap binding; GetStrokeRect. A renderer derives from it and supplies its body (with its
// paint defaults) and its stroke routines.
//
// Failures set the thread's last error: no body E_INVALID_DATA (with the line "<operation> m is
// NULL"), a null event or rectangle E_INVALID_ARG, no target E_INVALID_DATA.
class StrokeRenderer : public Pen {
public:
    // Stroke states (drawState).
    static constexpr int STATE_DOWN = 0;
    static constexpr int STATE_ENDED = 1;
    static constexpr int STATE_MOVING = 2;

    StrokeRenderer() = default;
    ~StrokeRenderer() override;

    bool Construct() override;
    void onLoad(void*) override {}
    void onUnload() override {}
    bool setProperty(void*) override { return true; }
    bool getProperty(void*) override { return true; }
    bool Draw(PenEvent* event, RectF* dirtyRect) override;
    bool RedrawPen(PenEvent* event, RectF* dirtyRect) override;
    bool SetBitmap(Bitmap* bitmap) override;
    Bitmap* GetBitmap() override;
    // The page background is not used by stamping pens.
    bool SetBackgroundBitmap(Bitmap*) override { return true; }
    bool SetSize(float size) override;
    float GetSize() override;
    bool SetColor(int argb) override;
    int GetColor() override;
    bool SetCurveEnabled(bool enabled) override;
    bool IsCurveEnabled() override;
    RectF GetStrokeRect(PointF* points, float* pressures, int* timeStamps, int count, float size,
                        bool curveEnabled, String& advancedSetting) override;
    bool SetAdvancedSetting(String& setting) override;
    const String* GetAdvancedSetting() override;
    bool GetPenAttribute(int attribute) override;

    // Stamps of a segment of that length whose smaller width is minWidth: at least 3, spaced
    // from 2 pixels (thin) to 10 (wider than 55).
    static double CalcStampCount(double length, double minWidth);
    // Width change per stamp from `from` to `to` over n stamps (difference = |from - to|): the
    // step toward `to`, or the whole difference when the widths are equal.
    static double CalcWidthStep(double from, double to, double n, double difference) {
        if (to < from) return -difference / n;
        if (to > from) return difference / n;
        return difference;
    }

    // The stroke state, for tests: STATE_ENDED without body.
    int DrawState() const { return m ? m->drawState : STATE_ENDED; }

protected:
    struct Paint {
        uint32_t color = 0xFF000000;  // 0xAARRGGBB, not premultiplied
        float strokeWidth = 0;        // the pen size
        float blurRadius = 0;         // the mask filter's blur, 0 for none
    };

    struct Body {
        virtual ~Body();
        cairo_t* canvas = nullptr;          // draws into the pixels below
        cairo_surface_t* pixels = nullptr;  // over the bound bitmap's buffer, not owning it
        Paint paint;
        std::unique_ptr<Bitmap> target;  // wrapper over the same buffer; null when detached
        String advancedSetting;          // empty, never changed
        bool curveEnabled = true;
        int drawState = STATE_ENDED;
        RectF bounds;  // (0, 0, width, height) of the bound bitmap
    };

    // A new body with the pen's paint and fields; null when memory runs out.
    virtual std::unique_ptr<Body> NewBody() = 0;
    // The renderer's qualified class name, for log lines ("Orvi::InkPenSkia").
    virtual const char* ClassName() const = 0;
    // True for the pen settings the pen uses: size, colour and curve unless the pen says
    // otherwise.
    virtual bool HasAttribute(int attribute) const;

    // The stroke routines; the frame has checked the body, the arguments and the target.
    virtual bool StartPen(PenEvent* event, RectF* dirtyRect) = 0;
    virtual bool MovePen(PenEvent* event, RectF* dirtyRect) = 0;
    virtual bool EndPen(PenEvent* event, RectF* dirtyRect) = 0;
    virtual bool StartPen_NoCurve(PenEvent* event, RectF* dirtyRect) = 0;
    virtual bool MovePen_NoCurve(PenEvent* event, RectF* dirtyRect) = 0;
    virtual bool EndPen_NoCurve(PenEvent* event, RectF* dirtyRect) = 0;
    // Replays a stored stroke that has at least one historical point.
    virtual bool RedrawCurve(PenEvent* event, RectF* dirtyRect) = 0;
    virtual bool RedrawPen_NoCurve(PenEvent* event, RectF* dirtyRect) = 0;

    // The checks every stroke routine starts with; false with the error set.
    bool CheckStroke(const char* operation, PenEvent* event, RectF* dirtyRect);
    // Reports the missing body of the operation: E_INVALID_DATA and "<class>::<op> m is NULL".
    bool NoBody(const char* operation) const;

    std::unique_ptr<Body> m;
};

}  // namespace Orvi
