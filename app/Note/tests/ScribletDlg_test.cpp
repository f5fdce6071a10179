// The Scriblet quick-memo window over real memos: opening, drawing with tablet events, saving,
// themes, the conversion into a library note, closing with and without changes, the keys, the
// caption drag, and its tool bar's palette and clear-all popup.

#include "Note/ScribletDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "AppPaths/AppPaths.h"
#include "Common/ColorButton.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "EditorTestRig.h"
#include "Note/NotePrinter.h"
#include "Note/ScribletToolBar.h"
#include "Note/ScribletView.h"
#include "Note/ToastPopup.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "OpenNotes/OpenNotes.h"
#include "kavel_test/Files.h"
#include "orvi/NoteDoc.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;

// Runs the Scriblet memo window over memo files made on disk, and checks the window, the open note
// and the files it leaves behind. WriteMemo makes a memo, Show opens it in a window owned by the
// fixture, and Draw, Key and Click feed it input; the window is destroyed before a test reads the
// registry of open notes. This host stands between the window and the program: it hands out
// background paths and records which notes were given a cover. Questions are modal, so their
// answer must be queued before the key or call that raises them.
class FakeHost : public IScribletHost {
public:
    // Indexes 0 to 7 get a path, for example 3 gives "/none/bg_3.jpg", and others get an empty
    // string. The tests create no such pictures.
    QString GetScribletBackgroundPath(int index) const override {
        return index >= 0 && index < 8 ? QStringLiteral("/none/bg_%1.jpg").arg(index) : QString();
    }
    void ApplyNextDefaultCover(const QString& notePath) override { covered << notePath; }
    QStringList covered;
};

// Records the open requests the main frame gets.
class OpenRequests : public QObject {
public:
    // An event filter sees the events before the frame does. Qt drops the filter when this object
    // is destroyed, so a local variable in a test is enough.
    explicit OpenRequests(QObject* frame) { frame->installEventFilter(this); }
    std::vector<COpenNoteRequest> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The type has to be checked before the cast below, as the frame also receives ordinary Qt
        // events.
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        if (m.message == UM_OPEN_NOTE_REQUEST) {
            seen.push_back(m.payload.value<COpenNoteRequest>());
            // Returning true swallows the request, so the frame does not act on it; other messages
            // pass on to it.
            return true;
        }
        return false;
    }
};

// Answers the next Yes/No/Cancel box with the button the picker names, once it shows.
void AnswerNextBox(std::function<QPushButton*(CYesNoCancelDialog*)> pick) {
    // The timer fires once an event loop runs, which is the box's own modal loop. The search goes
    // over the top level widgets because the test has no pointer to a box the window creates
    // itself.
    QTimer::singleShot(0, [pick] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CYesNoCancelDialog*>(w);
            if (box != nullptr && box->isVisible()) {
                pick(box)->click();
                // One box is answered per call, so a test that expects two questions queues an
                // answer before each.
                return;
            }
        }
    });
}

