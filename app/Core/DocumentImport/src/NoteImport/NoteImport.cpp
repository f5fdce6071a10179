/*
 * Turns a note file, a PDF or a notebook into a note at a destination, with one function for each
 * kind of source. All three first fill the private path of an ImportTarget and only then commit
 * it, so a copy, rendering or conversion that fails returns before the commit. The context is
 * shared by every step: its running flag is polled between steps to cancel, and its progress
 * callback receives positions that rangePosition scales into the part of the entry being worked
 * on. The result comes back as a status, for a PDF or notebook with page counts.
 */
#include "DocumentImport/NoteImport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "DocumentImport/ImportTarget.h"
#include "DocumentImport/PdfPageRenderer.h"
#include "SdkText/SdkText.h"
#include "ZbkConvert/ZBKConvert.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace DocumentImport {

namespace {

constexpr const char* kLogPrefix = "[DocumentImport] ";
// Bytes moved per read, 1 MiB. It bounds the buffer's memory and also how much is copied between
// two looks at the running flag.
constexpr size_t kCopyChunk = 1 << 20;
// Ranges of an entry's progress.
constexpr int kCopyEnd = 40;     // a note file's copy, then its rows
constexpr int kRenderEnd = 40;   // a document's pages rendered
constexpr int kPagesEnd = 60;    // then added to the note, then its rows
constexpr int kConvertEnd = 50;  // a notebook converted, then its rows

bool Stopped(const ImportContext& context) {
    // A null flag means the import cannot be cancelled; a flag that is set but false means stop.
    return context.running && !context.running->load();
}

void Report(const ImportContext& context, int position) {
    if (context.progress) context.progress(position);
}

// A private folder of one conversion (mode 0700), removed with everything in it.
class ConversionFolder {
public:
    explicit ConversionFolder(const std::string& parent) {
        std::error_code ec;
        // The error is not looked at here: if the parent could not be made, mkdtemp fails as well
        // and the path stays empty, which the caller has to check.
        std::filesystem::create_directories(parent, ec);
        std::string pattern = parent + "/pdf-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it needs a writable,
        // null-terminated buffer rather than the string's c_str().
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) m_path = buffer.data();
    }
    ~ConversionFolder() {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ConversionFolder(const ConversionFolder&) = delete;
    ConversionFolder& operator=(const ConversionFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Copies the source's bytes into the private file, in bounded chunks; the source must be a
// regular file that keeps its size while it is read.
EntryStatus CopyNoteFile(const std::string& source, const std::string& target,
                         const ImportContext& context) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type is checked
    // afterwards on the open descriptor, so the file checked is the file read.
    const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return EntryStatus::kSourceFailed;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        st.st_size > kMaxNoteFileBytes) {
        ::close(in);
        ORVI_LOG(0, kLogPrefix, "not a note file of a usable size: %s", source.c_str());
        return EntryStatus::kSourceFailed;
    }
    // There is no O_CREAT, so the private file must already exist when the copy starts. O_NOFOLLOW
    // makes the open fail if the last part of the path is a symbolic link.
    const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return EntryStatus::kWriteFailed;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyChunk]);
    // Without a buffer the status skips the loop below, and the function still reaches the two
    // closes at its end.
    EntryStatus status = buffer ? EntryStatus::kImported : EntryStatus::kWriteFailed;
    const int64_t size = st.st_size;
    int64_t copied = 0;
    while (status == EntryStatus::kImported && copied < size) {
        if (Stopped(context)) {
            status = EntryStatus::kCancelled;
            break;
        }
        // The last chunk is cut to what is left: 2.5 MiB is read as at most 1, 1 and 0.5 MiB. A
        // read may return less, and the next pass asks for the rest.
        const size_t want = static_cast<size_t>(std::min<int64_t>(kCopyChunk, size - copied));
        const ssize_t n = ::read(in, buffer.get(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            status = EntryStatus::kSourceFailed;  // shorter than it said
            break;
        }
        // write may accept only part of the chunk: with n = 1000 and a first write of 600, the
        // second starts at offset 600 with 400 bytes. A break in here leaves only this inner loop;
        // the changed status then ends the outer one.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.get() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                status = EntryStatus::kWriteFailed;
                break;
            }
            done += w;
        }
        copied += n;
        Report(context, rangePosition(0, kCopyEnd, copied, size));
    }
    // Some write errors only show up when data is flushed, so the copy counts as imported only
    // after fsync succeeds.
    if (status == EntryStatus::kImported && ::fsync(out) != 0) status = EntryStatus::kWriteFailed;
    // The close comes first in the condition so that it runs whatever the status is; its error
    // never replaces an earlier one.
    if (::close(out) != 0 && status == EntryStatus::kImported) status = EntryStatus::kWriteFailed;
    ::close(in);
    return status;
}

