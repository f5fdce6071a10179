#pragma once

// Find and replace over the text boxes of an open note. The editor's find bar owns one Searcher,
// binds it to the active note's NoteHelper before each search and implements the two listeners.
//
// The note's pages belong to the UI thread, and so does every operation here. A search or a
// replace-all takes a snapshot of the pages on the UI thread (copies of their text boxes) and
// hands it to a worker of the searcher ("searcherThread", "replacerThread"): the search's worker
// measures the hits on the copies, the replace-all's plans the new texts, which the UI thread
// then applies page by page (its event loop must run meanwhile); a box edited since the snapshot
// is left as it is. Listeners are called on the worker. One worker runs at a time: starting
// another, binding another note and the destructor stop and join the running one.
//
// Search texts are UI strings. Log lines carry their lengths, never the texts.

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "orvi/OrviHighlightInfo.h"

namespace Orvi {
class List;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
struct SearcherImpl;

// One hit of a search of the whole note: its page and its highlight record (the hit rectangle
// in page coordinates, the outline width and colour, the rotation of its text box).
struct SearchHit {
    int32_t pageIndex = 0;
    Orvi::OrviHighlightInfo info;
};

class Searcher {
public:
    class OnSearchListener {
    public:
        // The searcher's hit list, on the search's worker: the listener may read and edit it
        // there, and the searcher keeps owning it.
        virtual void onSearchFinished(std::vector<SearchHit>* hits) = 0;
        // After each page the search's worker searched, with the page's index, on the worker.
        virtual void onSearchProgress(int pageIndex) { (void)pageIndex; }
        virtual ~OnSearchListener() = default;
    };
    class OnReplaceListener {
    public:
        // The replacements made, on the replace-all's worker once the UI thread applied them.
        virtual void onReplaceAllFinished(int total) = 0;
        virtual ~OnReplaceListener() = default;
    };

    Searcher();
    virtual ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Binds the note (may be null); false when called twice.
    bool init(NoteHelper* note);
    // Binds the note to search (not owned; it outlives the binding), stopping a running worker.
    void setNoteHelper(NoteHelper* note);
    void setOnSearchListener(OnSearchListener* listener);
    void setOnReplaceListener(OnReplaceListener* listener);

    // One byte per page of the note, 1 where a text box holds the text. Owned by the searcher
    // until the next call; null for an empty text or without a note.
    const std::vector<uint8_t>* searchPageIndex(const QString& text, bool matchCase);
    // Starts the search of the whole note, case-insensitive, over the pages whose byte is 1 (all
    // pages when the array is null; pages past its end too). Nothing for an empty text.
    void run1(const QString& text, const std::vector<uint8_t>* pageMatches);
    // The highlight records of the current page's hits, found now. The list and its records are
    // the searcher's until the next call, the next search or the destructor; null for an empty
    // text.
    Orvi::List* GetSearchingList(const QString& text, bool matchCase);
    // The step of GetSearchingList that searches the current page for the remembered text.
    Orvi::List* searchText(bool matchCase);
    // Replaces hit number hitIndex (from 0, over the page's text boxes in object order) on the
    // page. False for no such page or no such hit.
    bool ReplaceText(const QString& text, const QString& replacement, int pageIndex, int hitIndex,
                     bool matchCase);
    // Starts the replace-all. Nothing for an empty text or replacement.
    void RunReplaceAllText(const QString& text, const QString& replacement, bool matchCase);

    // A worker has been started and not yet joined (the UI thread joins it once it ends).
    bool isRunning() const;
    // The hits of the last search, ordered by page, box and place; null while a search runs.
    std::vector<SearchHit>* getHitList();
    // The records of the page's hits of the last search, as a list for the canvas, shown on the
    // bound note's canvas; the searcher's until the next call, the next search or the destructor.
    // Null (and the highlight removed) when the page has no hits.
    Orvi::List* showPageHits(int pageIndex);

private:
    std::unique_ptr<SearcherImpl> m_impl;
};

// The search-active flag of the process: set when a search or a replace-all starts.
bool isSearchHighlighted();
// Removes the canvas highlight; unless keep, also clears the search-active flag (a running
// search stops at its next page and reports nothing) and the remembered search text.
void clearSearchHighlight(NoteHelper* note, bool keep);
void clearCanvasHighlight(NoteHelper* note);
// Shows the list's records on the note's canvas when it holds one at least; the canvas keeps
// the list, which must live until the highlight is cleared or replaced.
void showSearchHighlight(NoteHelper* note, Orvi::List* highlights);
// The note's canvas width and height; (0, 0) without a note.
std::pair<int32_t, int32_t> getCanvasSize(NoteHelper* note);
// The remembered search text (UI thread).
QString getRememberedSearchText();

}  // namespace ControlCore
