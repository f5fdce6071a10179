// The process's own library context, with the services of the library core: the note rows read
// a note's tag rows for the database layer (the note reader is the library's own while none is
// set).

#include "LibraryContext/LibraryContext.h"
#include "NoteRows/NoteRows.h"

LibraryContext& LibraryContext::process() {
    // Never destroyed: threads may still reach it while the process ends.
    static LibraryContext* const context = [] {
        auto* made = new LibraryContext;
        made->setTagRowSource(&NoteRows::tagRowSource());
        return made;
    }();
    return *context;
}
