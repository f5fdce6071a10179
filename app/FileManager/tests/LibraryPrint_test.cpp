// Printing notes from the library over real notes, the real page capture and Qt's PDF printer;
// each printed PDF is read back with Poppler: sheets in print-list order, the page range of one
// note, a landscape page fitted and centred, locked notes left out and named, an open note
// handed to its editor.

#include "FileManager/LibraryPrint.h"

#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <QCoreApplication>
#include <QPrinter>
#include <filesystem>
#include <memory>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileManagerTestSupport.h"
#include "RealNotes.h"
#include "RowRefresh/RowRefresh.h"
#include "kavel_test/Files.h"
#include "kavel_test/Text.h"
#include "orvi/PageDoc.h"

namespace fs = std::filesystem;

namespace {

using filemanager_test::Q;

// The dialog step printing to a PDF file: it records what it was offered and may choose a range.
class PdfChooser : public ILibraryPrintChooser {
public:
    explicit PdfChooser(QString file) : m_file(std::move(file)) {}
    bool Choose(QWidget*, QPrinter& printer, int maxPage, bool pageRange) override {
        ++asked;
        offeredPages = maxPage;
        offeredRange = pageRange;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_file);
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageSize(QPageSize(QPageSize::A4));
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        if (during) during();
        return answer;
    }
    int asked = 0;
    int offeredPages = 0;
    bool offeredRange = false;
    int from = 0, to = 0;
    bool answer = true;
    std::function<void()> during;

private:
    QString m_file;
};

// What the frame hears: the pass-on to the active note window.
class PrintFrame : public QObject {
public:
    PrintFrame() { SetMainFrameWindow(this); }
    ~PrintFrame() override { SetMainFrameWindow(nullptr); }
    int forwarded = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto& m = static_cast<CKavelMessageEvent&>(*e);
        if (m.message == UM_FORWARD_TO_CHILD) ++forwarded;
        m.result = 0;
        return true;
    }
};

// The printed document's sheets: each sheet's colour at its centre and whether its top edge is
// white, rendered small.
struct Sheet {
    QColor centre;
    bool whiteTop;
    double width, height;  // points
};

class LibraryPrintTest : public filemanager_test::NotesLibraryTest {
protected:
    void SetUp() override {
        NotesLibraryTest::SetUp();
        fs::create_directories(data());
        pdf_ = Q(dir() / "out.pdf");
        chooser_ = std::make_shared<PdfChooser>(pdf_);
        printer_ = std::make_unique<CLibraryPrinter>(chooser_);
        printer_->SetNotice(
            [this](const QString&, const QString& text) { notices_.push_back(text); });
    }
    void TearDown() override {
        printer_.reset();
        NotesLibraryTest::TearDown();
    }

    // A note of pages filled with one background colour (0xAARRGGBB), with its rows; a long
    // note has only its last two pages coloured.
    QString MakeNote(const std::string& name, int pages, unsigned long colour,
                     bool landscape = false, const std::string& password = {}) {
        const std::string path = data() + "/" + name;
        real_notes::NoteSpec spec;
        spec.pages.resize(static_cast<size_t>(pages));
        spec.landscape = landscape;
        EXPECT_TRUE(real_notes::WriteNote(cache_, path, spec));
        EXPECT_TRUE(real_notes::EditNote(cache_, path, [&](Orvi::NoteDoc& note) {
            const int count = note.GetPageCount();
            for (int i = count > 10 ? count - 2 : 0; i < count; ++i)
                if (!note.GetPage(i)->SetBackgroundColor(colour)) return false;
            return true;
        }));
        if (!password.empty()) {
            EXPECT_TRUE(Orvi::NoteFile::Lock(kavel_test::Str(cache_).get(),
                                             kavel_test::Str(path).get(),
                                             kavel_test::Str(password).get()));
        }
        EXPECT_NE(RowRefresh::refreshFileRecord(path), RowRefresh::kSkipped);
        return Q(path);
    }

