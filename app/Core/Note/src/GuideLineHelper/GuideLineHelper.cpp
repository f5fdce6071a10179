#include "GuideLineHelper/GuideLineHelper.h"

#include <charconv>
#include <cmath>
#include <new>

#include "CoreTrace/CoreTrace.h"
#include "SdkText/SdkText.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"

namespace ControlCore {

namespace {

constexpr const char* kCoordinateSizeKey = "GUIDE_LINE_COORDINATE_SIZE";

// A size that makes a grid, or 0.
double gridSize(double size) {
    return std::isfinite(size) && size >= GuideLineHelper::kMinCoordinateSize &&
                   size <= GuideLineHelper::kMaxCoordinateSize
               ? size
               : 0.0;
}

// The snapping rule in double: the quotient is truncated as a double and never converted to an
// integer, so a far coordinate or a tiny size cannot overflow.
double snap(double v, double s) {
    if (s <= 0 || !std::isfinite(v)) return v;
    const double n = std::trunc(v / s);
    if (n == 0) return s;
    const double d = n * s;
    return v - d > s / 2 ? d + s : d;
}

bool finite(const Orvi::RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

}  // namespace

struct GuideLineHelper::Body {
    float size = 0;
    Orvi::NoteDoc* note = nullptr;
    Orvi::RectF original;
};

GuideLineHelper::GuideLineHelper(Orvi::NoteDoc* note) {
    CORE_TRACE("GuideLineHelper()");
    m_body.reset(new (std::nothrow) Body);
    if (!m_body) return;
    m_body->note = note;
    if (!note) return;
    const SdkText key(kCoordinateSizeKey);
    if (key.ok) m_body->size = parseCoordinateSize(utf8Of(note->GetExtraDataString(key.get())));
}

GuideLineHelper::~GuideLineHelper() {
    CORE_TRACE("~GuideLineHelper()");
}

std::string GuideLineHelper::formatCoordinateSize(float size) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(size),
                                            std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0.000000");
}

float GuideLineHelper::parseCoordinateSize(const std::string& text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    if (begin < end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop == begin) return 0;
    return static_cast<float>(gridSize(value));
}

void GuideLineHelper::setCoordinateSize(float size) {
    CORE_TRACE("setCoordinateSize()");
    if (!m_body) return;
    m_body->size = static_cast<float>(gridSize(size));
    if (!m_body->note) return;
    const SdkText key(kCoordinateSizeKey);
    const SdkText value(formatCoordinateSize(m_body->size));
    if (key.ok && value.ok) m_body->note->SetExtraDataString(key.get(), value.get());
}

float GuideLineHelper::getCoordinateSize() const {
    CORE_TRACE("getCoordinateSize()");
    return m_body ? m_body->size : 0;
}

void GuideLineHelper::setOriginalRect(const Orvi::RectF& rect) {
    CORE_TRACE("setOriginalRect()");
    if (m_body) m_body->original = rect;
}

Orvi::RectF GuideLineHelper::getOriginalRect() const {
    CORE_TRACE("getOriginalRect()");
    return m_body ? m_body->original : Orvi::RectF{};
}

float GuideLineHelper::getRelocatedX(float x) const {
    CORE_TRACE("getRelocatedX()");
    return m_body ? static_cast<float>(snap(x, m_body->size)) : x;
}

float GuideLineHelper::getRelocatedY(float y) const {
    CORE_TRACE("getRelocatedY()");
    return m_body ? static_cast<float>(snap(y, m_body->size)) : y;
}

void GuideLineHelper::relocate(const Orvi::ObjectList* objects) {
    CORE_TRACE("relocate()");
    if (!m_body || m_body->size == 0 || !objects) return;
    const int count = objects->GetCount();
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = objects->Get(i);
        if (!object) continue;
        Orvi::RectF rect = object->GetRect();
        if (!finite(rect)) continue;
        const double width = static_cast<double>(rect.right) - rect.left;
        const double height = static_cast<double>(rect.bottom) - rect.top;
        const double left = snap(rect.left, m_body->size);
        const double top = snap(rect.top, m_body->size);
        rect.left = static_cast<float>(left);
        rect.top = static_cast<float>(top);
        rect.right = static_cast<float>(left + width);
        rect.bottom = static_cast<float>(top + height);
        object->SetRect(rect, false);
    }
}

void GuideLineHelper::resize(Orvi::ObjectBase* object) {
    CORE_TRACE("resize()");
    if (!m_body || m_body->size == 0 || !object) return;
    Orvi::RectF rect = object->GetRect();
    if (!finite(rect)) return;
    const double s = m_body->size;
    const Orvi::RectF& before = m_body->original;
    double left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    if (rect.left != before.left) left = snap(left, s);
    if (rect.right != before.right) right = snap(right, s);
    if (rect.top != before.top) top = snap(top, s);
    if (rect.bottom != before.bottom) bottom = snap(bottom, s);
    if (std::trunc(left) == std::trunc(right)) right = left + s;
    if (std::trunc(top) == std::trunc(bottom)) bottom = top + s;
    rect = Orvi::RectF{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                       static_cast<float>(bottom)};
    object->SetRect(rect, true);
}

}  // namespace ControlCore
