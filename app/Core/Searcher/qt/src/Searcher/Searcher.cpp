/*
 * Runs one background worker at a time over snapshots of a note's text boxes, while live pages and
 * the canvas are touched on the UI thread. A search and a replace-all start alike: clear the
 * highlight, join the previous worker, snapshot the pages into a SearchJob, raise the
 * search-active flag, start the thread. The search worker measures hits into the shared hit list
 * and reports them itself. The replace worker queues one plan per page with hits, wakes the UI
 * thread and sleeps until onWake has applied them. The job, the hits and the listeners carry no
 * lock for the worker's plain reads, so the UI thread joins it before changing them.
 */
#include "Searcher/Searcher.h"

#include <pthread.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "SearcherMeasure/SearcherMeasure.h"
#include "SearcherText/SearcherText.h"
#include "TextMatcher/TextMatcher.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/OrviTextMeasure.h"

namespace ControlCore {

namespace {

constexpr const char* kTag = "[CORE] ";

// The search-active flag of the process, read by the search's worker between pages.
std::atomic<bool> g_searchActive{false};
// The remembered search text: the UI thread's alone (workers get copies in their jobs).
QString& RememberedSearchText() {
    static QString text;
    return text;
}

// Borrows the string's UTF-16 buffer, so the view is good only while the string lives unchanged;
// what a worker needs is copied into its job instead.
std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

// What one worker works on. The snapshot is made on the UI thread before the worker starts and
// destroyed there after it was joined; between them the worker reads it and fills the hits.
struct SearchJob {
    // Chooses what a wake does: for a search onWake just joins the ended worker, for a replace-all
    // it also applies plans.
    bool replace = false;
    std::u16string pattern;
    std::u16string replacement;
    bool matchCase = false;
    std::vector<PageSnapshot> pages;

    // The worker's end: set last by the worker, read by the UI thread to join it.
    std::atomic<bool> ended{false};

    // Replace-all: plans from the worker to the UI thread, the total back.
    std::mutex lock;
    // Signalled when applied is set and when a stop is asked for; the waiting worker tests for
    // both.
    std::condition_variable changed;
    std::deque<PageReplacement> plans;
    bool planned = false;  // every plan is in the queue
    bool applied = false;  // the UI thread applied them all
    // Added to on the UI thread without the lock; the worker reads it after seeing applied under
    // the lock, when the sum is complete.
    int32_t total = 0;
};

// The waker is the last member and so the first destroyed, before the members its callback reaches
// through this.
struct SearcherImpl {
    // A worker wakes the UI thread through an event counter (ThreadWake): nothing but the count
    // crosses, the data waits in the job under its lock.
    SearcherImpl() : waker(std::make_unique<ControlCore::ThreadWake>([this] { onWake(); })) {
        // A search still works without the counter, since getHitList joins an ended worker by
        // itself.
        if (!waker->isValid())
            ORVI_LOG(0, "[CORE] ", "Searcher() : no event counter, replace-all cannot run");
    }

    void onWake();
    // Asks the running worker to stop, joins it and drops its job (plans not applied are lost).
    void stopWorker();
    void joinIfEnded();
    void wake() { waker->Wake(); }
    bool stopping() const { return stop.load(std::memory_order_acquire); }
    void runSearch(SearchJob& job);
    void runReplace(SearchJob& job);

    bool initialised = false;
    NoteHelper* note = nullptr;
    Searcher::OnSearchListener* searchListener = nullptr;
    Searcher::OnReplaceListener* replaceListener = nullptr;

    // The worker's, while it runs; the UI thread's once it is joined.
    std::vector<SearchHit> hits;
    // The current page's records of GetSearchingList, and the list the canvas shows.
    std::vector<Orvi::OrviHighlightInfo> pageRecords;
    // Filled with the addresses of records in pageRecords (searchText) or in hits (showPageHits),
    // so those records must stay in place while the list is in use.
    Orvi::List pageList;
    bool pageListMade = false;
    // The page-match array of the last searchPageIndex.
    std::vector<uint8_t> pageMatches;
    bool shown = false;  // the bound note's canvas shows records of this searcher

