#pragma once

#include "orvi/Export.h"

namespace Orvi {

class PageDoc;

// Hears the undo history of a page: a step was committed, and undo or redo became possible or
// impossible (the value is always the new availability). Register one with
// PageDoc::SetHistoryEventListener; the page keeps only the pointer, so the listener must outlive
// its registration (register null, or destroy the page, first). The calls come synchronously on
// the thread that runs the history operation, once that thread no longer holds the page's lock
// (PageDoc::LockObjects): before the operation returns, or, when the caller holds that lock around
// it, as the caller lets go of it. Every notification does nothing by default.
class ORVI_EXPORT HistoryEventListener {
public:
    HistoryEventListener() = default;
    HistoryEventListener(const HistoryEventListener&) = default;
    // Listeners carry no state of the page: assigning copies nothing.
    HistoryEventListener& operator=(const HistoryEventListener&) { return *this; }
    virtual ~HistoryEventListener();

    virtual void OnCommit(PageDoc* page);
    virtual void OnUndoable(PageDoc* page, bool undoable);
    virtual void OnRedoable(PageDoc* page, bool redoable);
};

}  // namespace Orvi
