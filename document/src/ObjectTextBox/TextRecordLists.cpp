// Copy and release of the span and paragraph lists of text boxes and their commands.
#include "ObjectTextBox/TextRecordLists.h"

#include <new>

#include "ObjectTextBox/RecordWalk.h"
#include "_Common/DocLog.h"
#include "_HistoryManager/HistoryText.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

using Span = ObjectTextBox::TextSpanInfo;
using Paragraph = ObjectTextBox::TextParagraphInfo;

template <class Record>
void ReleaseRecords(List* list) {
    if (!list) return;
    {
        // The inner block ends the walk, and with it the traversal cursor, before RemoveAll
        // empties the list. The count is read once, as releasing records takes no entry out of the
        // list.
        const int count = list->GetCount();
        TextRecords::RecordWalk<List> walk(list);
        for (int i = 0; i < count; ++i, walk.Next())
            Record::Release(static_cast<Record*>(walk.Current()));
    }
    list->RemoveAll();
}

// Appends copies of the source's records to an empty destination; on failure the destination is
// emptied again.
template <class Record>
bool AppendCopies(List* destination, const List* source) {
    if (!source) return true;
    const int count = source->GetCount();
    TextRecords::RecordWalk<const List> walk(source);
    for (int i = 0; i < count; ++i, walk.Next()) {
        const auto* record = static_cast<const Record*>(walk.Current());
        // A null entry is copied as a null entry, so both lists keep the same count and positions.
        // A null copy therefore means failure just when the source record exists.
        Record* copy = record ? Record::Clone(record) : nullptr;
        if ((record && !copy) || !destination->Add(copy)) {
            // The copy is not in the list at this point, so emptying the destination would miss
            // it; it is released on its own first.
            Record::Release(copy);
            ReleaseRecords<Record>(destination);
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    return true;
}

template <class Record>
bool CopyList(List* destination, const List* source) {
    if (!destination) return true;
    // The destination is emptied before the source is read, so the two must not be the same list.
    ReleaseRecords<Record>(destination);
    return AppendCopies<Record>(destination, source);
}

template <class Record>
List* CloneList(const List* source) {
    auto* list = new (std::nothrow) List();
    if (!list || !list->Construct()) {
        delete list;
        return ORVI_FAIL_AS(nullptr, Doc::kFail, E_OUT_OF_MEMORY);
    }
    if (!AppendCopies<Record>(list, source)) {
        // AppendCopies has already released the records it added, so the bare List is what remains
        // to delete.
        delete list;
        return nullptr;
    }
    return list;
}

}  // namespace

bool CopySpanList(List* destination, const List* source) {
    return CopyList<Span>(destination, source);
}

bool CopyParagraphList(List* destination, const List* source) {
    return CopyList<Paragraph>(destination, source);
}

List* CloneSpanList(const List* source) {
    return CloneList<Span>(source);
}

List* CloneParagraphList(const List* source) {
    return CloneList<Paragraph>(source);
}

void FreeSpanList(List* list) {
    // The list holds untyped pointers, so the records are released through their own type before
    // the List goes.
    ReleaseRecords<Span>(list);
    delete list;
}

void FreeParagraphList(List* list) {
    ReleaseRecords<Paragraph>(list);
    delete list;
}

namespace {

// The table has static storage, so the pointer handed over below stays valid after the call. It
// stands before that initializer, which needs it filled.
const TextRecordLists kTextRecordLists{&CloneSpanList, &CloneParagraphList, &FreeSpanList,
                                       &FreeParagraphList};
// The history's text commands carry these lists; it gets their functions as the library loads.
[[maybe_unused]] const bool g_textRecordListsHandedOver =
    (SetTextRecordLists(&kTextRecordLists), true);

}  // namespace

}  // namespace Orvi
