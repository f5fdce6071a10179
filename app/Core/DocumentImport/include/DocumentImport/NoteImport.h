#pragma once

// The importers of one library entry: a note file copied, a PDF document made into a note whose
// pages carry its pages as background pictures, a notebook package converted. Each writes the
// new note into a private file beside the destination, which replaces the destination only once
// its rows are in (ImportTarget): a cancel or a failure leaves the destination and its rows as
// they were. They run on the import's worker, one at a time, and touch no window: progress
// (0 to 100 of the entry) and the folder watcher's ignore list go through the context.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ControlCore/ControlCoreListeners.h"

namespace DocumentImport {

// The template URI of a note made from a document, and of each of its pages.
constexpr const char* kPdfTemplateUri = "PdfToKvxConvertFile";
// The extra value the editor writes when it opens a note, written to a note made from a PDF.
constexpr const char* kOpenStateKey = "NOTE_OPEN_STATE_CHECK_KEY";
// The largest note file imported.
constexpr int64_t kMaxNoteFileBytes = 4ll << 30;

struct ImportContext {
    const std::atomic<bool>* running = nullptr;  // cleared by Cancel; read between steps
    std::string cacheFolder;  // the document library's cache folder (the notes' cache root)
    std::string workFolder;   // where the private folders of conversions are made
    ControlCore::AddIgnoreWatcherListListener* watcher = nullptr;
    std::function<void(int position)> progress;  // 0 to 100 of the entry
};

enum class EntryStatus : int {
    kImported,
    kCancelled,       // nothing of the entry is left
    kSourceFailed,    // the source is no regular file of a usable size, or could not be read
    kWriteFailed,     // the private file could not be written or put in place
    kPdfFailed,       // not a readable PDF document, or a page could not be written
    kPdfLocked,       // protected with a password
    kPdfNoPages,      // a document without pages
    kNotebookFailed,  // the notebook conversion failed
};

struct EntryOutcome {
    EntryStatus status = EntryStatus::kWriteFailed;
    int documentPages = 0;  // of a PDF document
    int importedPages = 0;  // pages of the new note made from a PDF document
    int droppedPages = 0;   // pages past the note's limit that were left out
};

// The progress of the rows step as a range start..end of the entry's progress.
class updateImportListener : public ControlCore::updatePageProgressListener {
public:
    updateImportListener(const ImportContext& context, int start, int end)
        : m_context(context), m_start(start), m_end(end) {}
    void updateProgress(int percent) override;

private:
    const ImportContext& m_context;
    int m_start;
    int m_end;
};

// start + value x (end - start) / total, at least 1: the position of a step in its range.
int rangePosition(int start, int end, int64_t value, int64_t total);

EntryOutcome importNoteFile(const std::string& destination, const std::string& source,
                            const ImportContext& context);
EntryOutcome importPdfDocument(const std::string& destination, const std::string& source,
                               const ImportContext& context);
EntryOutcome importNotebookFile(const std::string& destination, const std::string& source,
                                const ImportContext& context);

// Whether the path names a regular file (a link is followed; a FIFO or a device is not one),
// asked without opening it.
bool isRegularSourceFile(const std::string& path);

}  // namespace DocumentImport