class ScribletTest : public editor_test::EditorTest {
protected:
    void TearDown() override {
        // The window goes first, while the base fixture is still set up.
        dialog_.reset();
        EditorTest::TearDown();
    }
    // Writes a memo of the Scriblet folder with the theme value (none when below -1).
    std::string WriteMemo(const std::string& name, int theme = -2) {
        const std::string folder = getScribletFolder();
        fs::create_directories(folder);
        const std::string path = WriteNote(name, 1);
        const std::string target = folder + "/" + name;
        // WriteNote makes a plain note elsewhere; moving it puts the memo in the Scriblet folder
        // under the same name.
        fs::rename(path, target);
        Orvi::NoteDoc note;
        // The note is opened writable again to give it the Scriblet app name and the theme, then
        // saved and closed so the window later finds a finished file.
        EXPECT_TRUE(note.Construct(Str(cache()).get(), Str(target).get(), nullptr, 1080,
                                   Orvi::NoteDoc::MODE_WRITABLE, false));
        EXPECT_TRUE(note.SetAppName(Str(kScribletAppName).get()));
        // A theme of -1 is written like other values, so that a stored -1 can be tested. The
        // default of -2 leaves the key out altogether.
        if (theme >= -1) {
            EXPECT_TRUE(note.SetExtraDataInt(Str(CScribletView::kThemeKey).get(), theme));
        }
        EXPECT_TRUE(note.Save(Str(target).get()));
        EXPECT_TRUE(note.Close(true));
        return target;
    }
    // The returned pointer belongs to dialog_ and dangles after a reset or another Show. Tests
    // that open a second memo reset the first window beforehand.
    CScribletDlg* Show(const std::string& path, bool newMemo = false) {
        dialog_ = std::make_unique<CScribletDlg>(&host_);
        const fs::path p(path);
        ControlCore::NoteOpenInfo info;
        // parent_path drops the trailing slash, so it is added back: "/a/b/memo.kvx" becomes
        // folder "/a/b/" and file name "memo.kvx".
        info.folder = QString::fromStdString(p.parent_path().string()) + "/";
        info.fileName = QString::fromStdString(p.filename().string());
        info.newlyCreated = newMemo;
        dialog_->SetNote(QString::fromStdString(path), info);
        dialog_->show();
        // Lets the show and any queued work finish, so that Note() can be asked as soon as Show
        // returns.
        QCoreApplication::processEvents();
        return dialog_.get();
    }
    // Gives null without a window or a view, and passes on what the view has. Tests assert it
    // before use, and the missing memo test relies on the null.
    ControlCore::NoteHelper* Note() const {
        return dialog_ && dialog_->View() ? dialog_->View()->GetNoteHelper() : nullptr;
    }
    void Draw() {
        PenStroke(Note()->getView(), QPointF(40, 60), QPointF(150, 220));
        // Work posted by the stroke is delivered here, so the object count and the changed flag
        // can be read right after Draw.
        QCoreApplication::sendPostedEvents();
    }
    // Sends the press straight to the target, which therefore needs neither focus nor an active
    // window. No release follows.
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &press);
    }
    static void Click(QWidget* target, Qt::MouseButton button, QPoint at = QPoint(5, 5)) {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        // The button is already up at a release, so the set of held buttons is empty while the
        // event still names the button that changed.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    FakeHost host_;
    // Declared after host_ so that it is destroyed before it: the window holds a pointer to the
    // host.
    std::unique_ptr<CScribletDlg> dialog_;
};

TEST_F(ScribletTest, AMemoOpensDrawsAndSavesWithCtrlS) {
    const std::string path = WriteMemo("memo.kvx");
    CScribletDlg* dialog = Show(path);
    ASSERT_NE(Note(), nullptr);
    EXPECT_EQ(dialog->size(), QSize(302, 579));
    EXPECT_EQ(dialog->GetNotePath(), QString::fromStdString(path));
    EXPECT_EQ(DialogShownFlag(), 1);
    EXPECT_EQ(Note()->getSettingPenName(), "InkPen");
    EXPECT_FALSE(Note()->isNoteChanged());
    Draw();
    EXPECT_EQ(Note()->getCurrentPageDoc()->GetObjectCount(true), 1);
    EXPECT_TRUE(Note()->isNoteChanged());
    Key(dialog, Qt::Key_S, Qt::ControlModifier);
    // The flag is false again after the save, having been true just above, so it is the key that
    // cleared it.
    EXPECT_FALSE(Note()->isNoteChanged());
    ASSERT_NE(dialog->View()->GetToast(), nullptr);
    EXPECT_EQ(dialog->View()->GetToast()->GetText(), "Saved");
    // The arrows do nothing: the page and the window stay.
    for (int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) Key(dialog, key);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Note()->getCurrentPageDoc()->GetObjectCount(true), 1);
    // Destroying the window must also release the note, which the count of open notes then shows.
    dialog_.reset();
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
}

TEST_F(ScribletTest, ThemesOutsideTheTableOpenAsZero) {
    // Of these values 3 is the one that is kept; 9, -1, 7 and the largest int open as theme 0. The
    // value 7 guards the end of the range and -1 its start.
    for (const int stored : {9, -1, 7, INT32_MAX, 3}) {
        const std::string path = WriteMemo("theme.kvx", stored);
        CScribletDlg* dialog = Show(path);
        ASSERT_NE(Note(), nullptr);
        const int expected = stored == 3 ? 3 : 0;
        EXPECT_EQ(dialog->View()->GetTheme(), expected) << stored;
        EXPECT_EQ(dialog->ToolBar()->GetBarColor(),
                  CScribletColorPaletteDlg::kThemeColors[expected])
            << stored;
        // The window goes before the file it has open, and the same file name is then free for the
        // next value.
        dialog_.reset();
        fs::remove(path);
    }
}

