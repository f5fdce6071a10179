/*
 * Draws a sample stroke that shows how a pen looks with the chosen size and colour. The setters
 * only store values; OnPaint finds the pen by name in the plug-in manager's list, lets the sample
 * draw with it into a bitmap and copies that to the painter. Construct must succeed first: until
 * then setters do nothing and getters return zero, null or an empty rectangle. OnSize lays out the
 * sample, separately from the rectangle given to SetRect.
 */
#include "orvi/OrviPenPreview.h"

#include <QPainter>
#include <cmath>
#include <cstdint>

#include "BitmapImage/BitmapImage.h"
#include "Setting/PenSample.h"
#include "orvi/Handle.h"
#include "orvi/List.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

}  // namespace

struct OrviPenPreviewBody {
    PenSample sample;
    std::unique_ptr<String> penType;
    float strokeSize = 20.0f;
    int strokeAlpha = 64;
    int strokeColor = 0;
    // Borrowed: it must stay alive as long as OnPaint can run, or be reset to null.
    OrviPenPluginManager* penManager = nullptr;
    RectF updateRect{0, 0, 0, 0};
    Rect rect;
};

OrviPenPreview::OrviPenPreview() = default;
OrviPenPreview::~OrviPenPreview() = default;

bool OrviPenPreview::Construct() {
    return ORVI_CONSTRUCT_BODY(m_impl, kFail);
}

void OrviPenPreview::SetRect(int left, int top, int right, int bottom) {
    if (m_impl) m_impl->rect = Rect{left, top, right, bottom};
}

Rect OrviPenPreview::GetRect() {
    return m_impl ? m_impl->rect : Rect{};
}

void OrviPenPreview::SetStrokeSize(float size) {
    // NaN and infinities are ignored and the old size stays. Zero and negative sizes are stored as
    // given.
    if (m_impl && std::isfinite(size)) m_impl->strokeSize = size;
}

float OrviPenPreview::GetStrokeSize() {
    return m_impl ? m_impl->strokeSize : 0.0f;
}

void OrviPenPreview::SetStrokeAlpha(int alpha) {
    if (!m_impl) return;
    m_impl->strokeAlpha = alpha;
    // The alpha replaces the top byte of the colour: 64 with 0x00FF0000 gives 0x40FF0000. Only its
    // low eight bits fit there, though strokeAlpha keeps the whole number.
    m_impl->strokeColor = static_cast<int>((static_cast<uint32_t>(alpha) << 24) |
                                           (static_cast<uint32_t>(m_impl->strokeColor) & 0xFFFFFF));
}

int OrviPenPreview::GetStrokeAlpha() {
    return m_impl ? m_impl->strokeAlpha : 0;
}

void OrviPenPreview::SetStrokeColor(int argb) {
    // Replaces the alpha byte too, while strokeAlpha keeps its value. Drawing uses this colour
    // alone, so a separate alpha has to be set after it.
    if (m_impl) m_impl->strokeColor = argb;
}

int OrviPenPreview::GetStrokeColor() {
    return m_impl ? m_impl->strokeColor : 0;
}

void OrviPenPreview::SetPenType(const String* penType) {
    if (!m_impl) return;
    // The old type goes first, so a null argument or a failed copy leaves no type and OnPaint
    // draws nothing.
    m_impl->penType.reset();
    if (!penType) return;
    std::unique_ptr<String> copy(new (std::nothrow) String());
    if (!copy || !copy->Construct(penType)) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return;
    }
    m_impl->penType = std::move(copy);
}

// The string remains owned here and is valid only until the next SetPenType or the preview's end.
String* OrviPenPreview::GetPenType() {
    return m_impl ? m_impl->penType.get() : nullptr;
}

void OrviPenPreview::SetPenPlugin(OrviPenPluginManager* manager) {
    if (m_impl) m_impl->penManager = manager;
}

void OrviPenPreview::OnSize(int, int cx, int cy) {
    if (m_impl) m_impl->sample.Layout(cx, cy);
}

void OrviPenPreview::OnPaint(QPainter* painter) {
    // A type and a manager are both needed; if either is missing, the painter is left untouched.
    if (!m_impl || !painter || !m_impl->penType || !m_impl->penManager) return;
    OrviPenPluginManager& manager = *m_impl->penManager;
    const int index = manager.GetPenPluginIndexByPenName(m_impl->penType.get());
    List* entries = manager.GetPenPluginInfoList();
    if (index < 0 || !entries) return;
    auto* entry = static_cast<OrviPenPluginInfo*>(entries->Get(index));
    if (!entry) return;
    OrviPenInterface* pen = entry->GetPenPluginObject();
    if (!pen) return;

    // In 64 bits: edges far apart must not wrap into a small size.
    const Rect& r = m_impl->rect;
    const int64_t width = int64_t{r.right} - r.left;
    const int64_t height = int64_t{r.bottom} - r.top;
    // Empty and reversed rectangles stop here, and the upper limit keeps the casts below exact:
    // edges at -2000000000 and 2000000000 give 4000000000, which is refused.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
    Bitmap* bitmap = entry->PrepareDrawingBitmap(static_cast<int>(width), static_cast<int>(height));
    if (!bitmap) return;

    // If the sample cannot be drawn, the bitmap is not copied, so no partial stroke appears.
    if (!m_impl->sample.Draw(pen, bitmap, m_impl->penType.get(), m_impl->strokeSize,
                             m_impl->strokeColor, &m_impl->updateRect))
        return;
    const QImage image = WrapBitmap(bitmap);
    // The image lands at the rectangle's top left corner in the painter's coordinates, without
    // scaling to fit.
    if (!image.isNull()) painter->drawImage(QPoint(r.left, r.top), image);
}

}  // namespace Orvi
