#pragma once

#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

class QPainter;

namespace Orvi {

class OrviPenPluginManager;
class String;
struct OrviPenPreviewBody;

// Paints a short sample stroke with a real pen of a pen plug-in list, at the preview's size and
// colour, into its owner's painter. Not a window: the owner calls SetRect, OnSize and the
// setters, then OnPaint for each repaint. The pens' drawing bitmaps belong to their list entries
// (shared by every preview of one list), so previews may end in any order; the list must outlive
// its previews' painting. Built in two phases; without body every call does nothing and answers
// 0, an empty rectangle or null.
class ORVI_EXPORT OrviPenPreview {
public:
    OrviPenPreview();
    virtual ~OrviPenPreview();
    OrviPenPreview(const OrviPenPreview&) = delete;
    OrviPenPreview& operator=(const OrviPenPreview&) = delete;

    // E_ALREADY_INIT on a constructed preview, E_OUT_OF_MEMORY.
    bool Construct();

    // Where the sample goes in the owner's painter (right and bottom exclusive).
    void SetRect(int left, int top, int right, int bottom);
    Rect GetRect();
    // A size that is not finite is refused (the size stays).
    void SetStrokeSize(float size);
    float GetStrokeSize();
    // Sets the alpha and the colour's top byte.
    void SetStrokeAlpha(int alpha);
    int GetStrokeAlpha();
    // Replaces the whole colour, alpha included; GetStrokeAlpha keeps its last value.
    void SetStrokeColor(int argb);
    int GetStrokeColor();
    // Keeps a copy of the pen's name ("InkPen", "Pencil", ...); null forgets it.
    void SetPenType(const String* penType);
    String* GetPenType();
    void SetPenPlugin(OrviPenPluginManager* manager);

    // Lays the sample out over cx x cy; nType is not used.
    void OnSize(int nType, int cx, int cy);
    // Draws the sample with the pen of the pen type, unscaled at the rectangle's top left corner.
    // Nothing without pen type, list, loaded pen, or for a rectangle that is empty or larger
    // than 16,384 a side.
    void OnPaint(QPainter* painter);

private:
    std::unique_ptr<OrviPenPreviewBody> m_impl;
};

}  // namespace Orvi
