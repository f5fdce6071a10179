// The import window over the real frame, library database, document library and Poppler: notes
// and PDF documents made in the tests, the prompts and boxes answered as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Common/CheckPasswordDlg.h"
#include "Common/CommonUtil.h"
#include "Common/FileExistDialog.h"
#include "Common/ImportProgress.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "FileDbOperationQt.h"
#include "FileInfo/FileInfo.h"
#include "FrameImportExport.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"
#include "NoteRows/NoteRows.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "RowRefresh/RowRefresh.h"
#include "ScratchProgram.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;
using namespace kavel_frame_fakes;

using FrameImport = CFrameImportExport;

// What the library pane was told, and the folder it answers with for its tree selection.
struct LibraryLog {
    // Goes up with each message 1358. The tests read 0 as no import run and 1 as one run, however
    // many files the run had.
    int fileChanged = 0;
    QStringList shownFolders;
    QString selectedFolder;
    QStringList selectedPaths;  // the selection of the library's list
    QString treeSelection;
};

// The library pane of these tests: it notes what the import window tells it and answers questions
// about the selection from the log. The lParam of these messages is the address of a QString or
// QStringList owned by the sender, so the event has to be handled while that object still lives; a
// zero address is skipped.
class LibraryRecorder : public FakeLibraryBar {
public:
    explicit LibraryRecorder(LibraryLog& log) : m_log(log) {}

protected:
    bool event(QEvent* event) override {
        // The cast below holds only for this event type, so the type is tested first.
        if (event->type() == CKavelMessageEvent::EventType()) {
            auto& m = static_cast<CKavelMessageEvent&>(*event);
            if (m.message == 1358) ++m_log.fileChanged;
            if (m.message == 1373 && m.lParam != 0)
                m_log.shownFolders << *reinterpret_cast<const QString*>(m.lParam);
            // 1363 appends to the sender's list, while 1362 and 1380 overwrite the sender's
            // string.
            if (m.message == 1363 && m.lParam != 0)
                *reinterpret_cast<QStringList*>(m.lParam) << m_log.selectedPaths;
            if (m.message == 1362 && m.lParam != 0)
                *reinterpret_cast<QString*>(m.lParam) = m_log.treeSelection;
            if (m.message == 1380 && m.lParam != 0)
                *reinterpret_cast<QString*>(m.lParam) = m_log.selectedFolder;
        }
        return FakeLibraryBar::event(event);
    }

private:
    LibraryLog& m_log;
};

// Gives the frame the recorder as its library pane and the real import window, and hands the
// objects out through references to the fixture's members, which therefore have to outlive the
// factory.
class ImportFactory : public FakeFactory {
public:
    ImportFactory(FakeParts& parts, LibraryLog& log, QPointer<FrameImport>& window)
        : FakeFactory(parts), m_parts(parts), m_log(log), m_window(window) {}
    QDockWidget* CreateLibraryBar(CMainFrame&) override {
        auto* bar = new LibraryRecorder(m_log);
        m_parts.libraryBar = bar;
        return bar;
    }
    QObject* CreateImportExport(CMainFrame& frame) override {
        // Stored in a QPointer, so the fixture's window reads as null once the object is deleted.
        m_window = new FrameImport(&frame);
        return m_window;
    }

private:
    FakeParts& m_parts;
    LibraryLog& m_log;
    QPointer<FrameImport>& m_window;
};

// One answer to a file-exists prompt.
struct Answer {
    // {true} is Yes for one prompt, {true, true} also ticks "apply to all".
    bool yes;
    bool applyAll = false;
};

// A page size in points for the PDF writer.
struct PdfPage {
    double w;
    double h;
};

// A PDF written with Qt's PDF writer, each page with a band and its number.
QByteArray QtPdf(const std::vector<PdfPage>& pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // This block ends the painter and then the writer before the bytes are returned. The end
        // of the PDF is written only when painting finishes, so returning from inside the block
        // would give a cut document.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the page sizes serve directly as
        // coordinates below.
        writer.setResolution(72);
        // The first page takes its size from here, before the painter begins, so the list must
        // hold at least one page.
        writer.setPageSize(QPageSize(QSizeF(pages.front().w, pages.front().h), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // A new size applies from the next page on, so it is set before newPage.
                writer.setPageSize(QPageSize(QSizeF(pages[i].w, pages[i].h), QPageSize::Point));
                writer.newPage();
            }
            painter.fillRect(QRectF(10, 10, pages[i].w / 2, 20), QColor(40, 80, 200));
            painter.drawText(QPointF(20, pages[i].h - 20), QString::number(i + 1));
        }
    }
    return bytes;
}

// The same with an /Encrypt dictionary in its trailer: a password-protected document.
QByteArray LockedQtPdf() {
    QByteArray bytes = QtPdf({{144, 72}});
    // The insertion goes behind the opening brackets of the last trailer, so the offsets of
    // objects in front of it stay right.
    const int trailer = bytes.lastIndexOf("trailer");
    const int open = bytes.indexOf("<<", trailer);
    // A search that finds nothing gives -1; the check tells that apart from a document which
    // merely is not read as locked.
    EXPECT_GT(open, 0);
    // Filler of the right shape: 64 hex digits make the 32 bytes of each entry.
    const QByteArray o(64, 'A');
    const QByteArray u(64, 'B');
    bytes.insert(open + 2, " /Encrypt << /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <" + o +
                               "> /U <" + u +
                               "> >> /ID [<0123456789ABCDEF0123456789ABCDEF> "
                               "<0123456789ABCDEF0123456789ABCDEF>] ");
    return bytes;
}

// Runs the real import window inside a hidden frame and plays the user. A test queues its input
// first (chooser for the file dialog, answers for the file-exists prompts, passwords), starts the
// import or export, and afterwards compares what was recorded in prompts and boxes. The dialogs
// block the test's own thread, so they are answered from a timer that runs in their event loops.
// Tests that need a certain moment of the worker add a WorkerGate and an onProgress callback.
class ImportWindowTest : public ScratchProgramTest {
protected:
    void SetUp() override {
        ScratchProgramTest::SetUp();
        // The paths are changed before the frame is built, so the frame already starts with the
        // trash folder inside the test's own directory.
        ProgramPaths paths = m_context.paths();
        paths.trashFolder = m_dir.path() + "/Trash";
        m_context.setPaths(paths);
        for (const std::string& folder : {paths.dataRoot, paths.scribletFolder, paths.trashFolder,
                                          paths.thumbnailCache, m_dir.path() + "/in"})
            fs::create_directories(folder);
        frame =
            std::make_unique<CMainFrame>(std::make_unique<ImportFactory>(parts, library, window));
        // The frame stays hidden: its status bar's progress bar would paint its stripes through
        // the GUI's thread pool, whose hand-overs ThreadSanitizer cannot see.
        ASSERT_NE(window, nullptr);
        // Each call takes the next queued selection. With the queue empty it returns no files, as
        // a cancelled dialog does, which ends an import that shows its dialog again.
        window->SetFileChooser([this](QWidget*, const QString&) {
            ++chooserCalls;
            return chooser.empty() ? QStringList() : chooser.takeFirst();
        });
        // openNotes is looked up at each call, so a test can add a path after SetUp.
        window->SetOpenNoteCheck([this](const QString& path) { return openNotes.contains(path); });
        QObject::connect(&timer, &QTimer::timeout, [this] { AnswerModal(); });
        // A zero interval fires whenever an event loop has nothing else to do, the nested loops of
        // modal dialogs included. That is how a blocking dialog is answered from the thread it
        // blocks.
        timer.start(0);
    }
    void TearDown() override {
        // The timer stops first so that AnswerModal does not run while the frame is taken down,
        // and the frame goes before the base class clears the program's surroundings.
        timer.stop();
        frame.reset();
        DeleteNoticeBoxes();
        ScratchProgramTest::TearDown();
    }

