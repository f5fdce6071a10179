#pragma once

namespace Orvi {

class NoteDoc;
class String;

// Builds note (not yet constructed) from the legacy memo at memoPath with pages of the given
// width (0: the memo's own width); false when the memo is bad (E_INVALID_DATA) or the note could
// not take it. Opening a file without a note's end tag comes here. The memo converter defines
// it: it sits above the note, which it builds through NoteDoc, PageDoc and the objects.
bool ImportMemo(NoteDoc* note, const String* memoPath, const String* appDir, int width);

}  // namespace Orvi
