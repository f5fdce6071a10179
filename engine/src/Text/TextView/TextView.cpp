/*
 * Forwards text layout calls to a single TextDrawing, which does the work and holds the state.
 * Construct must succeed before a call has any effect; until then m_drawing is null, and the guard
 * in each forwarding method supplies the fallback answer. Values passed in earlier are not stored
 * for later.
 */
#include "Text/TextView/TextView.h"

#include <new>

#include "Text/TextDrawing/TextDrawing.h"
#include "Util/EngineLog.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

}  // namespace

TextView::TextView() = default;

// Defined here, where TextDrawing.h is included, because unique_ptr needs the complete type to
// delete the drawing and the header only forward-declares it.
TextView::~TextView() {
    ENGINE_LOG("TextView %s", "Orvi::TextView::~TextView");
}

bool TextView::Construct() {
    ENGINE_LOG("TextView %s", "Orvi::TextView::Construct");
    if (m_drawing) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    std::unique_ptr<TextDrawing> drawing(new (std::nothrow) TextDrawing());
    if (!drawing) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // The local pointer still owns the drawing here, so a failure destroys it and leaves m_drawing
    // null; Construct can then be called again.
    if (!drawing->Construct()) return false;
    m_drawing = std::move(drawing);
    return true;
}

bool TextView::SetObjectText(ObjectTextBox* object) {
    return m_drawing && m_drawing->SetObjectText(object);
}

bool TextView::SetBitmap(Bitmap* bitmap) {
    ENGINE_LOG("TextView %s", "Orvi::TextView::SetBitmap");
    return m_drawing && m_drawing->SetBitmap(bitmap);
}

void TextView::SetHyperTextViewEnabled(bool enabled) {
    ENGINE_LOG("TextView %s", "Orvi::TextView::SetHyperTextViewEnabled");
    // With no return value, the missing layout is reported through ORVI_FAIL, whereas the other
    // forwarders fall back without reporting.
    if (!m_drawing) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    m_drawing->SetHyperTextViewEnabled(enabled);
}

bool TextView::IsHyperTextViewEnabled() const {
    ENGINE_LOG("TextView %s", "Orvi::TextView::IsHyperTextViewEnabled");
    return m_drawing && m_drawing->IsHyperTextViewEnabled();
}

bool TextView::Measure(int width, bool useDefaultFamily) {
    return m_drawing && m_drawing->Measure(width, useDefaultFamily);
}

int TextView::GetLineCount() const {
    return m_drawing ? m_drawing->GetLineCount() : 0;
}

int TextView::GetHeight() const {
    return m_drawing ? m_drawing->GetHeight() : 0;
}

PointF TextView::GetLinePosition(int line) const {
    return m_drawing ? m_drawing->GetLinePosition(line) : PointF{};
}

int TextView::GetLineStartIndex(int line) const {
    return m_drawing ? m_drawing->GetLineStartIndex(line) : 0;
}

int TextView::GetLineEndIndex(int line) const {
    // Without a layout, start and end are both 0, an empty range.
    return m_drawing ? m_drawing->GetLineEndIndex(line) : 0;
}

RectF TextView::GetTextRect(int index) const {
    return m_drawing ? m_drawing->GetTextRect(index) : RectF{};
}

bool TextView::Update(bool useDefaultFamily) {
    return m_drawing && m_drawing->Update(useDefaultFamily);
}

float TextView::GetHintTextWidth() {
    return m_drawing ? m_drawing->GetHintTextWidth() : 0;
}

void TextView::SetPan(float pan) {
    // A pan set before Construct is dropped: SetPan(5) then GetPan() gives 0.
    if (m_drawing) m_drawing->SetPan(pan);
}

float TextView::GetPan() const {
    return m_drawing ? m_drawing->GetPan() : 0;
}

bool TextView::SetDisplayInfo(int info) {
    return m_drawing && m_drawing->SetDisplayInfo(info);
}

}  // namespace Orvi