    // Answers the prompts from the script, closes the boxes and records both.
    void AnswerModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        // The progress dialog is handled ahead of the test against last: its callback has to run
        // at every tick while the dialog is up, whereas a prompt is answered once.
        if (auto* progress = qobject_cast<CImportProgress*>(modal)) {
            progressSeen = true;
            if (onProgress) onProgress(*progress);
            return;
        }
        // One dialog can still be the active one at the next tick, after its button was clicked.
        // last keeps it from being answered and recorded twice; being a QPointer it turns null
        // when the dialog is deleted, so a new dialog at the same address is not mistaken for it.
        if (modal == last) return;
        last = modal;
        if (auto* prompt = qobject_cast<FileExistDialog*>(modal)) {
            prompts << QStringLiteral("%1 %2").arg(prompt->m_bSingleItem ? "single" : "batch",
                                                   prompt->m_strPath);
            // With no answer left the prompt gets No, so a prompt that a test did not expect
            // replaces nothing and still shows up in prompts.
            const Answer answer = answers.empty() ? Answer{false} : answers.front();
            if (!answers.empty()) answers.pop_front();
            // The box is ticked before the click, because the click is what finishes the prompt.
            prompt->GetApplyAll()->setChecked(answer.applyAll);
            (answer.yes ? prompt->GetYesButton() : prompt->GetNoButton())->click();
        } else if (auto* prompt = qobject_cast<CCheckPasswordDlg*>(modal)) {
            prompts << QStringLiteral("password");
            // An empty queue stands for a user who cancels the password prompt.
            if (passwords.empty()) {
                prompt->GetCancelButton()->click();
            } else {
                prompt->GetEdit()->setText(passwords.front());
                passwords.pop_front();
                prompt->GetOkButton()->click();
            }
        } else if (auto* box = qobject_cast<COneButtonDialog*>(modal)) {
            // Message and sub-message are joined with " | ", so one string in the expectations
            // covers the whole box.
            QString text = box->m_strMessage;
            if (!box->m_strSubMessage.isEmpty())
                text += QStringLiteral(" | ") + box->m_strSubMessage;
            boxes << text;
            box->GetButton()->click();
        }
    }

    QString Data() const { return QString::fromStdString(data()); }
    QString Scriblet() const { return QString::fromStdString(m_context.paths().scribletFolder); }
    QString In(const QString& name) const {
        return QString::fromStdString(m_dir.path() + "/in/") + name;
    }
    void SetLibraryPath(const QString& path) {
        // Passes the address of the caller's string, which has to stay alive until the send
        // returns.
        SendKavelMessage(frame.get(), UM_SET_SELECTED_NOTE_PATH, 0,
                         reinterpret_cast<intptr_t>(&path));
    }
    // A note of the pages at the path; a Scriblet note carries the quick memo's application name.
    void WriteNote(const QString& path, int pages, bool scriblet = false) {
        fs::create_directories(fs::path(path.toStdString()).parent_path());
        Orvi::NoteDoc note;
        // An ASSERT that fails here leaves only this helper; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE(note.Construct(Str(cache()).get(), 1080, 1920));
        for (int i = 0; i < pages; ++i) ASSERT_NE(note.AppendPage(), nullptr);
        if (scriblet) {
            ASSERT_TRUE(note.SetAppName(Str("Quick Note").get()));
        }
        ASSERT_TRUE(note.Save(Str(path.toStdString()).get()));
        note.Close(true);
    }
    void WritePdf(const QString& path, const std::vector<PdfPage>& pages) {
        kavel_test::WriteFile(path.toStdString(), QtPdf(pages).toStdString());
    }
    // Counts the pages in the file itself. A file that is absent or does not open gives -1, which
    // the expectations use for "no note here".
    int NotePages(const QString& path) const {
        Orvi::NoteDoc note;
        if (!note.Construct(Str(cache()).get(), Str(path.toStdString()).get(), nullptr, 1080,
                            Orvi::NoteDoc::MODE_READ_ONLY, true))
            return -1;
        const int pages = note.GetPageCount();
        note.Close(true);
        return pages;
    }
    // The page count in the database row, -1 without a row. Tests compare it with NotePages to see
    // that file and library agree.
    static int RowPages(const QString& path) {
        FileRecord row;
        return FileInfo::getFileRecord(path.toStdString(), row) ? row.InnerNoteCount : -1;
    }
    QString StatusText() {
        // Status changes may still wait in the event queue, so they are delivered before the pane
        // is read.
        QCoreApplication::processEvents();
        return frame->GetStatusPaneText(0);
    }
    void Import(const QStringList& files) {
        // The selection is queued for the file chooser, which the import call below then asks for
        // it. The tests check their results directly after this helper, so the import must have
        // ended by the time it returns.
        chooser << files;
        window->ImportKavelfiles(QString(), 1);
    }
    void Drop(const QString& folder, const QStringList& files) {
        // Both arguments travel as addresses, so they must live until the send returns;
        // temporaries in the caller's expression do.
        SendMessageToFrameWindow(16, CImportExportUtils::UM_IMPORT_DROPPED_FILES,
                                 reinterpret_cast<intptr_t>(&folder),
                                 reinterpret_cast<intptr_t>(&files));
    }

    // Declared ahead of the frame because the factory inside it refers to parts, library and
    // window: members are destroyed in reverse order, so the frame goes first.
    FakeParts parts;
    LibraryLog library;
    QPointer<FrameImport> window;
    std::unique_ptr<CMainFrame> frame;
    QList<QStringList> chooser;
    int chooserCalls = 0;
    QStringList openNotes;
    std::deque<Answer> answers;
    std::deque<QString> passwords;
    QStringList prompts;
    QStringList boxes;
    bool progressSeen = false;
    // Called at each timer tick while a progress dialog is the active modal window, so a callback
    // must cope with being called many times.
    std::function<void(CImportProgress&)> onProgress;
    QTimer timer;
    QPointer<QWidget> last;
};

// Holds the worker at a step until the window's side lets it go.
class WorkerGate {
public:
    // Run on the worker: waits when the step is the one held.
    void Step(int entry, int position) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is asked under the lock, and after one hold m_done lets later steps pass,
        // even those that match it.
        if (m_done || !m_at(entry, position)) return;
        m_held = true;
        m_changed.notify_all();
        // The predicate covers a wake-up without a release. The 30-second limit lets a worker go
        // on when the window's side fails to release it, so a broken test ends instead of hanging.
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        m_done = true;
    }
    // Has to be called before the worker can reach Step: the write takes no lock, and Step calls
    // m_at without testing whether it is set.
    void HoldAt(std::function<bool(int, int)> at) { m_at = std::move(at); }
    bool Held() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // True only between the hold and the release, so a progress callback that begins with this
        // test does its work once.
        return m_held && !m_released;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool WasHeld() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stays true after the release. The tests check it at the end, because a step that was not
        // reached would otherwise leave their real checks untried.
        return m_held;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<bool(int, int)> m_at;
    bool m_held = false;
    bool m_released = false;
    bool m_done = false;
};

// ---- Names and destinations