TEST_F(ScribletTest, ConvertingPicksAFreeNameClosesAndOpensTheNote) {
    const std::string path = WriteMemo("memo.kvx");
    // With memo.kvx and memo_1.kvx taken in the library, the conversion has to arrive at
    // memo_2.kvx.
    for (const char* taken : {"memo.kvx", "memo_1.kvx"}) {
        const std::string p = WriteNote("taken.kvx", 1);
        fs::rename(p, data() + "/" + taken);
    }
    // The filter must be in place before the conversion asks the main frame to open the new note.
    OpenRequests requests(GetMainFrameWindow());
    CScribletDlg* dialog = Show(path);
    ASSERT_NE(Note(), nullptr);
    Draw();
    // Copied while the view still shows the memo, for the registry check after the window is gone.
    const QString memoKey = dialog->View()->GetOpenKey();
    const auto bytes = [](const std::string& file) {
        QFile in(QString::fromStdString(file));
        // An unreadable file gives an empty array. That is why memoBefore is asserted not to be
        // empty: two failed reads would compare equal.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray memoBefore = bytes(path);
    ASSERT_FALSE(memoBefore.isEmpty());
    SendKavelMessage(dialog, CScribletDlg::UM_SAVE, 1, 0);
    // Closing the window and opening the note may be left as posted events, so they are delivered
    // before the results are checked.
    QCoreApplication::sendPostedEvents();
    const std::string target = data() + "/memo_2.kvx";
    EXPECT_TRUE(fs::exists(target));
    // The memo's page went to a new library note; the memo file kept its saved state.
    EXPECT_EQ(bytes(path), memoBefore);
    EXPECT_TRUE(FileInfo::isFileInDb(target));
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(requests.seen.size(), 1u);
    EXPECT_EQ(requests.seen[0].path, QString::fromStdString(target));
    EXPECT_EQ(requests.seen[0].pageIndex, 0);
    ASSERT_EQ(host_.covered.size(), 1);
    dialog_.reset();
    // Nothing stays registered: neither under the memo's key nor under the new note's.
    EXPECT_EQ(ControlCore::Note::findNote(memoKey), nullptr);
    EXPECT_EQ(ControlCore::Note::findNote(QString::fromStdString(target)), nullptr);
    EXPECT_EQ(ControlCore::Note::openNoteCount(), 0);
    // The new note is an ordinary note holding the stroke.
    Orvi::NoteDoc note;
    // Reading the file again from disk shows that the stroke was saved, not just held in memory.
    ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(target).get(), nullptr, 1080,
                               Orvi::NoteDoc::MODE_READ_ONLY, false));
    EXPECT_EQ(note.GetPage(0)->GetObjectCount(true), 1);
    note.Close(false);
    EXPECT_FALSE(IsScribletNote(QString::fromStdString(target)));
}

TEST_F(ScribletTest, AThousandTakenNamesGiveTheNextOne) {
    const std::string path = WriteMemo("memo.kvx");
    // This name and memo_1 to memo_999 make a thousand taken names, so the first free one is
    // memo_1000.
    kavel_test::WriteFile(data() + "/memo.kvx", "taken");
    for (int n = 1; n < 1000; ++n)
        kavel_test::WriteFile(data() + "/memo_" + std::to_string(n) + ".kvx", "taken");
    // Nothing is checked on it here; it keeps the open request from reaching the main frame.
    OpenRequests requests(GetMainFrameWindow());
    Show(path);
    ASSERT_NE(Note(), nullptr);
    EXPECT_EQ(dialog_->View()->ConvertToLibraryNote(), 1);
    EXPECT_TRUE(fs::exists(data() + "/memo_1000.kvx"));
    // The last taken file still has its text, so the search did not write over it.
    EXPECT_EQ(kavel_test::ReadFile(data() + "/memo_999.kvx"), "taken");
}

