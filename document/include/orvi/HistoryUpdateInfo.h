#pragma once

#include <cstdint>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class String;
class PageDoc;
class HistoryEventListener;

// One committed step of a page's undo history as the canvas sees it: the area the step changed,
// the screen images of that area before (undoFile) and after (redoFile) the change, and the layer
// it changed. The canvas fills one for every commit (PageDoc::CommitHistory); undo and redo hand
// back the history's copies so that the canvas can paint the images again.
//
// The file names are relative to the note's cache folder and appended to it without a
// separator. A caller owns the Strings of its own records; the history keeps deep copies, owns
// the two files from the commit on and deletes them when it drops the step.
struct HistoryUpdateInfo {
    // When committed with width 0 and height 0, the history fills in the step's own area.
    RectF rect;
    String* undoFile = nullptr;
    String* redoFile = nullptr;
    int32_t layerId = 0;
};

// How a page hands its history listener to the history. The history keeps its own copy of the
// record and calls the functions synchronously, with listener and page as their first arguments,
// from the operation that changed its state.
struct HistoryListenerInfo {
    const HistoryEventListener* listener = nullptr;
    PageDoc* page = nullptr;
    // A step was committed.
    void (*onCommit)(const HistoryEventListener* listener, PageDoc* page) = nullptr;
    // Undo (redo) became possible or impossible.
    void (*onUndoable)(const HistoryEventListener* listener, PageDoc* page,
                       bool undoable) = nullptr;
    void (*onRedoable)(const HistoryEventListener* listener, PageDoc* page,
                       bool redoable) = nullptr;
};

}  // namespace Orvi
