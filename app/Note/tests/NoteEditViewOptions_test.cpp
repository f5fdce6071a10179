// The editor's page background and grid options over real notes (the previews, Cancel and OK,
// the composed pictures) and its printing to PDF files, with the dialogs played by the tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/SelectButton.h"
#include "EditorTestRig.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "Note/NoteEditView.h"
#include "Note/NotePrintPreview.h"
#include "Note/NotePrinter.h"
#include "Note/PageBackgroundComposer.h"
#include "Note/PageOptionDialogs.h"
#include "NoteHelper/NoteHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using editor_test::EditorTest;
using editor_test::MessageCapture;

// Each id is one message the editor answers. The two path messages carry the address of a QString
// in wParam, the grid message carries the spacing there, and the preview message has no words of
// its own. The thumbnail id is only listened for here, never sent.
constexpr int kPicturePath = 1257;
constexpr int kPatternPath = 1256;
constexpr int kPreview = 1213;
constexpr int kGridSize = 1255;
constexpr int kThumbnailsLoad = 1329;
// The number in the file name is what matters: 4 selects the grey rows, while 1 has no entry in
// the pattern table and so stands for no pattern.
constexpr const char* kPattern4 = "Template/pattern/kavel_edit_popup_thumbnail_pattern04.png";
constexpr const char* kNoPattern = "Template/pattern/kavel_edit_popup_thumbnail_pattern01.png";

// ---- The rules and pictures alone