TEST_F(ScribletTest, ANewUntouchedMemoIsDeletedOnClose) {
    const std::string path = WriteMemo("new.kvx");
    CScribletDlg* dialog = Show(path, true);
    ASSERT_NE(Note(), nullptr);
    // No answer is queued because an untouched memo must close without a question; a question
    // would block here.
    Key(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ScribletTest, AClickOnTheFloatingCloseButtonClosesTheWindow) {
    const std::string path = WriteMemo("click.kvx");
    // Opened as a new memo, so the deleted file at the end shows that the button closes it with
    // the same outcome as Escape.
    CScribletDlg* dialog = Show(path, true);
    ASSERT_NE(Note(), nullptr);
    QWidget* close = dialog->CloseButton();
    ASSERT_TRUE(close->isVisible());
    EXPECT_EQ(close->size(), QSize(16, 16));
    // It is part of the memo window, at the right end of its caption strip, above the strip.
    EXPECT_FALSE(close->isWindow());
    EXPECT_EQ(close->parentWidget(), dialog);
    // With the window 302 wide, the button starts at x 282 and ends 4 pixels short of the right
    // edge.
    EXPECT_EQ(close->geometry(), QRect(dialog->width() - 20, 2, 16, 16));
    // In that window the point is (290, 10), the middle of the button, so nothing in the window
    // may cover it.
    EXPECT_EQ(dialog->childAt(dialog->width() - 12, 10), close);
    // A release off the button is no click.
    QTest::mousePress(close, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // The button is 16 pixels high, so y 40 lies well outside it.
    QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(8, 40));
    // Delivers just the program's own messages to the window. Without this, a close request still
    // waiting in the queue would go unnoticed by the next check.
    QCoreApplication::sendPostedEvents(dialog, CKavelMessageEvent::EventType());
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QCoreApplication::sendPostedEvents(dialog, CKavelMessageEvent::EventType());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ScribletTest, ANewMemoAnsweredNoIsDeletedAnOlderOneKeepsItsFile) {
    for (const bool newMemo : {true, false}) {
        const std::string path = WriteMemo("no.kvx");
        // Taken before the window opens, to show later that answering No left an older memo as it
        // was.
        const auto size = fs::file_size(path);
        CScribletDlg* dialog = Show(path, newMemo);
        ASSERT_NE(Note(), nullptr);
        Draw();
        // Queued first, because the key press does not return until the question is answered.
        AnswerNextBox([](CYesNoCancelDialog* box) { return box->GetNoButton(); });
        Key(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible()) << newMemo;
        // No deletes a memo made for this window but leaves one that existed before.
        EXPECT_EQ(fs::exists(path), !newMemo);
        dialog_.reset();
        if (!newMemo) {
            EXPECT_EQ(fs::file_size(path), size);
            Orvi::NoteDoc note;
            ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 1080,
                                       Orvi::NoteDoc::MODE_READ_ONLY, false));
            // The file has no object, so the discarded stroke did not reach it.
            EXPECT_EQ(note.GetPage(0)->GetObjectCount(true), 0);
            note.Close(false);
        }
        std::error_code ec;
        // The new memo's file is already gone. The overload with an error code reports trouble
        // without throwing.
        fs::remove(path, ec);
    }
}

TEST_F(ScribletTest, TheSaveQuestionShowsCentredOverTheMemo) {
    CScribletDlg* dialog = Show(WriteMemo("question.kvx"));
    ASSERT_NE(Note(), nullptr);
    // Moves the memo away from where it opened, so a box placed without regard to the memo would
    // be found out.
    dialog->move(150, 60);
    QCoreApplication::processEvents();
    Draw();
    QPoint boxCentre;
    // Capturing a local by reference holds here because the box runs and closes inside the Key
    // call below. Cancel leaves the memo open, so its position can still be measured.
    AnswerNextBox([&boxCentre](CYesNoCancelDialog* box) {
        boxCentre = box->frameGeometry().center();
        return box->GetCancelButton();
    });
    Key(dialog, Qt::Key_Escape);
    ASSERT_TRUE(dialog->isVisible());
    // Centred over the memo's canvas, whose centre lies on the screen where the memo is.
    const QPoint viewCentre = dialog->View()->mapToGlobal(dialog->View()->rect().center());
    // The horizontal and vertical offsets together may come to 4 pixels, which leaves room for
    // rounding when widths or heights are odd.
    EXPECT_LE((boxCentre - viewCentre).manhattanLength(), 4)
        << boxCentre.x() << "," << boxCentre.y() << " vs " << viewCentre.x() << ","
        << viewCentre.y();
    EXPECT_TRUE(dialog->frameGeometry().contains(boxCentre));
}