TEST_F(ImportWindowTest, NamesAndDestinationsWithinTheLimitsAreImported) {
    // A library folder whose path and a 40-character name come to 257 characters.
    const std::string dataPath = data();
    const size_t folderLength = 217;
    // Leaves room for the slash and at least one letter of the folder name. With a data path of 60
    // characters the name gets 217 - 60 - 1 = 156 letters.
    ASSERT_LT(dataPath.size() + 2, folderLength);
    const QString deep = Data() + QLatin1Char('/') +
                         QString(int(folderLength - dataPath.size() - 1), QLatin1Char('d'));
    ASSERT_EQ(deep.size(), int(folderLength));
    fs::create_directories(deep.toStdString());
    // The two limits are tried one character to each side. The path counts the slash: 217 + 1 + 39
    // = 257 is refused and 217 + 1 + 38 = 256 would be the sum for a name of 38, so the case
    // labels count folder and name alone.
    const struct {
        const char* name;
        int nameLength;
        bool deepFolder;
        bool imported;
    } cases[] = {
        {"50 characters", 50, false, true},
        {"51 characters", 51, false, false},
        {"40 in a 217-character folder: 257", 40, true, false},
        {"39 in a 217-character folder: 256", 39, true, true},
    };
    const QString tooLong = QStringLiteral(
        "The file name is too long for the destination folder. You can shorten the file name and "
        "try again, or save to a location that has a shorter path.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The length includes the suffix: 50 means 46 letters and ".kvx".
        const QString name = QString(c.nameLength - 4, QLatin1Char('n')) + QStringLiteral(".kvx");
        const QString source = In(name);
        WriteNote(source, 2);
        SetLibraryPath(c.deepFolder ? deep : Data());
        Import({source});
        const QString destination = (c.deepFolder ? deep : Data()) + QLatin1Char('/') + name;
        EXPECT_EQ(QFileInfo::exists(destination), c.imported);
        // A refused note must leave no row either, hence -1.
        EXPECT_EQ(RowPages(destination), c.imported ? 2 : -1);
        EXPECT_EQ(boxes, c.imported ? QStringList() : QStringList{tooLong});
        fs::remove(source.toStdString());
    }
}

