// The span and paragraph records of a text box: construction, copy and release.
#include <new>

#include "_Common/DocLog.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace Orvi {

// Builds, duplicates and frees the records that style ranges of a text box. What needs care is a
// span's name string: Clone() copies the span and then gives the copy a String of its own, and
// Release() deletes that String before the span. Both ask OwnsName() first, so value.name is
// treated as a pointer to a String only for spans that own one.
ObjectTextBox::TextSpanInfo::TextSpanInfo()
    : type(SPAN_TYPE_NONE), start(0), end(0), intervalType(0), value{}, reserved(0) {
    value.name = nullptr;  // clears the whole word, whatever its width
}

ObjectTextBox::TextSpanInfo* ObjectTextBox::TextSpanInfo::Clone(const TextSpanInfo* source) {
    if (!source) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    auto* copy = new (std::nothrow) TextSpanInfo(*source);
    if (!copy) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    if (!source->OwnsName() || !source->value.name) return copy;
    // The copy still holds the source's pointer here; left so, releasing both spans would delete
    // the same String twice.
    copy->value.name = nullptr;
    auto* name = new (std::nothrow) String();
    if (!name || !name->Construct(source->value.name)) {
        delete name;
        delete copy;
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    copy->value.name = name;
    return copy;
}

void ObjectTextBox::TextSpanInfo::Release(TextSpanInfo* span) {
    if (!span) return;
    if (span->OwnsName()) delete span->value.name;
    delete span;
}

ObjectTextBox::TextParagraphInfo::TextParagraphInfo()
    : type(0), start(0), end(0), value{}, spacing(0) {}

ObjectTextBox::TextParagraphInfo* ObjectTextBox::TextParagraphInfo::Clone(
    const TextParagraphInfo* source) {
    if (!source) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_INVALID_ARG);
    auto* copy = new (std::nothrow) TextParagraphInfo(*source);
    if (!copy) return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    return copy;
}

void ObjectTextBox::TextParagraphInfo::Release(TextParagraphInfo* paragraph) {
    delete paragraph;
}

}  // namespace Orvi