TEST_F(ScribletTest, CancelKeepsTheWindowAndYesSaves) {
    const std::string path = WriteMemo("yes.kvx");
    CScribletDlg* dialog = Show(path);
    ASSERT_NE(Note(), nullptr);
    Draw();
    AnswerNextBox([](CYesNoCancelDialog* box) { return box->GetCancelButton(); });
    Key(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Note()->isNoteChanged());
    // A close that was called off must leave the button usable for the next try.
    EXPECT_TRUE(dialog->CloseButton()->isEnabled());
    // The change is still unsaved, so the second Escape asks again and needs its own answer.
    AnswerNextBox([](CYesNoCancelDialog* box) { return box->GetYesButton(); });
    Key(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    dialog_.reset();
    Orvi::NoteDoc note;
    // Opened from disk after the window is gone, so the count of 1 proves that Yes wrote the
    // stroke.
    ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 1080,
                               Orvi::NoteDoc::MODE_READ_ONLY, false));
    EXPECT_EQ(note.GetPage(0)->GetObjectCount(true), 1);
    note.Close(false);
}

TEST_F(ScribletTest, YesWhoseSaveFailsKeepsTheWindowAndTheDrawing) {
    const std::string path = WriteMemo("keep.kvx");
    CScribletDlg* dialog = Show(path);
    ASSERT_NE(Note(), nullptr);
    Draw();
    // The memo's folder goes away under the window: the save cannot write there.
    const std::string folder = getScribletFolder();
    // The open memo keeps its old path, whose folder no longer exists. The rename is undone
    // further down so that the second Yes can succeed.
    fs::rename(folder, folder + "_away");
    AnswerNextBox([](CYesNoCancelDialog* box) { return box->GetYesButton(); });
    Key(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    // A failed save must not clear the flag, or the next Escape would close without asking and
    // lose the stroke.
    EXPECT_TRUE(Note()->isNoteChanged());
    EXPECT_EQ(Note()->getCurrentPageDoc()->GetObjectCount(true), 1);
    fs::rename(folder + "_away", folder);
    AnswerNextBox([](CYesNoCancelDialog* box) { return box->GetYesButton(); });
    Key(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ScribletTest, DraggingTheStripMovesTheWindowHidesThePaletteAndTheCloseButtonFollows) {
    CScribletDlg* dialog = Show(WriteMemo("drag.kvx"));
    ASSERT_NE(Note(), nullptr);
    // Opens the palette and its arrow first, so that the drag has something to hide.
    dialog->ToolBar()->OnCommand(CScribletToolBar::kPenColor);
    ASSERT_TRUE(dialog->ToolBar()->Palette()->isVisible());
    ASSERT_TRUE(dialog->ArrowButton()->isVisible());
    const QPoint start = dialog->frameGeometry().topLeft();
    const QPoint grab(60, 10);
    const auto mouse = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        // The global position is worked out from where the window is at that moment, so after a
        // move the same local point stands for another place on the screen.
        QMouseEvent event(type, local, dialog->mapToGlobal(QPoint(0, 0)) + local, Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog, &event);
    };
    mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    mouse(QEvent::MouseMove, grab + QPoint(30, 40), Qt::LeftButton);
    // The window should have moved by now, so this release lies a further (30, 40) away on the
    // screen. The position check below holds only if a release does not move the window.
    mouse(QEvent::MouseButtonRelease, grab + QPoint(30, 40), Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->frameGeometry().topLeft(), start + QPoint(30, 40));
    EXPECT_FALSE(dialog->ToolBar()->Palette()->isVisible());
    EXPECT_FALSE(dialog->ArrowButton()->isVisible());
    const QRect frame = dialog->frameGeometry();
    // QRect::right() is the last pixel inside, so 1 is added to get the edge: a 302 wide window at
    // x 100 has right() 401, edge 402 and the button at 382.
    EXPECT_EQ(dialog->CloseButton()->mapToGlobal(QPoint(0, 0)),
              QPoint(frame.right() + 1 - 20, frame.top() + 2));
    // Below the strip the window does not move.
    mouse(QEvent::MouseButtonPress, QPoint(60, 300), Qt::LeftButton);
    // At y 300 the press is on the canvas, and the window must still be where the first drag left
    // it.
    mouse(QEvent::MouseMove, QPoint(90, 340), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(90, 340), Qt::NoButton);
    EXPECT_EQ(dialog->frameGeometry().topLeft(), start + QPoint(30, 40));
}

TEST_F(ScribletTest, ThePaletteSwitchesModesAndItsChoicesReachTheCanvasAndTheBar) {
    CScribletDlg* dialog = Show(WriteMemo("palette.kvx"));
    ASSERT_NE(Note(), nullptr);
    CScribletToolBar* bar = dialog->ToolBar();
    CScribletColorPaletteDlg* palette = bar->Palette();
    // Starting as an eraser makes the change to pen mode visible when the pen colour is opened.
    Note()->setCanvasMode(ControlCore::CanvasHelper::kModeRemover);
    bar->OnCommand(CScribletToolBar::kPenColor);
    EXPECT_EQ(palette->GetMode(), 1);
    EXPECT_EQ(Note()->getCanvasMode(), ControlCore::CanvasHelper::kModePen);
    const QPoint penAt = palette->pos();
    // Pressing the same button again leaves the palette open in pen mode; it does not toggle it.
    bar->OnCommand(CScribletToolBar::kPenColor);
    EXPECT_EQ(palette->GetMode(), 1);
    EXPECT_TRUE(palette->isVisible());
    // Back to the eraser, to show that opening the backgrounds, unlike the pen colours, leaves the
    // canvas mode alone.
    Note()->setCanvasMode(ControlCore::CanvasHelper::kModeRemover);
    bar->OnCommand(CScribletToolBar::kBackground);
    EXPECT_EQ(palette->GetMode(), 2);
    EXPECT_EQ(palette->pos().y(), penAt.y());
    // The palette keeps its height on the screen and shifts 52 pixels to the right when it serves
    // the other button.
    EXPECT_EQ(palette->pos().x(), penAt.x() + 52);
    EXPECT_EQ(Note()->getCanvasMode(), ControlCore::CanvasHelper::kModeRemover);
    EXPECT_EQ(palette->Swatch(3)->GetSwatchColor(), CScribletColorPaletteDlg::kThemeColors[3]);

    // A theme: the bar's colour at once, the memo's theme once the window hears it.
    Click(palette->Swatch(3), Qt::LeftButton);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(bar->GetBarColor(), CScribletColorPaletteDlg::kThemeColors[3] | 0xFF000000u);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog->View()->GetTheme(), 3);
    EXPECT_EQ(Note()->getNoteDocHelper()->GetExtraDataInt(CScribletView::kThemeKey), 3);
    // Choosing a theme also stores a height of 100 in the memo, next to the theme number.
    EXPECT_EQ(Note()->getNoteDocHelper()->GetExtraDataInt(CScribletView::kHeightKey), 100);

    // A pen colour: the button's bar and the canvas pen (0xRRGGBB).
    bar->OnCommand(CScribletToolBar::kPenColor);
    Click(palette->Swatch(0), Qt::LeftButton);
    EXPECT_EQ(bar->PenColorButton()->m_clrSwatch, 0x0338D0);
    // The mask drops the top byte, so the comparison covers red, green and blue alone.
    EXPECT_EQ(Note()->getSettingPenColor() & 0xFFFFFF, 0x0338D0);
}