TEST_F(ImportWindowTest, ADamagedNoteAnotherFormatAFifoAndALinkToADeviceAreInvalid) {
    const QString damaged = In("damaged.kvx");
    WriteNote(damaged, 2);
    const std::string bytes = kavel_test::ReadFile(damaged.toStdString());
    // Half the bytes keep the beginning of a real note and lose its end.
    kavel_test::WriteFile(damaged.toStdString(), bytes.substr(0, bytes.size() / 2));
    const QString other = In("picture.kvx");
    kavel_test::WriteFile(other.toStdString(), "\x89PNG\r\n\x1a\n not a note");
    const QString fifo = In("pipe.kvx");
    // Opening a FIFO for reading blocks until someone writes to it, and reading /dev/zero does not
    // come to an end. An import that tried to read either as a plain file would hang this test.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString zero = In("zero.kvx");
    ASSERT_EQ(::symlink("/dev/zero", zero.toUtf8().constData()), 0);
    const QString fifoPdf = In("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifoPdf.toUtf8().constData(), 0600), 0);
    SetLibraryPath(Data());
    Import({damaged, other, fifo, zero, fifoPdf});
    // One box for each file, in the order they were chosen.
    QStringList expected;
    for (const char* name : {"damaged.kvx", "picture.kvx", "pipe.kvx", "zero.kvx", "pipe.pdf"})
        expected << QString::fromLatin1(name) + QStringLiteral("\nInvalid file format.");
    EXPECT_EQ(boxes, expected);
    // Nothing was left to decide on: the import ends.
    EXPECT_FALSE(progressSeen);
    // The file dialog is not shown again here, unlike after a No to the prompts in the collision
    // tests.
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/damaged.kvx")));
    EXPECT_EQ(StatusText(), QString());
}

// A note whose file name is Latin-1 (no UTF-8 text) reaches the window as text with the name's
// byte decoded to a replacement character, as a drop's address or a file dialog hands it over:
// it is named as a name that cannot be handled, never as a file of a wrong format, and the
// notes beside it are imported.
TEST_F(ImportWindowTest, ANoteWhoseNameIsNoUtf8TextIsToldAsSuchByTheImportAndTheDrop) {
    // The byte E9 would begin a three-byte character in UTF-8, but a dot follows it, so the name
    // is not valid UTF-8. The path is built as bytes because a QString could not hold it.
    const QByteArray latin1 = QFile::encodeName(In(QString())) + QByteArrayLiteral("caf\xE9.kvx");
    const QString whole = In(QStringLiteral("whole.kvx"));
    WriteNote(whole, 2);
    fs::copy_file(whole.toStdString(), latin1.toStdString());
    const QString given = QFile::decodeName(latin1);
    // Makes sure the decoding really lost the byte; without that the test would try an ordinary
    // name.
    ASSERT_TRUE(given.contains(QChar(QChar::ReplacementCharacter)));
    const QString told = QStringLiteral(
        "The names of these files cannot be handled (they are not UTF-8 text), so they were not "
        "imported. Rename them to import them:\ncaf\uFFFD.kvx");

    // Dropped alone: the box, and no import run.
    Drop(Data(), {given});
    EXPECT_EQ(boxes, QStringList{told});
    EXPECT_FALSE(progressSeen);
    EXPECT_EQ(library.fileChanged, 0);
    // Dropped beside a whole note: the box, and the whole note is imported.
    boxes.clear();
    Drop(Data(), {given, whole});
    EXPECT_EQ(boxes, QStringList{told});
    EXPECT_EQ(window->GetImportedFiles(), 1);
    EXPECT_EQ(NotePages(Data() + QStringLiteral("/whole.kvx")), 2);
    // Chosen in File > Import: the same box, no "Invalid file format".
    boxes.clear();
    SetLibraryPath(Data());
    Import({given});
    EXPECT_EQ(boxes, QStringList{told});
    // Neither the name with the raw byte nor the one with the replacement character may appear in
    // the library.
    EXPECT_FALSE(fs::exists(Data().toStdString() + "/caf\xE9.kvx"));
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/caf\uFFFD.kvx")));
    EXPECT_EQ(StatusText(), QString());
}

TEST_F(ImportWindowTest, ALockedNoteIsImportedLocked) {
    const QString source = In("secret.kvx");
    WriteNote(source, 2);
    // Locks the note in place, after it was written, so the import meets a file that is already
    // locked.
    ASSERT_TRUE(Orvi::NoteFile::Lock(Str(cache()).get(), Str(source.toStdString()).get(),
                                     Str("1234").get()));
    SetLibraryPath(Data());
    Import({source});
    const QString destination = Data() + QStringLiteral("/secret.kvx");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(FileInfo::isLockedNoteFile(destination.toStdString()));
    FileRecord row;
    ASSERT_TRUE(FileInfo::getFileRecord(destination.toStdString(), row));
    // The lock has to be known in two places: in the copied file, checked above, and in its
    // database row.
    EXPECT_EQ(row.IsLocked, 1);
    EXPECT_EQ(StatusText(), QStringLiteral("Imported"));
}

// ---- Collisions

TEST_F(ImportWindowTest, CollisionsAreAskedAboutAsTheEntriesCome) {
    // A collision can be with a file in the library or with an earlier entry of the same batch:
    // a.pdf and x/a.kvx both become a.kvx. In the prompts "single" stands for an import of one
    // entry and "batch" for several. The last two cases give one answer for two collisions, and
    // with No the whole batch is expected to end, b.kvx included.
    struct Case {
        const char* name;
        std::vector<QString> sources;  // relative to the input folder
        bool existing;                 // the destination exists before
        std::vector<Answer> answers;
        QStringList prompts;
        int pages;  // of the destination afterwards (-1: none)
        int imported;
    };
    const QString a = Data() + QStringLiteral("/a.kvx");
    const std::vector<Case> cases = {
        {"a PDF and a note to one destination, No",
         {"a.pdf", "x/a.kvx"},
         false,
         {{false}},
         {"batch " + a},
         4,
         1},
        {"a PDF and a note to one destination, Yes",
         {"a.pdf", "x/a.kvx"},
         false,
         {{true}},
         {"batch " + a},
         4,
         2},
        {"three equal names: two prompts",
         {"a.kvx", "x/a.kvx", "y/a.kvx"},
         false,
         {{true}, {true}},
         {"batch " + a, "batch " + a},
         6,
         3},
        {"an existing destination, one entry, No",
         {"x/a.kvx"},
         true,
         {{false}},
         {"single " + a},
         3,
         0},
        {"Apply to all with Yes",
         {"x/a.kvx", "b.kvx", "y/a.kvx"},
         true,
         {{true, true}},
         {"batch " + a},
         6,
         3},
        {"Apply to all with No",
         {"x/a.kvx", "b.kvx", "y/a.kvx"},
         true,
         {{false, true}},
         {"batch " + a},
         3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        // The folder was removed together with the data folder above, so it is made again for each
        // case.
        fs::create_directories(m_context.paths().scribletFolder);
        fs::remove_all(m_dir.path() + "/in");
        // The connection is closed before its file is deleted; an open one would go on using the
        // deleted database and carry rows over into the next case.
        DbManager::closeThreadConnection();
        fs::remove(m_dir.path() + "/Kavel.db");
        QStringList files;
        // Each note gets its own page count from 4 up and a PDF has 2, so the count at the
        // destination tells which source ended there. Three notes named a.kvx have 4, 5 and 6
        // pages, and two Yes answers leave 6. A destination that existed before has 3, which stays
        // after No.
        int pages = 4;
        for (const QString& relative : c.sources) {
            const QString path = In(relative);
            if (relative.endsWith(QLatin1String(".pdf"))) {
                WritePdf(path, {{144, 144}, {144, 144}});
            } else {
                WriteNote(path, pages++);
            }
            files << path;
        }
        if (c.existing) {
            WriteNote(a, 3);
        }
        prompts.clear();
        answers.assign(c.answers.begin(), c.answers.end());
        // The counter runs over the whole test, so it starts again for each case.
        chooserCalls = 0;
        SetLibraryPath(Data());
        Import(files);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(NotePages(a), c.pages);
        // Nothing to import: the dialog comes again and no worker runs.
        if (c.imported > 0) {
            EXPECT_EQ(window->GetImportedFiles(), c.imported);
        }
        // When nothing is left to import the dialog comes a second time; the empty chooser queue
        // then cancels it.
        EXPECT_EQ(chooserCalls, c.imported == 0 ? 2 : 1);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    }
}

TEST_F(ImportWindowTest, NoToEveryPromptOfADropStartsAnImportOfNothing) {
    const QString a = Data() + QStringLiteral("/a.kvx");
    WriteNote(a, 3);
    WriteNote(In("a.kvx"), 5);
    // A drop has no file dialog to return to. After No the import still runs with an empty list:
    // the library is told once, no file counts as imported, and the status stays empty.
    answers = {{false}};
    Drop(Data(), {In("a.kvx")});
    EXPECT_EQ(prompts, QStringList{"single " + a});
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(NotePages(a), 3);
    EXPECT_EQ(window->GetImportedFiles(), 0);
    EXPECT_EQ(library.fileChanged, 1);  // the worker ran
    EXPECT_EQ(StatusText(), QString());
}

TEST_F(ImportWindowTest, ANoteOpenInTheEditorIsNeverReplaced) {
    const QString a = Data() + QStringLiteral("/a.kvx");
    WriteNote(a, 3);
    WriteNote(In("a.kvx"), 5);
    WriteNote(In("b.kvx"), 2);
    // It is the destination that is open, not the source, so the import has to compare the path it
    // would write to.
    openNotes << a;
    // The open note is tried alone and then beside another one. The box must not stop b.kvx from
    // being imported.
    for (const QStringList& files :
         {QStringList{In("a.kvx")}, QStringList{In("a.kvx"), In("b.kvx")}}) {
        boxes.clear();
        Import(files);
        EXPECT_EQ(boxes, QStringList{"This note is already open."});
        // No question is asked for the open note although a file exists there, as no answer could
        // allow replacing it.
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_EQ(NotePages(a), 3);
    }
    EXPECT_EQ(NotePages(Data() + QStringLiteral("/b.kvx")), 2);
}

// A link under the destination's name, dangling or naming a note outside the library, is
// asked about as an existing entry; No keeps it, Yes puts the note in the link's place, and
// nothing is written where it points.
TEST_F(ImportWindowTest, ALinkUnderTheDestinationsNameIsAskedAboutAndReplacedAsAnEntry) {
    const QString a = Data() + QStringLiteral("/a.kvx");
    const std::string outside = m_dir.path() + "/outside";
    fs::create_directories(outside);
    WriteNote(QString::fromStdString(outside + "/victim.kvx"), 3);
    // The bytes are kept for a comparison at the end: a write through the link would change this
    // file and not the link.
    const std::vector<uint8_t> victim = kavel_test::ReadBytes(outside + "/victim.kvx");
    WriteNote(In("a.kvx"), 5);
    for (const std::string& pointed : {outside + "/dangling.kvx", outside + "/victim.kvx"}) {
        SCOPED_TRACE(pointed);
        // Removing a link leaves the file it names. The second round also needs this because the
        // first one ended with a real note at this path.
        fs::remove(a.toStdString());
        fs::create_symlink(pointed, a.toStdString());
        prompts.clear();
        answers = {{false}};
        Import({In("a.kvx")});
        EXPECT_EQ(prompts, QStringList{"single " + a});
        // After No the entry must still be the link itself, not a file put in its place.
        EXPECT_TRUE(fs::is_symlink(a.toStdString()));
        prompts.clear();
        answers = {{true}};
        Import({In("a.kvx")});
        EXPECT_EQ(prompts, QStringList{"single " + a});
        EXPECT_FALSE(fs::is_symlink(a.toStdString()));
        // The five pages of the source, where the file behind the second link has three.
        EXPECT_EQ(NotePages(a), 5);
        EXPECT_EQ(RowPages(a), 5);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    }
    // symlink_status looks at the entry itself, so even a link left at this path would be found.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside + "/dangling.kvx")));
    EXPECT_EQ(kavel_test::ReadBytes(outside + "/victim.kvx"), victim);
    // Nothing of the import is left beside the note.
    for (const auto& entry : fs::directory_iterator(data()))
        EXPECT_EQ(entry.path().filename().string().find(".import"), std::string::npos)
            << entry.path();
}

TEST_F(ImportWindowTest, ScribletNotesGoToTheScribletFolderAndTheLibraryFollows) {
    // The last argument gives the note the quick memo's application name; memo.kvx and plain.kvx
    // differ in this and in their page count.
    WriteNote(In("memo.kvx"), 1, true);
    WriteNote(In("plain.kvx"), 2);
    // In both cases the note belongs to another folder than the one shown, so the library has to
    // be moved to where the note went.
    const struct {
        const char* name;
        QString libraryPath;
        QString source;
        QString destination;
        QString shown;
    } cases[] = {
        {"a Scriblet note while a folder is shown", Data(), In("memo.kvx"),
         Scriblet() + QStringLiteral("/memo.kvx"), Scriblet()},
        {"an ordinary note while the Scriblet list is shown", Scriblet(), In("plain.kvx"),
         Data() + QStringLiteral("/plain.kvx"), Data()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library.shownFolders.clear();
        SetLibraryPath(c.libraryPath);
        Import({c.source});
        EXPECT_TRUE(QFileInfo::exists(c.destination));
        EXPECT_EQ(library.shownFolders, QStringList{c.shown});
    }
    // A mixture shows no folder.
    library.shownFolders.clear();
    // Both destinations exist since the cases above, so one Yes with "apply to all" covers the two
    // collisions.
    answers = {{true, true}};
    SetLibraryPath(Data());
    Import({In("memo.kvx"), In("plain.kvx")});
    EXPECT_EQ(window->GetImportedFiles(), 2);
    // The two notes went to different folders, so there is no single folder to show.
    EXPECT_TRUE(library.shownFolders.isEmpty());
}

// ---- Progress, status and Cancel

TEST_F(ImportWindowTest, TheStatusBarCountsTheEntries) {
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        QStringList files;
        for (int i = 0; i < count; ++i) {
            // The count is part of the name so that the second round does not collide with notes
            // imported by the first.
            files << In(QStringLiteral("s%1-%2.kvx").arg(count).arg(i));
            WriteNote(files.back(), 2);
        }
        WorkerGate gate;
        // Entries are counted from 1 while the file names count from 0: entry 2 of three is
        // s3-1.kvx, shown with (2/3).
        const int held = count == 1 ? 1 : 2;
        gate.HoldAt([held](int entry, int position) { return entry == held && position == 0; });
        window->SetWorkerStepHook([&gate](int entry, int position) { gate.Step(entry, position); });
        QString seen;
        const QString label =
            count == 1 ? QStringLiteral("s1-0.kvx") : QStringLiteral("s3-1.kvx (2/3)");
        onProgress = [&](CImportProgress& dialog) {
            // Held at the entry, once the window has shown that the entry began.
            if (!gate.Held() || dialog.GetText() != label) return;
            // Read while the worker is held, because the text would be replaced as soon as the
            // entry moves on.
            seen = frame->GetStatusPaneText(0);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import"));
            gate.Release();
        };
        Import(files);
        // The hook refers to a gate that ends with this round, so it is taken out before the gate
        // goes.
        window->SetWorkerStepHook(nullptr);
        onProgress = nullptr;
        EXPECT_TRUE(gate.WasHeld());
        // A single entry is shown without numbers, both while it runs and when it is done.
        EXPECT_EQ(seen,
                  count == 1 ? QStringLiteral("Importing") : QStringLiteral("Importing(2/3)"));
        EXPECT_EQ(StatusText(),
                  count == 1 ? QStringLiteral("Imported") : QStringLiteral("3 items imported."));
    }
}

// Cancel in the progress dialog at a step of the second entry: the first stays imported, the
// second leaves nothing (or the note it would have replaced), the third is not tried.
TEST_F(ImportWindowTest, CancelEndsTheBatchAndLeavesNothingOfTheEntry) {
    struct Case {
        const char* name;
        QString second;      // the second entry's file name
        // Picks the stage that Cancel interrupts; the case names say which stage a position falls
        // in for a note and for a PDF.
        int cancelPosition;  // the step of the second entry held for Cancel
        bool existing;       // its destination holds a note before
    };
    const std::vector<Case> cases = {
        {"a note in the rows step", QStringLiteral("b.kvx"), 41, false},
        {"a note over an existing one in the rows step", QStringLiteral("b.kvx"), 41, true},
        {"a PDF while its pages render", QStringLiteral("b.pdf"), 10, false},
        {"a PDF while its pages are added", QStringLiteral("b.pdf"), 41, false},
        {"a PDF in the rows step", QStringLiteral("b.pdf"), 61, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        fs::create_directories(m_context.paths().scribletFolder);
        DbManager::closeThreadConnection();
        fs::remove(m_dir.path() + "/Kavel.db");
        WriteNote(In("a.kvx"), 2);
        WriteNote(In("c.kvx"), 2);
        if (c.second.endsWith(QLatin1String(".pdf"))) {
            WritePdf(In(c.second), std::vector<PdfPage>(6, PdfPage{144, 144}));
        } else {
            // Seven pages, where the note it may replace has three, so the count shows whether the
            // old note survived the Cancel.
            WriteNote(In(c.second), 7);
        }
        const QString b = Data() + QStringLiteral("/b.kvx");
        if (c.existing) {
            WriteNote(b, 3);
            // The existing note also gets its database row, so the test can check that Cancel
            // leaves both the file and the row at 3 pages.
            ASSERT_EQ(RowRefresh::refreshFileRecord(b.toStdString()), RowRefresh::kInserted);
            answers = {{true}};
        }
        WorkerGate gate;
        const int at = c.cancelPosition;
        // At or beyond the position, since the worker need not stop at exactly this number; the
        // gate holds only at the first match.
        gate.HoldAt([at](int entry, int position) { return entry == 2 && position >= at; });
        window->SetWorkerStepHook([&gate](int entry, int position) { gate.Step(entry, position); });
        onProgress = [&](CImportProgress& dialog) {
            if (!gate.Held()) return;
            // The click happens while the worker stands still, so Cancel is set before the worker
            // takes its next step. Releasing first would let the entry finish on a fast machine.
            dialog.GetCancelButton()->click();
            // The button goes grey at once, so a second click cannot follow while the worker winds
            // down.
            EXPECT_FALSE(dialog.GetCancelButton()->isEnabled());
            gate.Release();
        };
        boxes.clear();
        SetLibraryPath(Data());
        Import({In("a.kvx"), In(c.second), In("c.kvx")});
        window->SetWorkerStepHook(nullptr);
        onProgress = nullptr;
        EXPECT_TRUE(gate.WasHeld());
        EXPECT_EQ(NotePages(Data() + QStringLiteral("/a.kvx")), 2);
        EXPECT_EQ(RowPages(Data() + QStringLiteral("/a.kvx")), 2);
        // Without a note before, -1 asks for no file and no row. With one, its 3 pages must be
        // back in both places.
        EXPECT_EQ(NotePages(b), c.existing ? 3 : -1);
        EXPECT_EQ(RowPages(b), c.existing ? 3 : -1);
        EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/c.kvx")));
        // Only the first entry counts; the interrupted one does not.
        EXPECT_EQ(window->GetImportedFiles(), 1);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(StatusText(), QString());
        // Only the notes are left in the folder: no private file of the import.
        int entries = 0;
        // The Scriblet folder is not counted. What remains is a.kvx, and b.kvx when it existed
        // before, so 2 or 1.
        for (const auto& entry : fs::directory_iterator(data()))
            entries += entry.path().filename() != "Scriblet" ? 1 : 0;
        EXPECT_EQ(entries, c.existing ? 2 : 1);
    }
}

// ---- Documents

TEST_F(ImportWindowTest, FailingDocumentsAreSaidAndEndTheBatch) {
    // The document stands between two notes: the one before it must stay imported, and the one
    // after it must be named in the box as not imported. The part of the box text behind " | " is
    // the sub-message.
    const struct {
        const char* name;
        QByteArray bytes;
        QString box;
    } cases[] = {
        {"password protected", LockedQtPdf(),
         "PDF Convert Fail --- Document is password protected with unsupported encryption\nb.pdf | "
         "Not imported: c.kvx"},
        {"no pages",
         QByteArray(
             "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"),
         "PDF Convert Fail\nb.pdf | Not imported: c.kvx"},
        {"random bytes", QByteArray(3000, '\x7f'), "PDF Convert Fail\nb.pdf | Not imported: c.kvx"},
    };
    WriteNote(In("a.kvx"), 2);
    WriteNote(In("c.kvx"), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The library starts empty each time, so a.kvx from the case before does not bring up a
        // prompt.
        fs::remove_all(data());
        fs::create_directories(m_context.paths().scribletFolder);
        kavel_test::WriteFile(In("b.pdf").toStdString(), c.bytes.toStdString());
        boxes.clear();
        SetLibraryPath(Data());
        Import({In("a.kvx"), In("b.pdf"), In("c.kvx")});
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_TRUE(QFileInfo::exists(Data() + QStringLiteral("/a.kvx")));
        EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/b.kvx")));
        EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/c.kvx")));
        EXPECT_EQ(StatusText(), QString());
    }
}

TEST_F(ImportWindowTest, ANoteCopyThatFailsNamesTheFileAndTheEntriesNotImported) {
    for (const char* name : {"a.kvx", "b.kvx", "c.kvx", "d.kvx"}) WriteNote(In(name), 2);
    // The second source goes between the checks and its copy.
    window->SetWorkerStepHook([this](int entry, int position) {
        // Runs on the worker as the second entry begins. By then the checks before the import have
        // accepted the file, so the failure is met during the copy.
        if (entry == 2 && position == 0) fs::remove(In("b.kvx").toStdString());
    });
    SetLibraryPath(Data());
    Import({In("a.kvx"), In("b.kvx"), In("c.kvx"), In("d.kvx")});
    window->SetWorkerStepHook(nullptr);
    // The box names the failed file first and then the entries that were not tried. The entry
    // imported before it is not mentioned.
    EXPECT_EQ(boxes, QStringList{"Unable to import file\nb.kvx | Not imported: c.kvx, d.kvx"});
    EXPECT_TRUE(QFileInfo::exists(Data() + QStringLiteral("/a.kvx")));
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/b.kvx")));
    EXPECT_EQ(window->GetImportedFiles(), 1);
    EXPECT_EQ(StatusText(), QString());
}

TEST_F(ImportWindowTest, ADocumentOverTheNotesPageLimitGivesItsFirst500PagesAndSaysSo) {
    // 100 pages more than a note holds, so the cut at 500 shows in the page count.
    WritePdf(In("long.pdf"), std::vector<PdfPage>(600, PdfPage{36, 36}));
    SetLibraryPath(Data());
    Import({In("long.pdf")});
    EXPECT_EQ(boxes, QStringList{"long.pdf has 600 pages. A note holds 500: its first 500 pages "
                                 "were imported."});
    EXPECT_EQ(NotePages(Data() + QStringLiteral("/long.kvx")), 500);
    // A shortened document still counts as imported; only the box tells of the missing pages.
    EXPECT_EQ(StatusText(), QStringLiteral("Imported"));
}

// A 200-page PDF and a note behind the progress dialog: both in the library, the document's
// pages the note's backgrounds.
TEST_F(ImportWindowTest, A200PageDocumentAndANoteImportBehindTheProgressDialog) {
    std::vector<PdfPage> pages(200, PdfPage{144, 216});
    // One page lies on its side, which lets the widths below show that each page keeps its own
    // size and place in the order.
    pages[1] = {216, 144};
    WritePdf(In("report.pdf"), pages);
    WriteNote(In("plan.kvx"), 3);
    std::vector<int> positions;
    onProgress = [&](CImportProgress& dialog) {
        if (positions.empty() || positions.back() != dialog.GetPosition())
            positions.push_back(dialog.GetPosition());
    };
    SetLibraryPath(Data());
    Import({In("report.pdf"), In("plan.kvx")});
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const QString report = Data() + QStringLiteral("/report.kvx");
    EXPECT_EQ(RowPages(report), 200);
    EXPECT_EQ(RowPages(Data() + QStringLiteral("/plan.kvx")), 3);
    // Once for the whole batch, not once for each entry.
    EXPECT_EQ(library.fileChanged, 1);
    EXPECT_EQ(library.shownFolders, QStringList{Data()});
    EXPECT_EQ(StatusText(), QStringLiteral("2 items imported."));
    Orvi::NoteDoc note;
    ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(report.toStdString()).get(), nullptr, 1080,
                               Orvi::NoteDoc::MODE_READ_ONLY, true));
    ASSERT_EQ(note.GetPageCount(), 200);
    // The first page, the turned one and the last. A page 144 points wide gives a background of
    // 200 pixels and one of 216 points gives 300, which is 100 pixels for every 72 points.
    for (int i : {0, 1, 199}) {
        const Orvi::Bitmap* background = note.GetPage(i)->GetBackgroundImage();
        ASSERT_NE(background, nullptr) << i;
        EXPECT_EQ(background->GetWidth(), i == 1 ? 300 : 200) << i;
    }
    note.Close(true);
}

TEST_F(ImportWindowTest, ADropWhileAnImportRunsIsLeftOut) {
    WriteNote(In("a.kvx"), 2);
    WriteNote(In("b.kvx"), 3);
    WorkerGate gate;
    gate.HoldAt([](int entry, int position) { return entry == 1 && position == 0; });
    window->SetWorkerStepHook([&gate](int entry, int position) { gate.Step(entry, position); });
    onProgress = [&](CImportProgress&) {
        if (!gate.Held()) return;
        // Dropped from the window's thread while the worker is held, so an import is certain to be
        // running. The call has to return at once, since the worker is released only after it.
        Drop(Data(), {In("b.kvx")});
        // The list still holds the running import's one entry; the dropped file was not added to
        // it.
        EXPECT_EQ(window->GetPendingEntries().size(), 1u);
        gate.Release();
    };
    SetLibraryPath(Data());
    Import({In("a.kvx")});
    window->SetWorkerStepHook(nullptr);
    onProgress = nullptr;
    EXPECT_TRUE(gate.WasHeld());
    EXPECT_TRUE(QFileInfo::exists(Data() + QStringLiteral("/a.kvx")));
    EXPECT_FALSE(QFileInfo::exists(Data() + QStringLiteral("/b.kvx")));
}

TEST_F(ImportWindowTest, AThousandFilesDroppedAtOnceThatAreNoNotesImportNothing) {
    QStringList files;
    for (int i = 0; i < 1000; ++i) {
        files << In(QStringLiteral("junk%1.kvx").arg(i));
        kavel_test::WriteFile(files.back().toStdString(), "not a note");
    }
    // Two more that cannot be imported: an empty path, and a name of 64 characters for which no
    // file was made.
    files << QString() << In(QString(60, QLatin1Char('x')) + QStringLiteral(".kvx"));
    Drop(Data(), files);
    // A drop passes over files that are no notes without a word, where the file dialog's import
    // shows a box for each.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(window->GetImportedFiles(), 0);
    EXPECT_EQ(StatusText(), QString());
    // A message without a folder and a list is answered with 0 and must not be followed as an
    // address.
    EXPECT_EQ(SendMessageToFrameWindow(16, CImportExportUtils::UM_IMPORT_DROPPED_FILES, 0, 0), 0);
}

// ---- Pictures of notes

class ExportWindowTest : public ImportWindowTest {
protected:
    void SetUp() override {
        ImportWindowTest::SetUp();
        out = QString::fromStdString(m_dir.path() + "/out");
        QDir().mkpath(out);
        // Records the title and returns the folder the test has set at that time; an empty folder
        // stands for a cancelled dialog.
        window->SetFolderChooser([this](QWidget*, const QString& title) {
            folderTitles << title;
            return folder;
        });
        folder = out;
        // The program keeps a pointer to this member, so TearDown sets it back to null before the
        // fixture goes.
        setPageThumbnailer(&thumbnailer);
    }
    void TearDown() override {
        setPageThumbnailer(nullptr);
        ImportWindowTest::TearDown();
    }
    // A note in the library with its page rows, locked when a password is given.
    QString LibraryNote(const QString& name, int pages, const std::string& password = "",
                        bool pageRows = true) {
        const QString path = Data() + QLatin1Char('/') + name;
        WriteNote(path, pages);
        if (!password.empty()) {
            // Locked before its row is made below, so the library sees the note as locked from the
            // start.
            EXPECT_TRUE(Orvi::NoteFile::Lock(Str(cache()).get(), Str(path.toStdString()).get(),
                                             Str(password).get()));
        }
        EXPECT_EQ(FileDbOperation::fileCreated(path), 1);
        // Page rows are built only for a note without a password. pageRows set to false leaves a
        // note that has its file row but no page rows.
        if (password.empty() && pageRows) {
            EXPECT_EQ(NoteRows::buildPageRows(path.toStdString(), nullptr, nullptr, nullptr), 1);
        }
        return path;
    }
    void ExportNote(const QString& note) {
        // A note's address exports that note; ExportSelection sends zero instead, and the window
        // then asks the library what is selected.
        SendMessageToFrameWindow(16, CImportExportUtils::UM_EXPORT_IMAGES,
                                 reinterpret_cast<intptr_t>(&note), 1000);
    }
    void ExportSelection() {
        SendMessageToFrameWindow(16, CImportExportUtils::UM_EXPORT_IMAGES, 0, 0);
    }
    QStringList Written() const {
        // Hidden files are listed too, so a private file left behind by an export would make the
        // comparison fail. The order is by name, as the expectations rely on it.
        return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The picture's format and size as its decoder reads them ("JPEG w h"); identify runs in the
    // export's own tests, this program runs under ThreadSanitizer, which cannot follow a fork.
    static QString Identify(const QString& path) {
        // The format is told from the file's content and not from its suffix. A file that is no
        // picture gives an empty string.
        const QByteArray format = QImageReader::imageFormat(path);
        const QImage image(path);
        if (image.isNull()) return QString();
        return QStringLiteral("%1 %2 %3")
            .arg(QString::fromLatin1(format).toUpper())
            .arg(image.width())
            .arg(image.height());
    }

    NoteThumbnailer thumbnailer;
    QString out;
    QString folder;
    QStringList folderTitles;
};

TEST_F(ExportWindowTest, ANotesPagesAreWrittenFromItsThumbnailsOrRenderedWhenLocked) {
    // The two ways name their files differently: pictures from thumbnails drop the note's suffix,
    // rendered ones keep it, as in Trip.kvx_1.jpg.
    const struct {
        const char* name;
        const char* password;
        QStringList pictures;
    } cases[] = {
        {"unlocked: from thumbnails", "", {"Trip_1.jpg", "Trip_2.jpg", "Trip_3.jpg"}},
        {"locked with its password: rendered",
         "pw",
         {"Trip.kvx_1.jpg", "Trip.kvx_2.jpg", "Trip.kvx_3.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, because Written lists the whole folder.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        // Each case's note in a library folder of its own.
        const QString sub = *c.password ? QStringLiteral("Locked") : QStringLiteral("Open");
        fs::create_directories((Data() + "/" + sub).toStdString());
        const QString note = LibraryNote(sub + QStringLiteral("/Trip.kvx"), 3, c.password);
        // Queued only for the locked note. An answer that was not used would stay in the queue and
        // show up in a later prompt.
        if (*c.password) passwords.push_back(QString::fromUtf8(c.password));
        prompts.clear();
        ExportNote(note);
        EXPECT_EQ(Written(), c.pictures);
        EXPECT_EQ(prompts, *c.password ? QStringList{"password"} : QStringList());
        const QString first = Identify(out + "/" + c.pictures.front());
        EXPECT_TRUE(first.startsWith(QStringLiteral("JPEG "))) << first.toStdString();
        // The pages are equal in size, so format and size of the first picture hold for the others
        // as well.
        for (const QString& picture : c.pictures) EXPECT_EQ(Identify(out + "/" + picture), first);
        if (*c.password) {
            // Half of the 1080 by 1920 that WriteNote gives its pages.
            EXPECT_EQ(first, QStringLiteral("JPEG 540 960"));
        }
        EXPECT_EQ(StatusText(), QStringLiteral("Exported"));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();
    }
    EXPECT_EQ(folderTitles.front(),
              QStringLiteral("Select a folder. Each page in the note will be saved as a separate "
                             "file in the selected folder."));
}

TEST_F(ExportWindowTest, ALockedNoteCancelledAtItsPasswordIsLeftOut) {
    const QString note = LibraryNote(QStringLiteral("Trip.kvx"), 2, "pw");
    // No password is queued, so AnswerModal cancels the prompt.
    ExportNote(note);
    EXPECT_EQ(prompts, QStringList{"password"});
    // The password is asked for before the folder. With the only note left out there is nothing to
    // save, so the folder dialog does not come.
    EXPECT_TRUE(folderTitles.isEmpty());
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_NE(StatusText(), QStringLiteral("Exported"));
}

TEST_F(ExportWindowTest, NoFolderChosenWritesNothing) {
    const QString note = LibraryNote(QStringLiteral("Trip.kvx"), 2);
    // An empty folder is what the chooser returns when the user cancels it.
    folder.clear();
    ExportNote(note);
    EXPECT_EQ(folderTitles.size(), 1);
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_NE(StatusText(), QStringLiteral("Exported"));
}

TEST_F(ExportWindowTest, AFolderSelectedIsExportedWithItsSubFoldersNotesOnly) {
    fs::create_directories(data() + "/Trips/Old");
    const QString a = LibraryNote(QStringLiteral("Trips/A.kvx"), 1);
    const QString b = LibraryNote(QStringLiteral("Trips/Old/B.kvx"), 2);
    kavel_test::WriteFile(data() + "/Trips/notes.txt", "not a note");
    // The selection names the folder, not the notes, so the export has to walk it: A.kvx directly
    // inside, B.kvx one level down, and notes.txt passed over.
    library.selectedPaths << Data() + "/Trips";
    ExportSelection();
    EXPECT_EQ(Written(), (QStringList{"A_1.jpg", "B_1.jpg", "B_2.jpg"}));
    EXPECT_EQ(StatusText(), QStringLiteral("Exported"));
}

TEST_F(ExportWindowTest, EveryNoteIsOfferedForSavingBeforeTheFolderIsAskedFor) {
    fs::create_directories(data() + "/Trips/Old");
    LibraryNote(QStringLiteral("Trips/A.kvx"), 1);
    LibraryNote(QStringLiteral("Trips/Old/B.kvx"), 1);
    QStringList steps;
    // Both callbacks write into one list, so the order between saving and asking for the folder
    // can be compared.
    window->SetOpenNoteSaver(
        [&steps](const QString& path) { steps << "save " + QFileInfo(path).fileName(); });
    window->SetFolderChooser([&](QWidget*, const QString&) {
        steps << QStringLiteral("folder");
        return folder;
    });
    library.selectedPaths << Data() + "/Trips";
    ExportSelection();
    // An open note is saved before the user is asked anything, so the pictures are made from its
    // present state.
    EXPECT_EQ(steps, (QStringList{"save A.kvx", "save B.kvx", "folder"}));
    EXPECT_EQ(Written(), (QStringList{"A_1.jpg", "B_1.jpg"}));
}

TEST_F(ExportWindowTest, TheTreeSelectionIsExportedWhenTheListHasNone) {
    const QString a = LibraryNote(QStringLiteral("A.kvx"), 1);
    // The list's selection stays empty here, so the answer to message 1362 is what gets exported.
    library.treeSelection = a;
    // The row must give one page beforehand; otherwise an empty result below could not be told
    // from a note without pages.
    ASSERT_EQ(FileInfo::getInnerNoteCount(a.toStdString()), 1);
    ExportSelection();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();
    EXPECT_EQ(Written(), QStringList{"A_1.jpg"});
}

TEST_F(ExportWindowTest, YesWithApplyToAllReplacesTheLaterPicturesWithoutAsking) {
    const QString note = LibraryNote(QStringLiteral("Trip.kvx"), 3);
    for (const char* name : {"Trip_1.jpg", "Trip_2.jpg", "Trip_3.jpg"})
        kavel_test::WriteFile((out + "/" + name).toStdString(), "old");
    // One answer for three existing pictures: only the first prompt may appear.
    answers.push_back({true, true});
    ExportNote(note);
    EXPECT_EQ(prompts, QStringList{"batch " + out + "/Trip_1.jpg"});
    for (const QString& picture : Written())
        EXPECT_TRUE(Identify(out + "/" + picture).startsWith("JPEG ")) << picture.toStdString();

    // No keeps the picture and asks again for the next one.
    prompts.clear();
    // Without "apply to all" each picture is asked about, and the answers apply in order: the
    // first and third keep their old text, the second is replaced.
    answers = {{false}, {true}, {false}};
    for (const char* name : {"Trip_1.jpg", "Trip_2.jpg", "Trip_3.jpg"})
        kavel_test::WriteFile((out + "/" + name).toStdString(), "old");
    ExportNote(note);
    EXPECT_EQ(prompts.size(), 3);
    EXPECT_EQ(kavel_test::ReadFile((out + "/Trip_1.jpg").toStdString()), "old");
    EXPECT_TRUE(Identify(out + "/Trip_2.jpg").startsWith("JPEG "));
    EXPECT_EQ(kavel_test::ReadFile((out + "/Trip_3.jpg").toStdString()), "old");
}

TEST_F(ExportWindowTest, ANoteThatDoesNotOpenIsNamedAndTheExportStops) {
    const QString broken = Data() + "/Broken.kvx";
    kavel_test::WriteFile(broken.toStdString(), "PK not a note");
    const QString later = LibraryNote(QStringLiteral("Later.kvx"), 1);
    // The broken note comes first, so nothing written also shows that the export did not go on to
    // the next note.
    library.selectedPaths << broken << later;
    ExportSelection();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front().contains("Broken.kvx")) << boxes.front().toStdString();
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_NE(StatusText(), QStringLiteral("Exported"));
}

TEST_F(ExportWindowTest, PagesWhosePicturesCannotBeMadeAreNamedInABox) {
    // A note without page rows but with a row page count: no thumbnails to convert.
    const QString note = LibraryNote(QStringLiteral("Trip.kvx"), 2, "", false);
    ExportNote(note);
    ASSERT_EQ(boxes.size(), 1);
    // Each page without a picture is named, so the export goes on after the first one that fails.
    EXPECT_TRUE(boxes.front().contains("Trip.kvx, page 1")) << boxes.front().toStdString();
    EXPECT_TRUE(boxes.front().contains("Trip.kvx, page 2"));
    EXPECT_TRUE(Written().isEmpty());
}

// ---- Note files

TEST_F(ExportWindowTest, NoteFilesAreCopiedTheFirstUnderTheChosenName) {
    const QString a = LibraryNote(QStringLiteral("A.kvx"), 1);
    const QString b = LibraryNote(QStringLiteral("B.kvx"), 2);
    library.selectedPaths << a << b;
    QStringList suggested;
    window->SetSaveChooser([&](QWidget*, const QString& path) {
        suggested << path;
        // The chosen name has no suffix; the export adds it, giving Chosen.kvx.
        return out + "/Chosen";
    });
    window->ExportKavelfiles(out, 2);
    EXPECT_EQ(suggested, QStringList{out + "/A.kvx"});
    // The chosen name goes to the first note alone; the second keeps its own name in the same
    // folder.
    EXPECT_EQ(Written(), (QStringList{"B.kvx", "Chosen.kvx"}));
    // The copy is the note's file byte for byte, not a note saved anew.
    EXPECT_EQ(kavel_test::ReadBytes((out + "/Chosen.kvx").toStdString()),
              kavel_test::ReadBytes(a.toStdString()));
    EXPECT_EQ(StatusText(), QStringLiteral("Exported"));
}

TEST_F(ExportWindowTest, AnExistingNoteFileAsksWithTheServerTextAndNoCopiesNothing) {
    const QString a = LibraryNote(QStringLiteral("A.kvx"), 1);
    library.selectedPaths << a;
    kavel_test::WriteFile((out + "/A.kvx").toStdString(), "older");
    // Returns the suggested path unchanged, as a user who just presses Save.
    window->SetSaveChooser([&](QWidget*, const QString& path) { return path; });
    answers.push_back({false});
    window->ExportKavelfiles(out, 2);
    EXPECT_EQ(prompts, QStringList{"single " + out + "/A.kvx"});
    EXPECT_EQ(kavel_test::ReadFile((out + "/A.kvx").toStdString()), "older");
    EXPECT_NE(StatusText(), QStringLiteral("Exported"));
}

// A link under the copy's name, dangling or naming a file, is asked about as an existing entry;
// Yes replaces the link itself with the note, and nothing is written where it points.
TEST_F(ExportWindowTest, ALinkUnderANoteCopysNameIsAskedAboutAndReplacedAsAnEntry) {
    const QString a = LibraryNote(QStringLiteral("A.kvx"), 1);
    const std::string outside = m_dir.path() + "/outside";
    std::filesystem::create_directories(outside);
    kavel_test::WriteFile(outside + "/victim.kvx", "precious");
    const std::string target = (out + "/A.kvx").toStdString();
    window->SetSaveChooser([&](QWidget*, const QString& path) { return path; });
    for (const std::string& pointed : {outside + "/dangling.kvx", outside + "/victim.kvx"}) {
        SCOPED_TRACE(pointed);
        // Clears what the round before left here: a real note, once its link was replaced.
        std::filesystem::remove(target);
        std::filesystem::create_symlink(pointed, target);
        library.selectedPaths = QStringList{a};
        prompts.clear();
        // No keeps the link as it is.
        answers.push_back({false});
        window->ExportKavelfiles(out, 2);
        EXPECT_EQ(prompts, QStringList{"single " + out + "/A.kvx"});
        EXPECT_TRUE(std::filesystem::is_symlink(target));
        // Yes replaces it.
        prompts.clear();
        answers.push_back({true});
        window->ExportKavelfiles(out, 2);
        EXPECT_EQ(prompts, QStringList{"single " + out + "/A.kvx"});
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        // The note itself now stands at this path, not a link to it.
        EXPECT_EQ(kavel_test::ReadBytes(target), kavel_test::ReadBytes(a.toStdString()));
        EXPECT_EQ(StatusText(), QStringLiteral("Exported"));
    }
    EXPECT_FALSE(std::filesystem::exists(outside + "/dangling.kvx"));
    // The file behind the second link keeps its text, so the copy was not written through the
    // link.
    EXPECT_EQ(kavel_test::ReadFile(outside + "/victim.kvx"), "precious");
}

TEST_F(ExportWindowTest, ANameThatLeavesTheFolderIsRefused) {
    const QString a = LibraryNote(QStringLiteral("A.kvx"), 1);
    library.selectedPaths << a;
    // 300 letters are more than the 255 bytes that Linux file systems commonly allow for one name,
    // so the copy could not be created under it.
    window->SetSaveChooser(
        [&](QWidget*, const QString&) { return out + "/" + QString(300, QLatin1Char('n')); });
    window->ExportKavelfiles(out, 2);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front().startsWith("The file name is too long"))
        << boxes.front().toStdString();
    EXPECT_TRUE(Written().isEmpty());
}

// ---- The cloud-drive folder

TEST_F(ExportWindowTest, TheCloudDriveFolderFromTheSettingsGetsTheNotesElseThePrompt) {
    const QString a = LibraryNote(QStringLiteral("A.kvx"), 1);
    library.selectedPaths << a;
    // The user's settings in the test's folder meanwhile.
    kavel_test::TempDir settingsFolder;
    // A new path reaches only the QSettings objects made after it, so it is set before the one
    // below.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settingsFolder.path()));
    // Puts the settings path back when the test ends, also when an ASSERT leaves it early. Being
    // declared after settingsFolder, it is destroyed before that folder is deleted.
    struct Restore {
        ~Restore() {
            QSettings::setPath(
                QSettings::NativeFormat, QSettings::UserScope,
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        }
    } restore;
    QSettings settings;
    QStringList asked;
    window->SetInstallPrompt(
        [&](QWidget*, bool importMode) { asked << (importMode ? "import" : "export"); });
    QStringList suggested;
    window->SetSaveChooser([&](QWidget*, const QString& path) {
        suggested << path;
        return path;
    });

    // Nothing set: the prompt, nothing copied.
    window->ExportGoogleDocs();
    // The prompt is told that it was an export that found no folder.
    EXPECT_EQ(asked, QStringList{"export"});
    EXPECT_TRUE(suggested.isEmpty());

    // The folder set: the note copied there.
    settings.setValue("CloudDrive/LocalFolder", out);
    // QSettings objects for the same file within one process share their values, so the window
    // sees the folder without waiting for it to be written to disk.
    window->ExportGoogleDocs();
    // Removing the group takes the key below it along.
    settings.remove("CloudDrive");
    EXPECT_EQ(suggested, QStringList{out + "/A.kvx"});
    EXPECT_EQ(Written(), QStringList{"A.kvx"});
    // Still the one prompt from the first call: with a folder set none is shown.
    EXPECT_EQ(asked.size(), 1);
}
}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object is made, which reads it. A platform that the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need an application object, so it is made before the tests run and outlives them
    // all.
    QApplication application(argc, argv);
    InitDialogGlobals();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
