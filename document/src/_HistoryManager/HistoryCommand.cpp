// The per-type rule table of history commands and the building blocks of copy and free rules.
#include "_HistoryManager/HistoryCommand.h"

#include <array>
#include <atomic>

#include "_Common/DocLog.h"
#include "_HistoryManager/HistoryText.h"
#include "orvi/Bundle.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// Each slot starts out null, which means the type has no rules. The release store in the setter
// pairs with the acquire load in the getter, so a thread that sees a rule's address also sees the
// contents written before it was installed.
std::array<std::atomic<const HistoryCommandRule*>, kHistoryCommandTypeCount> g_rules{};
std::atomic<const TextRecordLists*> g_textRecordLists{nullptr};

bool IsKnownType(int32_t type) {
    return type >= 0 && type < kHistoryCommandTypeCount;
}

}  // namespace

void SetHistoryCommandRule(int32_t type, const HistoryCommandRule* rule) {
    // The range test comes before the cast to size_t: a type of -1 would otherwise become a huge
    // index.
    if (IsKnownType(type))
        g_rules[static_cast<size_t>(type)].store(rule, std::memory_order_release);
}

const HistoryCommandRule* GetHistoryCommandRule(int32_t type) {
    if (!IsKnownType(type)) return nullptr;
    return g_rules[static_cast<size_t>(type)].load(std::memory_order_acquire);
}

void SetTextRecordLists(const TextRecordLists* lists) {
    g_textRecordLists.store(lists, std::memory_order_release);
}

const TextRecordLists* GetTextRecordLists() {
    return g_textRecordLists.load(std::memory_order_acquire);
}

namespace HistoryWords {

bool CopyFailed() {
    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

// The word still points at the setter's string on entry, so it is nulled before anything can fail.
// A freeData that runs after a failed copy then finds null and cannot delete the setter's string.
bool CopyString(HistoryWord* word) {
    const String* source = word->AsPtr<const String>();
    *word = HistoryWord();
    if (!source) return true;
    auto* copy = new (std::nothrow) String();
    if (!copy || !copy->Construct(source)) {
        // Deleting null does nothing, so this one branch serves both a failed allocation and a
        // failed Construct.
        delete copy;
        return CopyFailed();
    }
    word->SetPtr(copy);
    return true;
}

void FreeString(HistoryWord* word) {
    delete word->AsPtr<String>();
    *word = HistoryWord();
}

bool CopyBundle(HistoryWord* word) {
    const auto* source = word->AsPtr<const Bundle>();
    *word = HistoryWord();
    if (!source) return true;
    auto* copy = new (std::nothrow) Bundle();
    // The source is read only after the copy has its own storage; a half-filled bundle is deleted
    // and never reaches the word.
    if (!copy || !copy->Construct() || !source->Copy(copy)) {
        delete copy;
        return CopyFailed();
    }
    word->SetPtr(copy);
    return true;
}

void FreeBundle(HistoryWord* word) {
    delete word->AsPtr<Bundle>();
    *word = HistoryWord();
}

namespace {

bool CopyRecordList(HistoryWord* word, List* (*clone)(const List*)) {
    const List* source = word->AsPtr<const List>();
    *word = HistoryWord();
    if (!source || source->GetCount() <= 0) return true;
    // Records without the text box's functions cannot be copied (nothing records them then).
    if (!clone) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    List* copy = clone(source);
    // The error is left as the clone function set it, and the word is already null.
    if (!copy) return false;
    word->SetPtr(copy);
    return true;
}

}  // namespace

bool CopySpanList(HistoryWord* word) {
    const TextRecordLists* lists = GetTextRecordLists();
    return CopyRecordList(word, lists ? lists->cloneSpans : nullptr);
}

void FreeSpanList(HistoryWord* word) {
    // A null word is passed on as well, so freeSpans has to accept null.
    if (const TextRecordLists* lists = GetTextRecordLists()) lists->freeSpans(word->AsPtr<List>());
    *word = HistoryWord();
}

bool CopyParagraphList(HistoryWord* word) {
    const TextRecordLists* lists = GetTextRecordLists();
    return CopyRecordList(word, lists ? lists->cloneParagraphs : nullptr);
}

void FreeParagraphList(HistoryWord* word) {
    if (const TextRecordLists* lists = GetTextRecordLists())
        lists->freeParagraphs(word->AsPtr<List>());
    *word = HistoryWord();
}

}  // namespace HistoryWords

}  // namespace Orvi