TEST_F(ScribletTest, TheEraserRightClickOpensClearAllAndItClearsThePage) {
    CScribletDlg* dialog = Show(WriteMemo("clear.kvx"));
    ASSERT_NE(Note(), nullptr);
    Draw();
    ASSERT_EQ(Note()->getCurrentPageDoc()->GetObjectCount(true), 1);
    CScribletToolBar* bar = dialog->ToolBar();
    QWidget* eraser = bar->Button(CScribletToolBar::kEraser);
    Click(eraser, Qt::RightButton);
    EXPECT_TRUE(bar->ClearAllPopup()->isVisible());
    // The right click opens the popup without switching to the eraser; that takes the left click
    // below.
    EXPECT_EQ(Note()->getCanvasMode(), ControlCore::CanvasHelper::kModePen);
    // A left click: eraser mode, popups closed.
    Click(eraser, Qt::LeftButton);
    EXPECT_FALSE(bar->ClearAllPopup()->isVisible());
    EXPECT_EQ(Note()->getCanvasMode(), ControlCore::CanvasHelper::kModeRemover);
    Click(eraser, Qt::RightButton);
    ASSERT_TRUE(bar->ClearAllPopup()->isVisible());
    // Called directly in place of a mouse click, since the matter here is what the popup does to
    // the page.
    bar->ClearAllPopup()->OnClicked();
    EXPECT_FALSE(bar->ClearAllPopup()->isVisible());
    EXPECT_EQ(Note()->getCurrentPageDoc()->GetObjectCount(true), 0);
}