TEST(PageBackgroundRules, PatternNumbersAreTheDigitBeforePng) {
    // Only the single digit right before the extension counts, so "pattern07.png" gives 7. The
    // extension is matched without regard to case and must end the name: "a9.PNG" gives 9, but
    // "pattern4.png.bak" gives 0. A name with no digit there, or an empty path, gives 0.
    const struct {
        const char* path;
        int number;
    } cases[] = {
        {"", 0},
        {"x.png", 0},
        {"a9.PNG", 9},
        {"4.png", 4},
        {"/t/Template/pattern/kavel_edit_popup_thumbnail_pattern07.png", 7},
        {"pattern4.jpg", 0},
        {"pattern4.png.bak", 0},
        {".png", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageBackground::PatternNumberOf(QString::fromUtf8(c.path)), c.number) << c.path;
}

TEST(PageBackgroundRules, ThePatternTableAndItsSpacings) {
    using PageBackground::PatternKind;
    // At density 3 the spacings are in pixels of the page, such as 129 = 3 * 43 for pattern 4.
    // Numbers 0, 1 and 10 have no pattern, and a density of zero or less gives none even for a
    // valid number. In those cases the spacing is 0 too, so a caller has to look at the kind
    // before stepping by it.
    const struct {
        int number;
        int density;
        PatternKind kind;
        int spacing;
    } cases[] = {
        {4, 3, PatternKind::Horizontal, 129}, {2, 3, PatternKind::Horizontal, 69},
        {5, 3, PatternKind::Horizontal, 159}, {6, 3, PatternKind::Grid, 30},
        {8, 3, PatternKind::Grid, 90},        {9, 3, PatternKind::Diagonal, 120},
        {1, 3, PatternKind::None, 0},         {0, 3, PatternKind::None, 0},
        {10, 3, PatternKind::None, 0},        {4, 0, PatternKind::None, 0},
        {4, -1, PatternKind::None, 0},
    };
    for (const auto& c : cases) {
        const PageBackground::Pattern p = PageBackground::PatternOf(c.number, c.density);
        EXPECT_EQ(p.kind, c.kind) << c.number << " " << c.density;
        EXPECT_EQ(p.spacing, c.spacing) << c.number << " " << c.density;
    }
}

TEST(PageBackgroundRules, TexturesPatternsAndModes) {
    // Both an empty path and the path of pattern 1 mean that nothing is drawn over the picture.
    EXPECT_TRUE(PageBackground::IsNoPattern(""));
    EXPECT_TRUE(PageBackground::IsNoPattern(QString("/s/") + kNoPattern));
    EXPECT_FALSE(PageBackground::IsNoPattern(QString("/s/") + kPattern4));
    // A texture is recognised by its path, not by its pixels: a PNG named like background03.png
    // directly under Template/background. The thumbnail subfolder, another extension or an
    // ordinary photo all fail the test.
    EXPECT_TRUE(PageBackground::IsRepeatingTexture("/s/Template/background/background03.png"));
    EXPECT_FALSE(PageBackground::IsRepeatingTexture(
        "/s/Template/background/thumbnail/thumbnail_08/background_8.png"));
    EXPECT_FALSE(PageBackground::IsRepeatingTexture("/s/Template/background/background03.jpg"));
    EXPECT_FALSE(PageBackground::IsRepeatingTexture("/s/photo.png"));
    // Mode 3 is given only to a texture without a pattern. Once a pattern is drawn the composed
    // picture already covers the page, so it gets the same mode 2 as a photo.
    EXPECT_EQ(PageBackground::ModeFor(true, false), 3u);
    EXPECT_EQ(PageBackground::ModeFor(true, true), 2u);
    EXPECT_EQ(PageBackground::ModeFor(false, false), 2u);
}

// The match is exact on all three colour channels, so a blended edge of a line does not count as
// grey. Alpha is ignored.
bool IsLineGrey(QRgb pixel) {
    return qRed(pixel) == 0xBE && qGreen(pixel) == 0xBE && qBlue(pixel) == 0xBE;
}

// Gives each test its own temporary folder for source pictures and a separate cache folder for
// results. The fixture does not create the cache folder, so the code under test has to cope with
// its absence.
class PageBackgroundPictures : public ::testing::Test {
protected:
    QString Folder() const { return QString::fromStdString(m_dir.path() + "/cache"); }
    QString Picture(const char* name, QSize size, QColor colour) {
        const QString path = QString::fromStdString(m_dir.path() + "/" + name);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    kavel_test::TempDir m_dir;
};

TEST_F(PageBackgroundPictures, Pattern4DrawsGreyRowsEvery129PixelsFromTheTop) {
    const QString picture = Picture("white.png", QSize(1080, 1920), Qt::white);
    // The "/s/" pattern path names no file that the test creates; the digit in it is enough to
    // choose the rows. The density of 3 then makes the spacing 129.
    const QString result =
        PageBackground::Compose(picture, QString("/s/") + kPattern4, false, QSize(1080, 1920),
                                QSize(1080, 1920), 3, Folder());
    ASSERT_EQ(result, Folder() + "/result.png");
    const QImage image(result);
    ASSERT_EQ(image.size(), QSize(1080, 1920));
    for (int y = 0; y < 1920; ++y) {
        const bool line = IsLineGrey(image.pixel(540, y));
        // A line may touch the row before and the row after its centre, so remainders 128, 0 and 1
        // are left unchecked here. Any other grey row is an error. The next loop then demands grey
        // at the centres themselves: 0, 129, 258 and so on up to 1806.
        const bool expected = (y % 129) == 0 || (y % 129) == 1 || (y % 129) == 128;
        if (!expected) {
            EXPECT_FALSE(line) << y;
        }
    }
    for (int y = 0; y < 1920; y += 129) EXPECT_TRUE(IsLineGrey(image.pixel(540, y))) << y;
    // Row 64 lies about halfway between the lines at 0 and 129, so it must keep the colour of the
    // picture.
    EXPECT_FALSE(IsLineGrey(image.pixel(540, 64)));
    // No vertical lines.
    EXPECT_FALSE(IsLineGrey(image.pixel(0, 64)));
}

TEST_F(PageBackgroundPictures, ATextureRepeatsOverTheCanvas) {
    // One blue pixel in the corner of a red tile marks where each repetition begins.
    QImage tile(QSize(10, 10), QImage::Format_ARGB32);
    tile.fill(Qt::red);
    tile.setPixel(0, 0, qRgb(0, 0, 255));
    const QString path = QString::fromStdString(m_dir.path() + "/tile.png");
    ASSERT_TRUE(tile.save(path, "PNG"));
    const QString sized = PageBackground::MakePageSized(path, true, QSize(100, 50), Folder());
    ASSERT_EQ(sized, Folder() + "/resizeBG.png");
    const QImage image(sized);
    EXPECT_EQ(image.size(), QSize(100, 50));
    // With a tile of 10 pixels, (90, 40) falls on the tile's (0, 0), which is blue, and (91, 41)
    // falls on (1, 1), which is red. A stretched tile or one started at another origin would not
    // give this pair.
    EXPECT_EQ(image.pixel(90, 40), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(91, 41), qRgb(255, 0, 0));
    // Not a texture: the picture as it is.
    EXPECT_EQ(QImage(PageBackground::MakePageSized(path, false, QSize(100, 50), Folder())).size(),
              QSize(10, 10));
}

TEST_F(PageBackgroundPictures, BadPicturesGiveNoResult) {
    const std::string dir = m_dir.path();
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, which leaves zero bytes on disk.
    QFile(QString::fromStdString(dir + "/empty.png")).open(QIODevice::WriteOnly);
    QFile junk(QString::fromStdString(dir + "/junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();
    // A PNG header claiming 20,000 pixels a side, with no pixels behind it.
    QFile huge(QString::fromStdString(dir + "/huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    const unsigned char header[] = {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,
                                    13,   'I',  'H', 'D', 'R',  0,    0,    0x4E, 0x20, 0,    0,
                                    0x4E, 0x20, 8,   6,   0,    0,    0,    0x5B, 0x2E, 0x1E, 0x9E};
    huge.write(reinterpret_cast<const char*>(header), sizeof header);
    huge.close();
    // The last name is never written, so it covers a path without a file. Sizing and composing are
    // both tried on each name, because either can be the first to read the picture, and both
    // report failure by an empty path.
    for (const char* name : {"empty.png", "junk.png", "huge.png", "missing.png"}) {
        const QString path = QString::fromStdString(dir + "/" + name);
        EXPECT_EQ(PageBackground::MakePageSized(path, false, QSize(1080, 1920), Folder()), "")
            << name;
        EXPECT_EQ(PageBackground::Compose(path, QString("/s/") + kPattern4, true, QSize(1080, 1920),
                                          QSize(1080, 1920), 3, Folder()),
                  "")
            << name;
    }
    EXPECT_EQ(PageBackground::MakePageSized("", false, QSize(1080, 1920), Folder()), "");
}

// ---- The editor

// The background dialog played by the test: each step runs while it is up; then the answer.
class ScriptedBackgroundDialog : public IPageBackgroundDialog {
public:
    // Runs inside Run, while the editor is still waiting for the answer, so that previews reach
    // the page just as they would from an open dialog. It may be empty; then the dialog only
    // answers.
    std::function<void(CNoteEditView&)> script;
    // As the tests use it, the first value is OK and the second is "apply to all pages". The
    // default answer is a cancel.
    PageBackgroundAnswer answer;
    QString shownPicture, shownPattern;
    int runs = 0;
    PageBackgroundAnswer Run(CNoteEditView& view, const QString& picture, const QString& pattern,
                             const QString&) override {
        // What the editor offered is stored before the script runs, so the recorded names are the
        // ones the dialog was opened with, whatever the script chooses afterwards.
        ++runs;
        shownPicture = picture;
        shownPattern = pattern;
        if (script) script(view);
        return answer;
    }
};

// Plays the grid dialog: it notes the spacing it was opened with, sends each scripted spacing as a
// live change, then answers OK or cancel. The value -1 in shown means that it never ran.
class ScriptedGridDialog : public IPageGridDialog {
public:
    std::vector<int> spacings;
    bool ok = false;
    int shown = -1;
    bool Run(CNoteEditView& view, int spacing) override {
        shown = spacing;
        for (int s : spacings) SendKavelMessage(&view, kGridSize, s, 0);
        return ok;
    }
};

// A choice of the dialog: the picture, the pattern, then the preview.
void Choose(CNoteEditView& view, const QString& picture, const QString& pattern) {
    // The messages carry the addresses of the caller's strings, which are valid only during this
    // call. The picture and pattern are sent first because the preview message has no data and
    // works from what the editor was told before.
    SendKavelMessage(&view, kPicturePath, reinterpret_cast<intptr_t>(&picture), 0);
    SendKavelMessage(&view, kPatternPath, reinterpret_cast<intptr_t>(&pattern), 0);
    SendKavelMessage(&view, kPreview, 0, 0);
}

// Editors whose print captures are recorded.
class PrintRecordingView : public editor_test::TestEditView {
public:
    using TestEditView::TestEditView;
    std::vector<int> captured;
    // The index is recorded before the page is captured, so requests for pages that do not exist
    // are listed too. Direct calls by a test are recorded in the same way as those made by
    // printing.
    QImage CapturePageForPrint(int pageIndex, float scale) override {
        captured.push_back(pageIndex);
        return TestEditView::CapturePageForPrint(pageIndex, scale);
    }
};

// Makes recording editors for the template and remembers the newest one. The QPointer turns null
// when that editor is destroyed, so a test cannot reach a dead view through it.
class PrintRecordingViews : public CChildFrameViews {
public:
    QWidget* CreateEditorView(CChildFrame&, CApplicationDoc& document) override {
        auto* view = new PrintRecordingView(document);
        last = view;
        return view;
    }
    // A plain row: the thumbnails' loader thread runs only in the threads program.
    QWidget* CreateThumbnailView(CChildFrame&, CApplicationDoc&) override { return new QWidget; }
    QPointer<PrintRecordingView> last;
};

// The print dialog played by the test: records what it offers and prints to a PDF file.
class PdfPrintDialog : public INotePrintDialog {
public:
    explicit PdfPrintDialog(QString file) : m_file(std::move(file)) {}
    // The starting values differ from what the page list test expects (2 and false), so a dialog
    // that was never run cannot pass for one that was.
    int offeredMax = -1;
    bool offeredEntry = true;
    bool accept = true;
    bool Run(QWidget*, QPrinter& printer, int maxPage, bool pageEntry) override {
        offeredMax = maxPage;
        offeredEntry = pageEntry;
        // The printer is set up even when the answer will be a cancel, so nothing can reach a real
        // printer. At 72 dots per inch one device pixel is one PDF point, which keeps the pages
        // small.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_file);
        printer.setResolution(72);
        return accept;
    }

private:
    QString m_file;
};

// The page count pdfinfo reads from the file; -1 when it cannot.
int PdfPages(const QString& file) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    // The wait fails when pdfinfo cannot be started or takes longer than 30 seconds. The result is
    // then -1, which matches no expected count, so a machine without the tool fails these tests
    // instead of passing them unnoticed.
    if (!info.waitForFinished(30000) || info.exitCode() != 0) return -1;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Opens notes in editors that record their print captures, and adds helpers for making pictures,
// capturing pages and reading the values stored on them.
class OptionsTest : public EditorTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it provides the frame, the open notes and the folder
        // used below. The template is then replaced by one that creates its editors through
        // printViews_.
        EditorTest::SetUp();
        printViews_ = std::make_shared<PrintRecordingViews>();
        template_ = std::make_unique<CKavelMultiDocTemplate>(frame_.get(), openNotes_, printViews_);
        template_->SetProfileFile(QString::fromStdString(m_dir.path() + "/profile.conf"));
        views_->last = nullptr;
    }
    // Returns the editor from printViews_, since the replaced template no longer makes its views
    // through the base factory. The result is null when no editor was created, so each test checks
    // it before use.
    PrintRecordingView* OpenNote(const std::string& name, int pages) {
        Open(name, pages);
        // The tests capture at page positions: 100 %.
        if (printViews_->last)
            SendKavelMessage(printViews_->last.data(), 1231, 0, ID_NOTE_ZOOM_NORMAL);
        return printViews_->last.data();
    }
    // The relative name may contain folders, which are created as needed. This matters for
    // textures, because a picture is treated as one only when it lies under Template/background
    // with a matching name.
    QString Picture(const std::string& relative, QColor colour, QSize size = QSize(1080, 1920)) {
        const fs::path path = fs::path(m_dir.path()) / "pictures" / relative;
        fs::create_directories(path.parent_path());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return QString::fromStdString(path.string());
    }
    // Captures the page being shown at a quarter of its size. Two captures can be compared pixel
    // by pixel as long as the zoom and the page stay the same between them.
    static QImage Capture(CNoteEditView* view) {
        return view->CapturePageForPrint(view->GetNoteHelper()->getCurrentPageIndex(), 0.25f);
    }
    // A key that was never stored reads as an empty string, which the tests use to show that a
    // page was left alone.
    static std::string Extra(Orvi::PageDoc* page, const char* key) {
        ControlCore::CPageDocHelper helper(page);
        return helper.GetExtraDataString(key);
    }
    void Stroke(CNoteEditView* view) {
        PenStroke(view->GetNoteHelper()->getView(), QPointF(60, 80), QPointF(300, 200));
        // Delivers the events queued by the stroke before returning, so that the next capture or
        // object count already includes it.
        QCoreApplication::sendPostedEvents();
    }

    std::shared_ptr<PrintRecordingViews> printViews_;
};

TEST_F(OptionsTest, ThreePreviewsThenCancelLeaveThePageAsItWas) {
    PrintRecordingView* view = OpenNote("bg.kvx", 1);
    ASSERT_NE(view, nullptr);
    // The stroke gives the page content and an undo step of its own. A cancel that takes back too
    // much would remove it.
    Stroke(view);
    const QImage before = Capture(view);
    ASSERT_FALSE(before.isNull());
    ScriptedBackgroundDialog dialog;
    const QString red = Picture("red.png", Qt::red);
    const QString green = Picture("green.png", Qt::green);
    const QString texture = Picture("Template/background/background02.png", Qt::blue, {40, 40});
    QImage firstPreview;
    // Three previews of different kinds follow one another: a plain picture, a picture with rows
    // and a repeating texture. The capture after the first proves that previews really reach the
    // page, without which the comparison after the cancel would show nothing.
    dialog.script = [&](CNoteEditView& v) {
        Choose(v, red, "");
        firstPreview = Capture(&v);
        Choose(v, green, QString("/s/") + kPattern4);
        Choose(v, texture, "");
    };
    view->SetPageOptionDialogs(&dialog, nullptr);
    view->OnPageOptionBackground();
    ASSERT_EQ(dialog.runs, 1);
    EXPECT_NE(firstPreview, before);
    // The default answer is a cancel, so all three previews must be gone. The object count of 1
    // adds that the stroke survived, and the empty key that no name was stored.
    EXPECT_EQ(Capture(view), before);
    Orvi::PageDoc* page = view->GetNoteHelper()->getCurrentPageDoc();
    EXPECT_EQ(page->GetObjectCount(true), 1);
    EXPECT_EQ(Extra(page, "BackgroundPathKey"), "");
}

TEST_F(OptionsTest, AFailedPreviewThenCancelKeepsTheLastStroke) {
    PrintRecordingView* view = OpenNote("fail.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    // A placed picture first, so that the failed preview's mode is the page's already and the
    // preview records nothing at all.
    ScriptedBackgroundDialog dialog;
    const QString photo = Picture("photo.png", Qt::yellow);
    dialog.script = [&](CNoteEditView& v) { Choose(v, photo, ""); };
    dialog.answer = {true, false};
    view->SetPageOptionDialogs(&dialog, nullptr);
    view->OnPageOptionBackground();
    // Drawn after the accepted picture, so the stroke is the newest undo step when the second
    // dialog opens.
    Stroke(view);
    ASSERT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 1);
    const QString missing = QString::fromStdString(m_dir.path() + "/none.png");
    dialog.script = [&](CNoteEditView& v) { Choose(v, missing, ""); };
    dialog.answer = {};
    view->SetPageOptionDialogs(&dialog, nullptr);
    view->OnPageOptionBackground();
    // A cancel that always took back one step would remove the stroke here, since the failed
    // preview added no step of its own. The count and the remaining undo step show that only what
    // the previews recorded is taken back.
    EXPECT_EQ(note->getCurrentPageDoc()->GetObjectCount(true), 1);
    EXPECT_TRUE(note->isUndoable());
}

TEST_F(OptionsTest, OkKeepsThePreviewAndStoresTheNamesOnThePage) {
    PrintRecordingView* view = OpenNote("ok.kvx", 2);
    ASSERT_NE(view, nullptr);
    const QImage before = Capture(view);
    ScriptedBackgroundDialog dialog;
    const QString red = Picture("red.png", Qt::red);
    const QString pattern = QString::fromStdString(m_dir.path()) + "/" + kPattern4;
    dialog.script = [&](CNoteEditView& v) { Choose(v, red, pattern); };
    dialog.answer = {true, false};
    view->SetPageOptionDialogs(&dialog, nullptr);
    view->OnPageOptionBackground();
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    const QImage after = Capture(view);
    EXPECT_NE(after, before);
    // The preview's composition: red with the grey lines.
    EXPECT_EQ(qRed(after.pixel(after.width() / 2, after.height() / 2 + 7)), 255);
    // Only the file names are stored, without their folders, and only on the page being shown.
    // Page 1 keeps an empty key because the answer did not ask for all pages.
    EXPECT_EQ(Extra(note->getPageDoc(0), "BackgroundPathKey"), "red.png");
    EXPECT_EQ(Extra(note->getPageDoc(0), "BackgroundPatternPathKey"),
              "kavel_edit_popup_thumbnail_pattern04.png");
    EXPECT_EQ(Extra(note->getPageDoc(1), "BackgroundPathKey"), "");
    // The next opening shows the stored names.
    dialog.script = nullptr;
    // With no script and a cancel, this second run changes nothing and serves only to read what
    // the editor offers to the dialog.
    dialog.answer = {};
    view->OnPageOptionBackground();
    EXPECT_EQ(dialog.shownPicture, "red.png");
    EXPECT_EQ(dialog.shownPattern, "kavel_edit_popup_thumbnail_pattern04.png");
}

TEST_F(OptionsTest, NoPatternUsesThePictureWithTheTextureMode) {
    PrintRecordingView* view = OpenNote("mode.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    const QString texture = Picture("Template/background/background05.png", Qt::blue, {40, 40});
    const QString photo = Picture("photo.png", Qt::yellow);
    // The place where a composed picture would be written. Without a pattern there is nothing to
    // compose, so the file must not appear.
    const fs::path result = fs::path(getThumbnailCacheFolder()) / "result.png";
    // The expected values go through getBackgroundImageMode because the page stores its own mode
    // number, not the 3 or 2 that the editor works with.
    const struct {
        QString picture;
        QString pattern;
        int documentMode;
    } cases[] = {
        {texture, "", ControlCore::NoteHelper::getBackgroundImageMode(3)},
        {texture, QString("/s/") + kNoPattern, ControlCore::NoteHelper::getBackgroundImageMode(3)},
        {photo, "", ControlCore::NoteHelper::getBackgroundImageMode(2)},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        // Clears what an earlier composition may have left, so that the check below speaks for
        // this case alone. The error_code form does not throw when the file is absent.
        fs::remove(result, ec);
        ScriptedBackgroundDialog dialog;
        dialog.script = [&](CNoteEditView& v) { Choose(v, c.picture, c.pattern); };
        dialog.answer = {true, false};
        view->SetPageOptionDialogs(&dialog, nullptr);
        view->OnPageOptionBackground();
        ControlCore::CPageDocHelper page(note->getCurrentPageDoc());
        EXPECT_EQ(page.GetBackgroundImageMode(), c.documentMode) << c.picture.toStdString();
        EXPECT_FALSE(fs::exists(result)) << c.picture.toStdString();
    }
}

TEST_F(OptionsTest, ApplyToAllPagesChangesEveryPageAndReloadsTheThumbnails) {
    PrintRecordingView* view = OpenNote("all.kvx", 3);
    ASSERT_NE(view, nullptr);
    // Starts listening before the dialog runs, as a message sent earlier would be missed.
    MessageCapture reload(child_.data(), kThumbnailsLoad);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    std::vector<QImage> before;
    for (int i = 0; i < 3; ++i) before.push_back(view->CapturePageForPrint(i, 0.25f));
    ScriptedBackgroundDialog dialog;
    const QString red = Picture("red.png", Qt::red);
    const QString pattern = QString("/s/") + kPattern4;
    dialog.script = [&](CNoteEditView& v) { Choose(v, red, pattern); };
    dialog.answer = {true, true};
    view->SetPageOptionDialogs(&dialog, nullptr);
    view->OnPageOptionBackground();
    std::vector<QImage> after;
    for (int i = 0; i < 3; ++i) {
        after.push_back(view->CapturePageForPrint(i, 0.25f));
        EXPECT_NE(after[i], before[i]) << i;
        EXPECT_EQ(Extra(note->getPageDoc(i), "BackgroundPathKey"), "red.png") << i;
    }
    // One reload serves the whole change; three pages do not send three. The thumbnail count stays
    // at 0 afterwards because the plain widget that stands in for the thumbnail row loads nothing.
    EXPECT_EQ(reload.seen.size(), 1u);
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 0);
    // A later composition rewrites result.png; the pages keep their own copy.
    const QString green = Picture("green.png", Qt::green);
    ASSERT_FALSE(view->ComposeBackgroundWithPattern(green, pattern).isEmpty());
    EXPECT_EQ(view->CapturePageForPrint(0, 0.25f), after[0]);
}

TEST_F(OptionsTest, GridCancelRestoresTheSpacingAndOkKeepsTheLast) {
    PrintRecordingView* view = OpenNote("grid.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::GuideLineHelper* grid = view->GetNoteHelper()->getGuideLineHelper();
    ASSERT_NE(grid, nullptr);
    // A known start that differs from both live spacings, so a restored value cannot be confused
    // with 50 or 80.
    grid->setCoordinateSize(40.0f);
    ScriptedGridDialog dialog;
    dialog.spacings = {50, 80};
    view->SetPageOptionDialogs(nullptr, &dialog);
    view->OnPageOptionGrid();
    EXPECT_EQ(dialog.shown, 40);
    // The live changes went 40, 50, 80 before the cancel. Going back to 40 shows that the spacing
    // from before the dialog was kept, not just the previous step.
    EXPECT_EQ(grid->getCoordinateSize(), 40.0f);
    dialog.ok = true;
    view->OnPageOptionGrid();
    EXPECT_EQ(grid->getCoordinateSize(), 80.0f);
    // Between the live changes the canvas has each spacing.
    SendKavelMessage(view, kGridSize, 25, 0);
    // The spacing message works without a dialog too, and takes effect by the time the send
    // returns.
    EXPECT_EQ(grid->getCoordinateSize(), 25.0f);
}

// ---- Printing

TEST_F(OptionsTest, APrintPageListOffersItsPagesWithoutEntryAndPrintsThem) {
    PrintRecordingView* view = OpenNote("print.kvx", 8);
    ASSERT_NE(view, nullptr);
    // The entries are page indexes counted from 0, held as text. In a note of 8 pages, "2" and "6"
    // are therefore the third and seventh pages.
    Document()->SetPrintPageList({"2", "6"});
    const QString pdf = QString::fromStdString(m_dir.path() + "/list.pdf");
    PdfPrintDialog dialog(pdf);
    view->SetPrintDialog(&dialog);
    SendKavelMessage(view, 1231, 0, ID_NOTE_PRINT);
    // The dialog offers the length of the list, not the 8 pages of the note. Page entry is off
    // because the pages have been chosen already.
    EXPECT_EQ(dialog.offeredMax, 2);
    EXPECT_FALSE(dialog.offeredEntry);
    EXPECT_EQ(view->captured, (std::vector<int>{2, 6}));
    EXPECT_EQ(PdfPages(pdf), 2);
}

TEST_F(OptionsTest, WithoutAListEveryPageIsOfferedWithEntry) {
    PrintRecordingView* view = OpenNote("five.kvx", 5);
    ASSERT_NE(view, nullptr);
    const QString pdf = QString::fromStdString(m_dir.path() + "/five.pdf");
    PdfPrintDialog dialog(pdf);
    view->SetPrintDialog(&dialog);
    view->OnFilePrint();
    EXPECT_EQ(dialog.offeredMax, 5);
    EXPECT_TRUE(dialog.offeredEntry);
    // The dialog counts pages from 1 to 5, while the captures use indexes from 0 to 4.
    EXPECT_EQ(view->captured, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(PdfPages(pdf), 5);
    // A cancelled dialog prints nothing.
    view->captured.clear();
    // The PDF of the first run is still on disk, so the file cannot show that nothing was printed.
    // The cleared list of captures can.
    dialog.accept = false;
    view->OnFilePrint();
    EXPECT_TRUE(view->captured.empty());
}

TEST_F(OptionsTest, ThePrintPreviewPrintsTheChosenPagesAndForgetsThemOnClosing) {
    PrintRecordingView* view = OpenNote("preview.kvx", 12);
    ASSERT_NE(view, nullptr);
    // The loader's work: a thumbnail for every page.
    Document()->ClearPageThumbnails();
    for (int i = 0; i < 12; ++i) {
        QImage thumbnail(60, 40, QImage::Format_ARGB32);
        thumbnail.fill(Qt::gray);
        Document()->SetPageThumbnailImage(thumbnail, i, 1);
    }
    const QString pdf = QString::fromStdString(m_dir.path() + "/preview.pdf");
    PdfPrintDialog printDialog(pdf);
    view->SetPrintDialog(&printDialog);
    bool ran = false;
    // The print preview command does not return until the dialog closes, so the steps are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, view, [&] {
        auto* preview = qobject_cast<CNotePrintPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        // Whatever happens below, the dialog closes.
        struct Closer {
            // A failed ASSERT leaves only this lambda. The destructor still rejects the dialog on
            // that path; otherwise the modal loop would go on and the test would hang.
            CNotePrintPreview* dialog;
            ~Closer() { dialog->reject(); }
        } closer{preview};
        EXPECT_EQ(preview->PageCount(), 12);
        EXPECT_EQ(preview->CurrentPage(), 1);
        EXPECT_FALSE(preview->PrevButton()->isEnabled());
        preview->OnNextPage();
        EXPECT_EQ(preview->CurrentPage(), 2);
        // The text is limited to the last page as soon as it is set, so 999 already reads 12
        // before GoToTypedPage moves there.
        preview->PageEdit()->setText(QStringLiteral("999"));
        EXPECT_EQ(preview->PageEdit()->text(), "12");
        preview->GoToTypedPage();
        EXPECT_EQ(preview->CurrentPage(), 12);
        preview->OnThumbnailMode();
        ASSERT_EQ(preview->ThumbnailList()->GetItemCount(), 12);
        // List items count from 0, so items 2 and 6 become the print indexes 2 and 6. The dialog
        // is then offered two pages instead of twelve.
        preview->ThumbnailList()->SetSelected(2, true);
        preview->ThumbnailList()->SetSelected(6, true);
        preview->OnClickedPrint();
        EXPECT_EQ(printDialog.offeredMax, 2);
        EXPECT_EQ(view->captured, (std::vector<int>{2, 6}));
        EXPECT_EQ(PdfPages(pdf), 2);
        // The chosen pages stay on the document while the preview is open. They are cleared when
        // it closes, which the last line of the test checks; a later print would otherwise be
        // limited to them.
        EXPECT_EQ(Document()->GetPrintPageCount(), 2);
        ran = true;
    });
    SendKavelMessage(view, 1231, 0, ID_NOTE_PRINT_PREVIEW);
    // Catches a lambda that never ran or stopped early at an ASSERT, since the flag is set only at
    // its end.
    EXPECT_TRUE(ran);
    EXPECT_EQ(Document()->GetPrintPageCount(), 0);
}

TEST_F(OptionsTest, BadPrintPageListsGiveBlankSheets) {
    PrintRecordingView* view = OpenNote("bad.kvx", 2);
    ASSERT_NE(view, nullptr);
    Document()->SetPrintPageList({"", "x", "-1", "999"});
    const QString pdf = QString::fromStdString(m_dir.path() + "/bad.pdf");
    PdfPrintDialog dialog(pdf);
    view->SetPrintDialog(&dialog);
    view->OnFilePrint();
    EXPECT_EQ(dialog.offeredMax, 4);
    // Text that is no number becomes index 0, while -1 and 999 are passed on as they are. The two
    // direct captures below come after this check because they would be added to the same list.
    EXPECT_EQ(view->captured, (std::vector<int>{0, 0, -1, 999}));
    EXPECT_TRUE(view->CapturePageForPrint(-1, 0.5f).isNull());
    EXPECT_TRUE(view->CapturePageForPrint(999, 0.5f).isNull());
    // Each entry takes one sheet even when its capture is a null image, so four entries give four
    // pages.
    EXPECT_EQ(PdfPages(pdf), 4);
}

TEST(NotePrinterDialog, OffersOneRangeAndPageEntryOnlyWhenAsked) {
    QPrinter printer;
    for (const bool entry : {true, false}) {
        QPrintDialog dialog(&printer);
        // The range always starts at 1, here 1 to 7. Only the page range option depends on the
        // flag; printing to a file stays on and printing a selection stays off in both rounds.
        NotePrinter::ConfigureDialog(dialog, 7, entry);
        EXPECT_EQ(dialog.minPage(), 1);
        EXPECT_EQ(dialog.maxPage(), 7);
        EXPECT_EQ(dialog.testOption(QAbstractPrintDialog::PrintPageRange), entry);
        EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
    }
    QPrintDialog none(&printer);
    NotePrinter::ConfigureDialog(none, 0, true);
    // Zero pages still give the range 1 to 1, so the maximum never falls below the minimum.
    EXPECT_EQ(none.maxPage(), 1);
}

}  // namespace
