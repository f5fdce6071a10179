#pragma once

namespace Orvi {

class List;

// The span and paragraph lists that text commands carry are Lists of the text box's records.
// The history copies and frees them through the text box module's functions, which that module
// hands over once (SetTextRecordLists) before any text command can be recorded.
struct TextRecordLists {
    List* (*cloneSpans)(const List* source);
    List* (*cloneParagraphs)(const List* source);
    void (*freeSpans)(List* list);
    void (*freeParagraphs)(List* list);
};

void SetTextRecordLists(const TextRecordLists* lists);
// The functions handed over; null before.
const TextRecordLists* GetTextRecordLists();

}  // namespace Orvi