// Prints to a PDF file instead of showing the print dialog.
class PdfDialog : public INotePrintDialog {
public:
    QString file;
    // Holds the page count the print code offered, or -1 while the dialog has not been run.
    int offered = -1;
    // Sets up the printer as a user would in the dialog and returns true, as if OK had been
    // pressed. The test must set the file name before each print.
    bool Run(QWidget*, QPrinter& printer, int maxPage, bool) override {
        offered = maxPage;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // At 72 dots to the inch, one printer dot is one PDF point.
        printer.setResolution(72);
        return true;
    }
};

TEST_F(ScribletTest, TheMemoPrintsAsShownWithItsUnsavedStroke) {
    const std::string path = WriteMemo("print.kvx");
    CScribletDlg* dialog = Show(path);
    ASSERT_NE(Note(), nullptr);
    PdfDialog pdf;
    dialog->View()->SetPrintDialog(&pdf);
    pdf.file = QString::fromStdString(m_dir.path() + "/before.pdf");
    // The empty memo is printed first as the picture to compare with.
    EXPECT_EQ(dialog->View()->PrintMemo(), 1);
    EXPECT_EQ(pdf.offered, 1);
    Draw();
    pdf.file = QString::fromStdString(m_dir.path() + "/after.pdf");
    EXPECT_EQ(dialog->View()->PrintMemo(), 1);
    // Printing must not save the memo, so its change is still pending.
    EXPECT_TRUE(Note()->isNoteChanged());
    const std::string before = kavel_test::ReadFile(m_dir.path() + "/before.pdf");
    const std::string after = kavel_test::ReadFile(m_dir.path() + "/after.pdf");
    // Both files must have content before their sizes are compared, or a failed print would count
    // as a changed picture.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // The page picture changed with the stroke, which is in no file yet.
    EXPECT_NE(before.size(), after.size());
}

TEST_F(ScribletTest, TheAlreadyOpenNoticeShowsAndGoes) {
    CScribletDlg* dialog = Show(WriteMemo("open.kvx"));
    ASSERT_NE(Note(), nullptr);
    QString seen;
    // Queued before NotifyAlreadyOpen, which is expected to block until its box is closed.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<COneButtonDialog*>(w);
            if (box != nullptr && box->isVisible()) {
                // The text is copied before the click, because the click ends the box.
                seen = box->m_strMessage;
                box->GetButton()->click();
            }
        }
    });
    dialog->NotifyAlreadyOpen();
    EXPECT_TRUE(seen.startsWith("An scriblet is already open."));
    EXPECT_TRUE(dialog->CloseButton()->isEnabled());
}

TEST_F(ScribletTest, AMemoThatDoesNotOpenLeavesAnEmptyWindow) {
    const std::string path = getScribletFolder() + "/missing.kvx";
    // The failure box comes up during Show, so the timer that dismisses it has to be queued before
    // that call.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<COneButtonDialog*>(w); box && box->isVisible())
                box->GetButton()->click();
        }
    });
    CScribletDlg* dialog = Show(path);
    EXPECT_EQ(Note(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Without a note there is nothing to save, and the key must be harmless. Escape then closes
    // the window with no answer queued, so no question may appear.
    Key(dialog, Qt::Key_S, Qt::ControlModifier);
    Key(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