    std::vector<Sheet> Read() const {
        std::vector<Sheet> sheets;
        std::unique_ptr<poppler::document> doc(
            poppler::document::load_from_file(pdf_.toStdString()));
        if (!doc) return sheets;
        poppler::page_renderer renderer;
        for (int i = 0; i < doc->pages(); ++i) {
            std::unique_ptr<poppler::page> page(doc->create_page(i));
            const poppler::image image = renderer.render_page(page.get(), 18, 18);
            const QImage picture(reinterpret_cast<const uchar*>(image.const_data()), image.width(),
                                 image.height(), image.bytes_per_row(),
                                 image.format() == poppler::image::format_argb32
                                     ? QImage::Format_ARGB32
                                     : QImage::Format_RGB32);
            const QImage copy = picture.convertToFormat(QImage::Format_RGB32);
            const QColor top = copy.pixelColor(copy.width() / 2, 2);
            sheets.push_back({copy.pixelColor(copy.width() / 2, copy.height() / 2),
                              top.red() > 240 && top.green() > 240 && top.blue() > 240,
                              page->page_rect().width(), page->page_rect().height()});
        }
        return sheets;
    }
    // The sheet's dominant colour: 'r', 'b', 'g', 'w' (white) or '?'.
    static char Kind(const QColor& c) {
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return 'r';
        if (c.blue() > 200 && c.red() < 80 && c.green() < 80) return 'b';
        if (c.green() > 150 && c.red() < 80 && c.blue() < 80) return 'g';
        if (c.red() > 240 && c.green() > 240 && c.blue() > 240) return 'w';
        return '?';
    }
    std::string Kinds() const {
        std::string kinds;
        for (const Sheet& s : Read()) kinds += Kind(s.centre);
        return kinds;
    }

    PrintFrame frame_;
    QString pdf_;
    std::shared_ptr<PdfChooser> chooser_;
    std::unique_ptr<CLibraryPrinter> printer_;
    std::vector<QString> notices_;
};

constexpr unsigned long kRed = 0xFFFF0000;
constexpr unsigned long kBlue = 0xFF0000FF;
constexpr unsigned long kGreen = 0xFF00C000;

}  // namespace

// Several notes print whole, note after note in the order of the print list; no range offered.
TEST_F(LibraryPrintTest, SeveralNotesPrintWholeInPrintListOrder) {
    const QString red = MakeNote("red.kvx", 3, kRed);
    const QString blue = MakeNote("blue.kvx", 2, kBlue);
    struct Case {
        QStringList paths;
        std::string sheets;
    };
    const Case cases[] = {{{red, blue}, "rrrbb"}, {{blue, red}, "bbrrr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheets);
        chooser_->asked = 0;
        QPrinter printer(QPrinter::ScreenResolution);
        EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindNotes, c.paths, red, printer), 5);
        EXPECT_EQ(chooser_->asked, 1);
        EXPECT_EQ(chooser_->offeredPages, 5);
        EXPECT_FALSE(chooser_->offeredRange);
        EXPECT_EQ(Kinds(), c.sheets);
    }
    // A range the printer was left with does not cut several notes short.
    chooser_->from = 2;
    chooser_->to = 2;
    QPrinter printer(QPrinter::ScreenResolution);
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindNotes, {red, blue}, {}, printer), 5);
    EXPECT_EQ(Kinds(), "rrrbb");
}

// A print to a file whose name holds a link, dangling or to another file: the sheets take the
// link's place as a file of their own; nothing is written where the link points, and no private
// file is left beside them.
TEST_F(LibraryPrintTest, APrintToALinkReplacesTheLinkAndWritesNothingThroughIt) {
    const QString red = MakeNote("red.kvx", 2, kRed);
    const fs::path outside = fs::path(pdf_.toStdString()).parent_path() / "outside";
    fs::create_directories(outside);
    kavel_test::WriteFile(outside / "kept.pdf", "kept");
    for (const fs::path& pointed : {outside / "elsewhere.pdf", outside / "kept.pdf"}) {
        SCOPED_TRACE(pointed.string());
        fs::remove(pdf_.toStdString());
        fs::create_symlink(pointed, pdf_.toStdString());
        QPrinter printer(QPrinter::ScreenResolution);
        EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindNotes, {red}, red, printer), 2);
        EXPECT_FALSE(fs::is_symlink(pdf_.toStdString()));
        EXPECT_EQ(Kinds(), "rr");
        EXPECT_EQ(printer.outputFileName(), pdf_);
    }
    EXPECT_FALSE(fs::exists(outside / "elsewhere.pdf"));
    EXPECT_EQ(kavel_test::ReadFile(outside / "kept.pdf"), "kept");
    for (const auto& entry : fs::directory_iterator(outside.parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".kavel-print-", 0), std::string::npos)
            << entry.path();
}

// The last pages of a note of the page limit.
TEST_F(LibraryPrintTest, TheLastPagesOfANoteOf500Pages) {
    const QString full = MakeNote("full.kvx", 500, kBlue);
    chooser_->from = 499;
    chooser_->to = 500;
    QPrinter printer(QPrinter::ScreenResolution);
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindOneNote, {}, full, printer), 2);
    EXPECT_EQ(chooser_->offeredPages, 500);
    EXPECT_EQ(Kinds(), "bb");
}