EntryStatus CommitStatus(ImportTarget::CommitResult result) {
    switch (result) {
        case ImportTarget::kCommitted:
            return EntryStatus::kImported;
        case ImportTarget::kCommitCancelled:
            return EntryStatus::kCancelled;
        case ImportTarget::kCommitFailed:
            break;
    }
    // Reached by kCommitFailed, and by any value the switch does not list.
    return EntryStatus::kWriteFailed;
}

// The note of a document's pictures, built while the later pages are still drawn: made with
// all its pages at the first picture (one page list written), each page given its picture as
// it comes, then saved.
class NoteBuilder {
public:
    explicit NoteBuilder(const ImportContext& context) : m_context(context) {}
    ~NoteBuilder() {
        // Only a note whose Construct succeeded is closed.
        if (m_made) m_note.Close(true);
    }
    NoteBuilder(const NoteBuilder&) = delete;
    NoteBuilder& operator=(const NoteBuilder&) = delete;

    // Takes picture index of count; false when the note could not take it, or on a cancel.
    bool take(int index, int count, const PagePicture& picture) {
        // A cancel returns false without setting m_failed; that difference lets importPdfDocument
        // tell a cancel from a note that could not be written.
        if (Stopped(m_context)) return false;
        // Index 0 has to come first, because it makes the note; a later index without a made note,
        // or one past its pages, is a failure.
        if ((index == 0 && !start(count, picture)) || !m_made || index >= m_count) {
            m_failed = true;
            return false;
        }
        const SdkText path(picture.path);
        Orvi::PageDoc* page = m_note.GetPage(index);
        const bool ok = page && path.ok && page->SetBackgroundImage(path.get()) &&
                        page->SetBackgroundImageMode(Orvi::PageDoc::BACKGROUND_IMAGE_MODE_FIT) &&
                        page->SetTemplateUri(m_templateUri.get());
        if (!ok) m_failed = true;
        if (ok) ++m_taken;
        return ok;
    }
    // Whether the note could not take a picture (rather than a cancel).
    bool failed() const { return m_failed; }

    // Saves the note of count pictures at the path; the pages added report 40 to 60.
    bool save(const std::string& path, int count) {
        // Every page must have its picture.
        if (!m_made || m_count != count || m_taken != count || m_failed) return false;
        // Value and total are equal, so this reports the end of the range, 60, just before the
        // note is saved.
        Report(m_context, rangePosition(kRenderEnd, kPagesEnd, count, count));
        const SdkText key(kOpenStateKey);
        const SdkText target(path);
        return m_note.SetExtraDataInt(key.get(), 1) && m_note.SetTemplateUri(m_templateUri.get()) &&
               target.ok && m_note.Save(target.get());
    }

private:
    bool start(int count, const PagePicture& first) {
        const SdkText cache(m_context.cacheFolder);
        // The first picture's size becomes the note's size; pictures of other sizes are fitted to
        // their page in take.
        if (m_made || count <= 0 || count > kNotePageLimit || !cache.ok ||
            !m_note.Construct(cache.get(), first.width, first.height))
            return false;
        // Set before the pages are appended, so that the destructor closes the note even if
        // AppendPages fails.
        m_made = true;
        m_count = count;
        return m_note.AppendPages(count) != nullptr;
    }

    const ImportContext& m_context;
    const SdkText m_templateUri{kPdfTemplateUri};
    Orvi::NoteDoc m_note;
    bool m_made = false;
    bool m_failed = false;
    int m_count = 0;
    int m_taken = 0;
};

}  // namespace

void updateImportListener::updateProgress(int percent) {
    Report(m_context, rangePosition(m_start, m_end, percent, 100));
}

int rangePosition(int start, int end, int64_t value, int64_t total) {
    // With no total there is nothing to divide by, so the start of the range is given. A position
    // is never below 1: 1 of 200 in the range 0 to 40 gives 0 and is raised to 1, while 50 of 100
    // in 40 to 100 gives 70.
    if (total <= 0) return start > 0 ? start : 1;
    const int64_t position = start + value * (end - start) / total;
    return position <= 0 ? 1 : static_cast<int>(position);
}

bool isRegularSourceFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

