#include "Text/TextDrawing/TextDrawing.h"

#include <new>

#include "Text/ICUEngine/ICUEngine.h"
#include "Util/EngineLog.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

}  // namespace

struct TextDrawingBody {
    TextLayoutEngine engine;
    ObjectTextBox* objectText = nullptr;
    CanvasBitmap* bitmap = nullptr;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    TextLayoutResult layout;

    TextDrawingBody(const ICUBidiFunctions* bidi, const ICUScriptFunctions* script)
        : engine(bidi, script, FontManager::GetInstance()) {}
    ~TextDrawingBody() { DeleteCanvasBitmap(bitmap); }

    bool HasLine(int line) const { return line >= 0 && line < layout.lines.Count(); }
};

TextDrawing::TextDrawing() = default;

TextDrawing::~TextDrawing() {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::~TextDrawing");
}

bool TextDrawing::Construct() {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::Construct");
    if (m_impl) return ORVI_FAIL(kFail, E_ALREADY_INIT);
    ICUEngine* icu = ICUEngine::GetInstance();
    const ICUBidiFunctions* bidi = icu ? icu->GetBidiFunctions() : nullptr;
    if (!bidi)
        return ORVI_FAIL_MESSAGE(kFail, E_INVALID_STATE, "Engine Failed to create bidiHandle");
    const ICUScriptFunctions* script = icu->GetScriptFunctions();
    if (!script)
        return ORVI_FAIL_MESSAGE(kFail, E_INVALID_STATE, "Engine Failed to create scriptHandle");
    std::unique_ptr<TextDrawingBody> body;
    try {
        body.reset(new (std::nothrow) TextDrawingBody(bidi, script));
    } catch (const std::bad_alloc&) {
        body.reset();
    }
    if (!body) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY, "Engine Failed to create m");
    if (!body->engine.IsReady())
        return ORVI_FAIL_MESSAGE(kFail, E_OUT_OF_MEMORY, "Engine Failed to create bidi");
    m_impl = std::move(body);
    return true;
}

bool TextDrawing::SetObjectText(ObjectTextBox* object) {
    if (!m_impl) return false;
    m_impl->objectText = object;
    return true;
}

bool TextDrawing::SetBitmap(Bitmap* bitmap) {
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::SetBitmap");
    if (!m_impl) return false;
    TextDrawingBody& b = *m_impl;
    DeleteCanvasBitmap(b.bitmap);
    b.bitmap = nullptr;
    b.bitmapWidth = b.bitmapHeight = 0;
    if (!bitmap) return true;
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const uint8_t* pixels = bitmap->GetBuffer();
    if (width <= 0 || height <= 0 || !pixels) return false;
    // The canvas takes rows of width ARGB pixels, packed.
    if (bitmap->GetFormat() != Bitmap::FORMAT_ARGB32 || bitmap->GetRowBytes() != width * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "TextDrawing bitmap format %d row %d",
                         int(bitmap->GetFormat()), bitmap->GetRowBytes());
    // The canvas draws straight into the caller's pixels.
    b.bitmap = ::GetCanvasBitmap(width, height, const_cast<uint8_t*>(pixels));
    if (!b.bitmap) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    b.bitmapWidth = width;
    b.bitmapHeight = height;
    return true;
}

bool TextDrawing::Measure(int width, bool useDefaultFamily) {
    if (!m_impl) return false;
    TextDrawingBody& b = *m_impl;
    b.layout.Clear();
    if (!b.objectText) return false;
    ENGINE_LOG("TextDrawing %s", "Orvi::TextDrawing::GetMeasureData");
    try {
        TextLayoutSource source;
        source.CopyFrom(*b.objectText);
        if (!source.hasText || source.text.empty()) return true;
        if (!b.engine.Layout(source, width, useDefaultFamily, &b.layout) ||
            !(b.layout.height > 0)) {
            b.layout.Clear();
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        b.layout.Clear();
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

int TextDrawing::GetLineCount() const {
    return m_impl ? m_impl->layout.lines.Count() : 0;
}

int TextDrawing::GetHeight() const {
    return m_impl ? SaturatingCeil(m_impl->layout.height) : 0;
}

PointF TextDrawing::GetLinePosition(int line) const {
    if (!m_impl) return PointF{};
    if (!m_impl->HasLine(line)) return PointF{-1, -1};
    return m_impl->layout.lines.positions[size_t(line)];
}

int TextDrawing::GetLineStartIndex(int line) const {
    if (!m_impl || !m_impl->HasLine(line)) return 0;
    return m_impl->layout.lines.starts[size_t(line)];
}

int TextDrawing::GetLineEndIndex(int line) const {
    if (!m_impl || !m_impl->HasLine(line)) return 0;
    return m_impl->layout.lines.ends[size_t(line)];
}

RectF TextDrawing::GetTextRect(int index) const {
    if (!m_impl || index < 0 || index >= GetTextLength()) return RectF{};
    return m_impl->layout.measure[size_t(index)].rect;
}

int TextDrawing::GetTextLength() const {
    return m_impl ? int(m_impl->layout.measure.size()) : 0;
}

const TextLayoutResult* TextDrawing::GetLayout() const {
    return m_impl ? &m_impl->layout : nullptr;
}

bool TextDrawing::GetAutoFitRect(RectF* rect) const {
    if (!m_impl || !m_impl->layout.autoFitWidened) return false;
    if (rect) *rect = m_impl->layout.rect;
    return true;
}

CanvasBitmap* TextDrawing::GetCanvasBitmap() const {
    return m_impl ? m_impl->bitmap : nullptr;
}

int TextDrawing::GetBitmapWidth() const {
    return m_impl ? m_impl->bitmapWidth : 0;
}

int TextDrawing::GetBitmapHeight() const {
    return m_impl ? m_impl->bitmapHeight : 0;
}

}  // namespace Orvi