// One note offers the range 1 to its page count and prints the range chosen.
TEST_F(LibraryPrintTest, OneNoteOffersAndPrintsAPageRange) {
    const QString red = MakeNote("one.kvx", 3, kRed);
    struct Case {
        int from, to;
        int sheets;
    };
    const Case cases[] = {{0, 0, 3}, {2, 3, 2}, {3, 3, 1}, {2, 9, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to);
        chooser_->from = c.from;
        chooser_->to = c.to;
        QPrinter printer(QPrinter::ScreenResolution);
        EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindOneNote, {}, red, printer), c.sheets);
        EXPECT_EQ(chooser_->offeredPages, 3);
        EXPECT_TRUE(chooser_->offeredRange);
        EXPECT_EQ(Read().size(), static_cast<size_t>(c.sheets));
    }
}

// A landscape page on a portrait sheet keeps its shape: full width, centred, white above.
TEST_F(LibraryPrintTest, ALandscapePageIsFittedAndCentred) {
    const QString wide = MakeNote("wide.kvx", 1, kGreen, true);
    const QString tall = MakeNote("tall.kvx", 1, kGreen, false);
    QPrinter printer(QPrinter::ScreenResolution);
    ASSERT_EQ(printer_->Print(CLibraryPrinter::kKindNotes, {wide, tall}, {}, printer), 2);
    const std::vector<Sheet> sheets = Read();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_LT(sheets[0].width, sheets[0].height);  // portrait A4
    EXPECT_EQ(Kind(sheets[0].centre), 'g');
    EXPECT_TRUE(sheets[0].whiteTop);
    EXPECT_EQ(Kind(sheets[1].centre), 'g');
}

// A locked note among several is left out before the dialog, and the notice names it.
TEST_F(LibraryPrintTest, ALockedNoteAmongSeveralIsLeftOutAndNamed) {
    const QString red = MakeNote("red.kvx", 2, kRed);
    const QString locked = MakeNote("Secret diary.kvx", 3, kBlue, false, "pw");
    QPrinter printer(QPrinter::ScreenResolution);
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindNotes, {locked, red}, {}, printer), 2);
    EXPECT_EQ(chooser_->offeredPages, 2);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_TRUE(notices_[0].contains(QStringLiteral("Secret diary"))) << notices_[0].toStdString();
    EXPECT_EQ(Kinds(), "rr");
    // Only locked notes: named, and nothing to print.
    notices_.clear();
    chooser_->asked = 0;
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindNotes, {locked}, {}, printer), 0);
    EXPECT_EQ(chooser_->asked, 0);
    EXPECT_EQ(notices_.size(), 1u);
}

// A note open in an editor is printed there: the frame passes the print on.
TEST_F(LibraryPrintTest, AnOpenNoteIsHandedToItsEditor) {
    const QString red = MakeNote("open.kvx", 2, kRed);
    QStringList activated;
    printer_->SetActivateOpenNote([&](const QString& path) {
        activated.push_back(path);
        return true;
    });
    QPrinter printer(QPrinter::ScreenResolution);
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindOneNote, {red}, red, printer), 0);
    EXPECT_EQ(activated, QStringList{red});
    EXPECT_EQ(frame_.forwarded, 1);
    EXPECT_EQ(chooser_->asked, 0);
}

// Nothing to print: the notice "Failed to open file" and no dialog. A cancelled dialog prints
// nothing. A note removed between the dialog and the print gives blank sheets.
TEST_F(LibraryPrintTest, NoPagesACancelAndANoteRemovedAfterTheDialog) {
    const QString none = MakeNote("none.kvx", 0, kRed);
    QPrinter printer(QPrinter::ScreenResolution);
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindOneNote, {}, none, printer), 0);
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindOneNote, {}, QString(), printer), 0);
    EXPECT_EQ(chooser_->asked, 0);
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_EQ(notices_[0], QStringLiteral("Failed to open file"));

    const QString red = MakeNote("red.kvx", 2, kRed);
    chooser_->answer = false;
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindOneNote, {}, red, printer), 0);
    EXPECT_FALSE(fs::exists(pdf_.toStdString()));

    chooser_->answer = true;
    chooser_->during = [&] { fs::remove(red.toStdString()); };
    EXPECT_EQ(printer_->Print(CLibraryPrinter::kKindOneNote, {}, red, printer), 2);
    EXPECT_EQ(Kinds(), "ww");
}
