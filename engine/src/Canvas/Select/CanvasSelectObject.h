#pragma once

#include <memory>

namespace Orvi {

class PageDoc;
class PenEvent;
class String;
struct CanvasSelectObjectBody;

// Lasso selection on a page: collects the lasso's points (view coordinates) while the user draws
// and, on pen-up, selects the selectable, visible objects of the page inside the closed curve.
// Points are converted to page coordinates at the end: page = view / zoom ratio + pan.
//
// Built in two phases; before Construct every operation does nothing. Used on the input thread.
class CanvasSelectObject {
public:
    // A lasso point closer than this to the previous one is dropped.
    static constexpr float kMinStep = 1.0f;

    CanvasSelectObject();
    virtual ~CanvasSelectObject();
    CanvasSelectObject(const CanvasSelectObject&) = delete;
    CanvasSelectObject& operator=(const CanvasSelectObject&) = delete;

    bool Construct(const String* eraserPenName);
    void SetPageDoc(PageDoc* page);
    void SetZoomInfo(float panX, float panY, float zoomRatio);
    // The events' historical points are the lasso's; their current points take no part.
    void StartSelect(PenEvent* event);
    void MoveSelect(PenEvent* event);
    void EndSelect(PenEvent* event);
    // The points the lasso holds now (0 before Construct).
    int GetLassoPointCount() const;

private:
    std::unique_ptr<CanvasSelectObjectBody> m_impl;
};

}  // namespace Orvi