    // Stays after joinIfEnded has joined the worker; stopWorker is what frees it.
    std::unique_ptr<SearchJob> job;
    std::atomic<bool> stop{false};
    std::thread worker;
    // Made and destroyed on the UI thread.
    std::unique_ptr<ControlCore::ThreadWake> waker;
};

// On return no worker exists, so the caller may change hits, listeners and the note. A worker
// inside a listener call is waited for, so a listener must not block on the UI thread.
void SearcherImpl::stopWorker() {
    if (worker.joinable()) {
        stop.store(true, std::memory_order_release);
        if (job) {
            // The lock closes the gap between the worker's test of its wait condition and its
            // going to sleep. Without it the notification could fall into that gap and the join
            // below would wait forever.
            std::lock_guard<std::mutex> hold(job->lock);
            job->changed.notify_all();
        }
        worker.join();
    }
    // Lowered only after the join, or the worker could miss the request; the next worker must
    // start with it down.
    stop.store(false, std::memory_order_release);
    job.reset();
}

// The worker sets ended after its run function has returned, so this join waits just for the last
// wake and the thread's exit. A worker still at work is left alone.
void SearcherImpl::joinIfEnded() {
    if (worker.joinable() && job && job->ended.load(std::memory_order_acquire)) worker.join();
}

// Takes whatever is queued, so it needs no one-to-one match between wakes and plans; a call that
// finds nothing new changes nothing.
void SearcherImpl::onWake() {
    joinIfEnded();
    if (!job || !job->replace || !note) return;
    SearchJob& j = *job;
    std::deque<PageReplacement> ready;
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(j.lock);
        // Takes the whole queue at once, so the worker can go on queuing while the pages are being
        // changed.
        ready.swap(j.plans);
        // Read under the same lock as the swap: if planned is set, the swap took the final plans.
        // Testing applied keeps the wake at the thread's end from finishing twice.
        last = j.planned && !j.applied;
    }
    const int current = ready.empty() ? -1 : note->getCurrentPageIndex();
    bool currentChanged = false;
    for (const PageReplacement& plan : ready) {
        // The page on show is committed by its canvas's update, which draws the changed boxes
        // from the step; committed here, the update would find nothing to draw.
        const bool shown = plan.pageIndex == current;
        const int32_t made = SearcherText::applyReplacement(note->getPageDoc(plan.pageIndex), plan,
                                                            static_cast<int32_t>(j.pattern.size()),
                                                            j.replacement, !shown);
        // Counts what was applied, not what was planned: a plan of 5 hits in which a box with 2
        // was edited since the snapshot adds 3.
        j.total += made;
        if (made > 0 && shown) currentChanged = true;
    }
    // One update after the loop serves all changed boxes of the page on show and commits its step.
    if (currentChanged) note->updateCanvasView();
    // Announced only now, when the counts of the plans taken above are in total.
    if (last) {
        std::lock_guard<std::mutex> hold(j.lock);
        // Plans queued after the swap came before planned was set: none are left.
        if (j.plans.empty()) {
            j.applied = true;
            j.changed.notify_all();
        }
    }
}

// Leaves between pages when a stop is asked for or the search-active flag is cleared; the hits
// found so far then stay in the list and no finish is reported.
void SearcherImpl::runSearch(SearchJob& job) {
    // Linux allows thread names of 15 characters plus the terminator; this one has 14.
    pthread_setname_np(pthread_self(), "searcherThread");
    TextMatcher matcher(job.pattern, false);
    Orvi::OrviTextMeasure measure;
    const bool measuring = measure.Construct();
    for (const PageSnapshot& page : job.pages) {
        if (stopping() || !g_searchActive.load(std::memory_order_acquire)) return;
        // Without a working measure no page is searched or reported as progress, but the finish is
        // still reported, with no hits.
        if (!measuring) continue;
        for (const Orvi::OrviHighlightInfo& info :
             SearcherMeasure::makeHighlightInfoList(matcher, page, measure))
            hits.push_back(SearchHit{page.pageIndex, info});
        if (searchListener) searchListener->onSearchProgress(page.pageIndex);
    }
    // Tested again because the stop may have come during the last page, after the loop's own test.
    if (stopping() || !g_searchActive.load(std::memory_order_acquire)) return;
    ORVI_LOG(1, kTag, "Searcher::searchAllTextCount() : hits = %zu", hits.size());
    if (searchListener) searchListener->onSearchFinished(&hits);
}

// Watches only the stop request, not the search-active flag, so clearing the highlight does not
// cancel a replace-all.
void SearcherImpl::runReplace(SearchJob& job) {
    pthread_setname_np(pthread_self(), "replacerThread");
    TextMatcher matcher(job.pattern, job.matchCase);
    for (const PageSnapshot& page : job.pages) {
        if (stopping()) return;
        PageReplacement plan;
        if (SearcherText::planReplaceAll(matcher, job.replacement, page, &plan) == 0) continue;
        {
            std::lock_guard<std::mutex> hold(job.lock);
            job.plans.push_back(std::move(plan));
        }
        wake();
    }
    int32_t total = 0;
    {
        std::unique_lock<std::mutex> hold(job.lock);
        // Set after the last plan is queued. The wake follows even when no page had a hit, so that
        // the UI thread sets applied and the listener gets its 0.
        job.planned = true;
        wake();
        // Waiting releases the lock, which onWake needs to take the plans; the condition is
        // retested on each wakeup, so a spurious one does no harm.
        job.changed.wait(hold, [&] { return job.applied || stopping(); });
        // If a stop arrives after everything was applied, the total is still reported, since the
        // pages already hold the new texts.
        if (!job.applied) return;
        total = job.total;
    }
    ORVI_LOG(1, kTag, "Searcher::ReplaceAllText() : total = %d", total);
    if (replaceListener) replaceListener->onReplaceAllFinished(total);
}

Searcher::Searcher() : m_impl(std::make_unique<SearcherImpl>()) {}

// The worker uses the members through a plain reference, so it is joined first. The highlight goes
// next, while the list behind it still exists; the bound note must still be alive here.
Searcher::~Searcher() {
    m_impl->stopWorker();
    if (m_impl->shown) clearCanvasHighlight(m_impl->note);
}

bool Searcher::init(NoteHelper* note) {
    ORVI_LOG(1, kTag, "Searcher::init()");
    if (m_impl->initialised) return false;
    m_impl->note = note;
    // Stays false when the list cannot be constructed, so init may then be called again.
    m_impl->initialised = m_impl->pageList.Construct();
    m_impl->pageListMade = m_impl->initialised;
    return m_impl->initialised;
}

// Stops a running worker even when the same note is bound again. The highlight is removed through
// the old pointer, so that must happen before the new one is stored.
void Searcher::setNoteHelper(NoteHelper* note) {
    ORVI_LOG(1, kTag, "Searcher::setNoteHelper()");
    m_impl->stopWorker();
    if (m_impl->note != note && m_impl->shown) {
        clearCanvasHighlight(m_impl->note);
        m_impl->shown = false;
    }
    m_impl->note = note;
}

// The worker reads the listener without a lock, so it is joined before the change; setting a
// listener therefore ends a run in progress.
void Searcher::setOnSearchListener(OnSearchListener* listener) {
    m_impl->stopWorker();
    m_impl->searchListener = listener;
}

void Searcher::setOnReplaceListener(OnReplaceListener* listener) {
    m_impl->stopWorker();
    m_impl->replaceListener = listener;
}

// Runs to its end on the calling thread and leaves the worker, the hits and the remembered text
// alone. The result is one member overwritten by each successful call, and it may be passed
// straight to run1.
const std::vector<uint8_t>* Searcher::searchPageIndex(const QString& text, bool matchCase) {
    ORVI_LOG(1, kTag, "Searcher::searchPageIndex() : search text length = %lld",
             static_cast<long long>(text.size()));
    SearcherImpl& b = *m_impl;
    if (text.isEmpty() || !b.note || !b.note->getNoteDocHelper()) return nullptr;
    b.pageMatches =
        SearcherText::getMatchedPages1(View(text), b.note->getNoteDocHelper(), matchCase);
    return &b.pageMatches;
}

void Searcher::run1(const QString& text, const std::vector<uint8_t>* pageMatches) {
    ORVI_LOG(1, kTag, "Searcher::run1() : search text length = %lld",
             static_cast<long long>(text.size()));
    SearcherImpl& b = *m_impl;
    if (text.isEmpty()) return;
    // The caller's array may be the searcher's own: copied before anything is dropped.
    const std::vector<uint8_t> matches = pageMatches ? *pageMatches : std::vector<uint8_t>();
    RememberedSearchText() = text;
    // The canvas may be showing records that lie in hits, so it lets go of them before hits is
    // cleared below.
    clearCanvasHighlight(b.note);
    b.shown = false;
    b.stopWorker();
    b.hits.clear();
    if (!b.note) return;

    auto job = std::make_unique<SearchJob>();
    job->pattern = std::u16string(View(text));
    const int count = b.note->getTotalPageCount();
    for (int i = 0; i < count; ++i) {
        // With the bytes {1, 0} and a note of 4 pages, page 1 is skipped and pages 0, 2 and 3 are
        // searched.
        if (pageMatches && static_cast<size_t>(i) < matches.size() &&
            matches[static_cast<size_t>(i)] != 1)
            continue;
        // A page that cannot be loaded is left out; the search still reports.
        Orvi::PageDoc* page = b.note->getPageDoc(i);
        if (!page) continue;
        job->pages.push_back(SearcherText::takeSnapshot(page, i, true));
    }
    // Raised before the thread starts, or the worker could find it down at its first page and
    // leave without a report.
    g_searchActive.store(true, std::memory_order_release);
    b.job = std::move(job);
    // The worker gets a plain pointer; it stays good because stopWorker joins before it frees the
    // job.
    SearchJob* running = b.job.get();
    b.worker = std::thread([&b, running] {
        b.runSearch(*running);
        // Set before the wake: the other way round, onWake could find the worker not ended and
        // leave it unjoined.
        running->ended.store(true, std::memory_order_release);
        b.wake();
    });
}

// Leaves a running worker and the hits of the last search alone; only the current page's records
// and the shared list are renewed.
Orvi::List* Searcher::GetSearchingList(const QString& text, bool matchCase) {
    ORVI_LOG(1, kTag, "Searcher::GetSearchingList() : search text length = %lld",
             static_cast<long long>(text.size()));
    if (text.isEmpty()) return nullptr;
    RememberedSearchText() = text;
    clearCanvasHighlight(m_impl->note);
    m_impl->shown = false;
    return searchText(matchCase);
}

Orvi::List* Searcher::searchText(bool matchCase) {
    SearcherImpl& b = *m_impl;
    if (!b.pageListMade) b.pageListMade = b.pageList.Construct();
    if (!b.pageListMade) return nullptr;
    // Emptied before the records it was filled from are destroyed.
    b.pageList.RemoveAll();
    b.pageRecords.clear();
    Orvi::PageDoc* page = b.note ? b.note->getCurrentPageDoc() : nullptr;
    TextMatcher matcher(View(RememberedSearchText()), matchCase);
    Orvi::OrviTextMeasure measure;
    if (page && !matcher.empty() && measure.Construct())
        b.pageRecords = SearcherMeasure::makeHighlightInfoList(
            matcher, SearcherText::takeSnapshot(page, b.note->getCurrentPageIndex(), true),
            measure);
    // Added once the vector is complete, since growing it would move the records. Without a page
    // or a hit the list is returned empty, not null.
    for (Orvi::OrviHighlightInfo& record : b.pageRecords) b.pageList.Add(&record);
    return &b.pageList;
}

// Works at once on the live page without stopping a worker; a replace-all in progress skips the
// box if its text no longer matches the plan.
bool Searcher::ReplaceText(const QString& text, const QString& replacement, int pageIndex,
                           int hitIndex, bool matchCase) {
    ORVI_LOG(1, kTag,
             "Searcher::ReplaceText() : search text length = %lld, replacement length = %lld, "
             "page = %d, hit = %d",
             static_cast<long long>(text.size()), static_cast<long long>(replacement.size()),
             pageIndex, hitIndex);
    SearcherImpl& b = *m_impl;
    if (!b.note) return false;
    Orvi::PageDoc* page = b.note->getPageDoc(pageIndex);
    if (!page) return false;
    const bool replaced =
        SearcherText::ReplaceText(View(text), View(replacement), page, hitIndex, matchCase);
    if (replaced && pageIndex == b.note->getCurrentPageIndex()) b.note->invalidateCanvas();
    return replaced;
}

void Searcher::RunReplaceAllText(const QString& text, const QString& replacement, bool matchCase) {
    ORVI_LOG(1, kTag,
             "Searcher::RunReplaceAllText() : search text length = %lld, replacement length = "
             "%lld",
             static_cast<long long>(text.size()), static_cast<long long>(replacement.size()));
    SearcherImpl& b = *m_impl;
    // Without the event counter the plans could not reach the UI thread.
    if (text.isEmpty() || replacement.isEmpty() || !b.waker->isValid()) return;
    RememberedSearchText() = text;
    clearCanvasHighlight(b.note);
    b.shown = false;
    b.stopWorker();
    if (!b.note) return;

    auto job = std::make_unique<SearchJob>();
    job->replace = true;
    job->pattern = std::u16string(View(text));
    // Cut at the first NUL before planning, so the planned text is what the box will hold.
    job->replacement = std::u16string(SearcherText::sdkText(View(replacement)));
    job->matchCase = matchCase;
    const int count = b.note->getTotalPageCount();
    for (int i = 0; i < count; ++i) {
        Orvi::PageDoc* page = b.note->getPageDoc(i);
        if (!page) continue;
        // No box copies are needed, because planning works on the texts alone.
        job->pages.push_back(SearcherText::takeSnapshot(page, i, false));
    }
    g_searchActive.store(true, std::memory_order_release);
    b.job = std::move(job);
    SearchJob* running = b.job.get();
    b.worker = std::thread([&b, running] {
        b.runReplace(*running);
        running->ended.store(true, std::memory_order_release);
        b.wake();
    });
}

// Stays true after the worker's code has ended, until onWake, getHitList or stopWorker joins it.
bool Searcher::isRunning() const {
    return m_impl->worker.joinable();
}

// Joins an ended worker itself, so the hits are available without waiting for the event loop; also
// null while a replace-all runs.
std::vector<SearchHit>* Searcher::getHitList() {
    m_impl->joinIfEnded();
    return m_impl->worker.joinable() ? nullptr : &m_impl->hits;
}

Orvi::List* Searcher::showPageHits(int pageIndex) {
    SearcherImpl& b = *m_impl;
    std::vector<SearchHit>* hits = getHitList();
    clearCanvasHighlight(b.note);
    b.shown = false;
    if (!hits || !b.pageListMade) return nullptr;
    b.pageList.RemoveAll();
    b.pageRecords.clear();
    // Iterates by reference, because the list is given the address of the record inside hits.
    for (SearchHit& hit : *hits)
        if (hit.pageIndex == pageIndex) b.pageList.Add(&hit.info);
    if (b.pageList.GetCount() == 0) return nullptr;
    showSearchHighlight(b.note, &b.pageList);
    b.shown = b.note != nullptr;
    return &b.pageList;
}

bool isSearchHighlighted() {
    return g_searchActive.load(std::memory_order_acquire);
}

// With keep set only the drawing goes, and a running search carries on. Otherwise the flag tells
// the search to leave, but nothing is joined here.
void clearSearchHighlight(NoteHelper* note, bool keep) {
    ORVI_LOG(1, kTag, "clearSearchHighlight() : keep = %d", keep ? 1 : 0);
    clearCanvasHighlight(note);
    if (keep) return;
    g_searchActive.store(false, std::memory_order_release);
    RememberedSearchText().clear();
}

void clearCanvasHighlight(NoteHelper* note) {
    if (CanvasHelper* canvas = note ? note->getCanvasHelper() : nullptr) canvas->clearHighlight();
}

void showSearchHighlight(NoteHelper* note, Orvi::List* highlights) {
    if (!highlights || highlights->GetCount() < 1) return;
    if (CanvasHelper* canvas = note ? note->getCanvasHelper() : nullptr)
        canvas->setHighlight(highlights);
}

std::pair<int32_t, int32_t> getCanvasSize(NoteHelper* note) {
    CanvasHelper* canvas = note ? note->getCanvasHelper() : nullptr;
    if (!canvas) return {0, 0};
    return {canvas->getWidth(), canvas->getHeight()};
}

QString getRememberedSearchText() {
    return RememberedSearchText();
}

}  // namespace ControlCore
