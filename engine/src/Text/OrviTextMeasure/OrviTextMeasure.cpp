#include "orvi/OrviTextMeasure.h"

#include <cmath>
#include <limits>
#include <new>

#include "Text/TextLayout/TextLayout.h"
#include "Util/EngineLog.h"
#include "orvi/Handle.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

}  // namespace

// The text view and the measurements of the last object laid out (page units).
struct OrviTextMeasureBody {
    OrviTextMeasureBody() = default;
    ~OrviTextMeasureBody() { native_textboxview_finalize(view); }
    OrviTextMeasureBody(const OrviTextMeasureBody&) = delete;
    OrviTextMeasureBody& operator=(const OrviTextMeasureBody&) = delete;

    void Reset() {
        boxHeight = 0;
        offset = 0;
        textHeight = 0;
        object = nullptr;
        textLength = 0;
    }

    // Drops the view's object and its layout, so that no line of an earlier object is answered.
    void Unbind() {
        LastErrorKeeper keep;
        native_textboxview_setobjecttext(view, nullptr);
        native_textboxview_measure(view, 0);
    }

    TextView* view = nullptr;
    float boxHeight = 0;
    // Added to every line and character: moves the text down for centre and bottom gravity.
    float offset = 0;
    float textHeight = 0;
    ObjectTextBox* object = nullptr;  // the caller's
    // Characters of the laid-out text: an index from here on has no rectangle.
    int textLength = 0;
};

OrviTextMeasure::OrviTextMeasure() = default;

OrviTextMeasure::~OrviTextMeasure() = default;

bool OrviTextMeasure::Construct() {
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_SET);
    std::unique_ptr<OrviTextMeasureBody> body;
    try {
        body.reset(new (std::nothrow) OrviTextMeasureBody);
    } catch (const std::bad_alloc&) {
    }
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // The view's failure (memory, ICU tables missing) has set the error the caller gets.
    body->view = native_textboxview_init();
    if (!body->view) return false;
    if (!native_textboxview_construct(body->view)) {
        LastErrorKeeper keep;
        body.reset();
        return false;
    }
    m_impl = std::move(body);
    return true;
}

bool OrviTextMeasure::SetObjectText(ObjectTextBox* object) {
    ORVI_BODY_OR(false, kFail);
    OrviTextMeasureBody& b = *m_impl;
    b.Reset();
    if (!object) {
        b.Unbind();
        return ORVI_FAIL(kFail, E_INVALID_ARG, "OrviTextMeasure::SetObjectText: no object");
    }
    const RectF rect = object->GetRect();
    if (!native_textboxview_setobjecttext(b.view, object) ||
        !native_textboxview_measure(b.view,
                                    SaturatingTruncate(double(rect.right) - double(rect.left)))) {
        b.Unbind();
        return false;
    }
    const String* text = object->GetText();
    const float boxHeight = rect.bottom - rect.top;
    const float textHeight = float(native_textboxview_getheight(b.view));
    float offset = 0;
    switch (object->GetGravity()) {
        case ObjectTextBox::GRAVITY_CENTER:
            offset = (boxHeight - textHeight) / 2;
            break;
        case ObjectTextBox::GRAVITY_BOTTOM:
            offset = boxHeight - textHeight;
            break;
        default:
            break;
    }
    b.object = object;
    b.boxHeight = boxHeight;
    b.textHeight = textHeight;
    // A box without a finite height places its text at its top.
    b.offset = std::isfinite(offset) ? offset : 0;
    b.textLength = text && text->GetPointer() ? text->GetLength() : 0;
    return true;
}

int OrviTextMeasure::GetHeight() {
    ORVI_BODY_OR(0, kFail);
    return SaturatingTruncate(m_impl->boxHeight);
}

int OrviTextMeasure::GetMinimumHeight() {
    ORVI_BODY_OR(0, kFail);
    return SaturatingCeil(m_impl->textHeight);
}

int OrviTextMeasure::GetLineCount() {
    ORVI_BODY_OR(0, kFail);
    return native_textboxview_getlinecount(m_impl->view);
}

PointF OrviTextMeasure::GetLinePosition(int line) {
    ORVI_BODY_OR(PointF{}, kFail);
    PointF position{-1, -1};
    if (line < 0 || line >= native_textboxview_getlinecount(m_impl->view)) return position;
    if (!native_textboxview_getlineposition(m_impl->view, line, &position)) return PointF{};
    position.y += m_impl->offset;
    return position;
}

RectF OrviTextMeasure::GetTextRect(int index) {
    ORVI_BODY_OR(RectF{}, kFail);
    RectF rect{};
    if (index < 0 || index >= m_impl->textLength) return rect;
    if (!native_textboxview_gettextrect(m_impl->view, index, &rect)) return RectF{};
    rect.top += m_impl->offset;
    rect.bottom += m_impl->offset;
    return rect;
}

int OrviTextMeasure::GetLineStartIndex(int line) {
    return m_impl ? native_textboxview_getlinestartindex(m_impl->view, line) : 0;
}

int OrviTextMeasure::GetLineEndIndex(int line) {
    return m_impl ? native_textboxview_getlineendindex(m_impl->view, line) : 0;
}

}  // namespace Orvi