EntryOutcome importNoteFile(const std::string& destination, const std::string& source,
                            const ImportContext& context) {
    EntryOutcome outcome;
    ImportTarget target;
    if (!target.create(destination, context.watcher)) return outcome;
    outcome.status = CopyNoteFile(source, target.privatePath(), context);
    if (outcome.status != EntryStatus::kImported) return outcome;
    if (Stopped(context)) {
        outcome.status = EntryStatus::kCancelled;
        return outcome;
    }
    // The commit's own 0 to 100 percent is mapped onto 40 to 100 of the entry.
    updateImportListener rows(context, kCopyEnd, 100);
    outcome.status = CommitStatus(target.commit(context.running, &rows));
    if (outcome.status == EntryStatus::kImported) Report(context, 100);
    return outcome;
}

EntryOutcome importPdfDocument(const std::string& destination, const std::string& source,
                               const ImportContext& context) {
    EntryOutcome outcome;
    static const std::atomic<bool> kAlwaysRunning{true};
    // The renderer takes the flag by reference, so a context without one gets a constant that
    // stays true.
    const std::atomic<bool>& running = context.running ? *context.running : kAlwaysRunning;
    // Declared before the builder and therefore destroyed after it: the note is closed before its
    // picture files are removed, on every return path.
    ConversionFolder folder(context.workFolder);
    if (folder.path().empty()) return outcome;

    PageRendering rendering;
    NoteBuilder builder(context);
    // Both callbacks run on this thread, with pictures handed over in page order, so the builder
    // needs no lock even though several threads draw the pages.
    const int rendered = generateDocumentPageThumbnails(
        source, running, folder.path(), rendering,
        [&context](int done, int total) {
            Report(context, rangePosition(0, kRenderEnd, done, total));
        },
        [&builder](int index, int count, const PagePicture& picture) {
            return builder.take(index, count, picture);
        });
    outcome.documentPages = rendering.documentPages;
    switch (rendered) {
        case kRendered:
            break;
        case kCancelled:
            // A picture the note could not take is a note that could not be written.
            outcome.status = builder.failed() && !Stopped(context) ? EntryStatus::kWriteFailed
                                                                   : EntryStatus::kCancelled;
            return outcome;
        case kPasswordProtected:
            outcome.status = EntryStatus::kPdfLocked;
            return outcome;
        default:
            outcome.status = EntryStatus::kPdfFailed;
            return outcome;
    }
    // A document with zero pages still ends as kRendered, with an empty list.
    if (rendering.pictures.empty()) {
        outcome.status = EntryStatus::kPdfNoPages;
        return outcome;
    }

    ImportTarget target;
    if (!target.create(destination, context.watcher)) return outcome;
    if (Stopped(context)) {
        outcome.status = EntryStatus::kCancelled;
        return outcome;
    }
    if (!builder.save(target.privatePath(), static_cast<int>(rendering.pictures.size()))) {
        outcome.status = Stopped(context) ? EntryStatus::kCancelled : EntryStatus::kWriteFailed;
        return outcome;
    }
    outcome.importedPages = static_cast<int>(rendering.pictures.size());
    // Rendering stops at kNotePageLimit pages, so a document three pages over the limit reports
    // three dropped.
    outcome.droppedPages = std::max(rendering.documentPages - outcome.importedPages, 0);
    updateImportListener rows(context, kPagesEnd, 100);
    outcome.status = CommitStatus(target.commit(context.running, &rows));
    if (outcome.status == EntryStatus::kImported) Report(context, 100);
    return outcome;
}

EntryOutcome importNotebookFile(const std::string& destination, const std::string& source,
                                const ImportContext& context) {
    EntryOutcome outcome;
    if (!isRegularSourceFile(source)) {
        outcome.status = EntryStatus::kSourceFailed;
        return outcome;
    }
    ImportTarget target;
    if (!target.create(destination, context.watcher)) return outcome;
    // A fixed midpoint of the 0 to 50 range, as the converter is given no progress callback.
    Report(context, 25);
    ControlCore::ZBKConvert converter;
    if (!converter.convert(source.c_str(), target.privatePath().c_str())) {
        outcome.status = Stopped(context) ? EntryStatus::kCancelled : EntryStatus::kNotebookFailed;
        return outcome;
    }
    outcome.droppedPages = converter.droppedPages();
    Report(context, kConvertEnd);
    // The converter is not given the running flag, so a cancel made during the conversion takes
    // effect here, before the commit.
    if (Stopped(context)) {
        outcome.status = EntryStatus::kCancelled;
        return outcome;
    }
    updateImportListener rows(context, kConvertEnd, 100);
    outcome.status = CommitStatus(target.commit(context.running, &rows));
    if (outcome.status == EntryStatus::kImported) Report(context, 100);
    return outcome;
}

}  // namespace DocumentImport
