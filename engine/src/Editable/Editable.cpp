#include "Editable/Editable.h"

#include <algorithm>
#include <new>

#include "Util/EngineLog.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] Editable: ", 0};

std::u16string_view Units(const String* s) {
    const int n = s ? s->GetLength() : 0;
    if (n <= 0 || !s->GetPointer()) return {};
    return {reinterpret_cast<const char16_t*>(s->GetPointer()), static_cast<size_t>(n)};
}

}  // namespace

Editable::Editable() {
    String::Construct();
}

Editable::~Editable() = default;

void Editable::SetSelection(int position) {
    m_selectionStart = m_selectionEnd = position;
}

void Editable::SetSelection(int start, int end) {
    m_selectionStart = start;
    m_selectionEnd = end;
}

int Editable::GetLength() const {
    return std::max(String::GetLength(), 0);
}

void Editable::Replace(int start, int count, const String* text) {
    const int length = GetLength();
    start = std::clamp(start, 0, length);
    count = std::clamp(count, 0, length - start);
    try {
        m_working.assign(Units(this));
        m_working.replace(static_cast<size_t>(start), static_cast<size_t>(count), Units(text));
    } catch (const std::exception&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return;
    }
    String::Clear();
    if (!m_working.empty())
        String::Set(reinterpret_cast<const unsigned short*>(m_working.data()),
                    static_cast<int>(m_working.size()));
    m_working.clear();
}

void Editable::Delete(int start, int end) {
    const int length = GetLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (end <= start) return;
    String::Remove(start, end - start);
}

void Editable::SetText(const String* text) {
    String::Clear();
    if (text && text->GetLength() > 0) String::Append(text);
}

void Editable::Clear() {
    String::Clear();
    m_working.clear();
    m_selectionStart = m_selectionEnd = 0;
}

}  // namespace Orvi
