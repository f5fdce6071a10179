#pragma once

namespace Orvi {

class List;

// The span and paragraph lists of a text box and of its text commands: Lists of
// ObjectTextBox::TextSpanInfo and TextParagraphInfo records, each list owning its records (and a
// span its name).

// Replace the destination's records by copies of the source's. A missing destination is left
// missing; a missing source leaves the destination empty. On allocation failure the destination
// is left empty and the result is false (E_OUT_OF_MEMORY).
bool CopySpanList(List* destination, const List* source);
bool CopyParagraphList(List* destination, const List* source);

// A new List holding copies of the source's records (empty for a missing source); null on
// allocation failure (E_OUT_OF_MEMORY), with nothing left allocated.
List* CloneSpanList(const List* source);
List* CloneParagraphList(const List* source);

// Free every record, then the List itself. Null does nothing.
void FreeSpanList(List* list);
void FreeParagraphList(List* list);

}  // namespace Orvi
