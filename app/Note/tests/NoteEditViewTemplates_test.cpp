// The templates of pages the editor adds (the note's, its plain variant, the fixed cover's, the
// blank ones and the add-page question), the page template change through a recording chooser,
// the bookmark dialog through a recording box, the page menu, and the add-page dialog itself.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <climits>
#include <functional>
#include <map>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "DbManager/DbManager.h"
#include "EditorTestRig.h"
#include "NewNoteFile/NewNoteFile.h"
#include "Note/AddPageType.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NotePageBoxes.h"
#include "Note/PageOptionBackground.h"
#include "Note/PageOptionGridView.h"
#include "NoteHelper/NoteHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "PageIndexManager/PageIndexManager.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;
using kavel_test::Str;
namespace fs = std::filesystem;

// The tests open real notes in a window, drive the editor by messages or menu commands, and read
// back the page count, the current page, the template address and the thumbnail entries. The
// fixture writes a template file at each of these eight paths, relative to base(), before a test
// starts, so a test can take one away and see what is used in its place. Choosers and boxes are
// replaced by objects that record what they were asked and give a prepared answer. A real modal
// dialog is answered by a timer that has to be queued before the message opening it. The last two
// tests need no note and use CAddPageType directly.
constexpr const char* kDiary = "Template/template_portrait/Diary.kvx";
constexpr const char* kDiaryPlain = "Template/template_plain/diary_plain.kvx";
constexpr const char* kMine = "Template/template_portrait/Mine.kvx";
constexpr const char* kBlank = "Template/template_portrait/Blank.kvx";
constexpr const char* kHidden = "Template/hidden/carvell/template_portrait/Blank note.kvx";
constexpr const char* kMeeting = "Template/template_landscape/landscape_meetingnote.kvx";
constexpr const char* kMeetingPlain = "Template/template_plain/landscape_meetingnote_plain.kvx";
constexpr const char* kLandscapeBlank = "Template/template_landscape/landscape_blank.kvx";

// Runs the action on the first modal dialog of the type that shows; other windows are left
// alone and looked at again on the next turn of the event loop.
template <typename Dialog>
void AnswerModal(std::function<void(Dialog*)> action, int turns = 50) {
    // The timer fires only once an event loop runs, which here is the loop of the dialog itself.
    // Call this before the send that opens the dialog, since that send does not return until the
    // dialog closes. The action is copied into the timer, but whatever it captures by reference
    // must still exist when the dialog shows.
    QTimer::singleShot(0, qApp, [action, turns] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            dialog != nullptr && dialog->isVisible()) {
            action(dialog);
            return;
        }
        // With 50 turns there are at most 51 looks: the first one and 50 repeats. After that it
        // gives up silently, and a dialog opening later would stay unanswered.
        if (turns > 0) AnswerModal<Dialog>(action, turns - 1);
    });
}

// Records the words of the messages of one id a window gets.
class CountCapture : public QObject {
public:
    CountCapture(QObject* window, int message) : m_message(message) {
        // The filter sees an event before the window does.
        window->installEventFilter(this);
    }
    std::vector<std::pair<intptr_t, intptr_t>> seen;

protected:
    // The answer is false for every event, so the window still handles the messages that are
    // counted here.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        const auto& m = static_cast<CKavelMessageEvent&>(*event);
        if (m.message == m_message) seen.emplace_back(m.wParam, m.lParam);
        return false;
    }

private:
    int m_message;
};

// Plays the user of the template dialog: a test sets result and paths first, runs the command,
// then looks at which filter and which indexes the editor asked for.
class RecordingChooser : public ITemplateChooser {
public:
    int Choose(QWidget*, int filter) override {
        filters.push_back(filter);
        return result;
    }
    // An index that is not in paths gives an empty string, which the tests use as a choice with no
    // template behind it. The method is const, so the list it records into is mutable.
    QString TemplatePath(int index) const override {
        asked.push_back(index);
        const auto it = paths.find(index);
        return it != paths.end() ? it->second : QString();
    }
    int result = 2;
    std::map<int, QString> paths;
    std::vector<int> filters;
    mutable std::vector<int> asked;
};

// Plays the user of the bookmark dialog. What the editor passes in goes to runs, and the answers
// come from the fields below.
class RecordingIndexBox : public IPageIndexBox {
public:
    bool Run(QWidget*, bool editMode, const QString& title, const QString& colour,
             QString* chosenTitle, QString* chosenColour) override {
        // The answers are written even when accept is false, so a cancelled run also shows that
        // the editor ignores what the dialog left in them.
        runs.push_back({editMode, title, colour});
        *chosenTitle = answerTitle;
        *chosenColour = answerColour;
        return accept;
    }
    struct Seen {
        bool editMode;
        QString title;
        QString colour;
    };
    std::vector<Seen> runs;
    bool accept = true;
    QString answerTitle = QStringLiteral("Chapter");
    QString answerColour = QStringLiteral("color03");
};

class TemplatesTest : public EditorTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the templates are written through its
        // WriteTemplateNote. The flag is false for the portrait files and true for the three
        // landscape ones.
        EditorTest::SetUp();
        for (const char* path : {kDiary, kDiaryPlain, kMine, kBlank, kHidden})
            WriteTemplate(path, false);
        for (const char* path : {kMeeting, kMeetingPlain, kLandscapeBlank})
            WriteTemplate(path, true);
    }
    void TearDown() override {
        QApplication::clipboard()->clear();
        EditorTest::TearDown();
    }

    void WriteTemplate(const std::string& relative, bool landscape) {
        WriteTemplateNote(relative, landscape);
    }
    // A note made from the template (the library row included), with the pages, opened in a
    // note window.
    CNoteEditView* OpenFromTemplate(const std::string& name, const std::string& relative,
                                    int pages = 1) {
        const std::string path = data() + "/" + name;
        EXPECT_TRUE(createNoteFile(path, base() + relative, base()));
        {
            // The pages are appended to the file before a window opens it, and the scope ends the
            // NoteDoc before OpenOnDisk reads the saved file.
            Orvi::NoteDoc note;
            EXPECT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 1080,
                                       Orvi::NoteDoc::MODE_WRITABLE, false));
            while (note.GetPageCount() < pages) EXPECT_NE(note.AppendPage(), nullptr);
            EXPECT_TRUE(note.Save(Str(path).get()));
            EXPECT_TRUE(note.Close(true));
        }
        return OpenOnDisk(name);
    }
    CNoteEditView* OpenOnDisk(const std::string& name) {
        NoteOpenInfo request;
        request.folder = QString::fromStdString(data());
        // Cutting four characters turns "ask.kvx" into the title "ask".
        request.title = QString::fromStdString(name).chopped(4);
        template_->SetOpenRequest(request);
        CApplicationDoc* doc =
            template_->OpenDocumentFile(QString::fromStdString(data() + "/" + name));
        if (doc == nullptr) return nullptr;
        child_ = template_->GetFrameOf(doc);
        QCoreApplication::processEvents();
        CNoteEditView* view = views_->last.data();
        // A note that did not open gives null like a missing window, so one null check in the test
        // covers both.
        if (view == nullptr || !view->IsNoteOpen()) return nullptr;
        // Events queued while opening are delivered first, so whatever they do to the thumbnail
        // list is wiped by the clearing that follows.
        QCoreApplication::sendPostedEvents();
        // One entry per page, as the thumbnail loader leaves the list.
        Document()->ClearPageThumbnails();
        // The tests compare the number of entries with the number of pages, which only works from
        // a list that starts with one entry per page.
        EXPECT_TRUE(Document()->InitPageThumbnails(Count(view)));
        return view;
    }
    // The page's edit stamp no longer matches: the page counts as edited.
    void MarkEdited(CNoteEditView* view, int index) {
        ControlCore::CPageDocHelper page(view->GetNoteHelper()->getPageDoc(index));
        // A failed ASSERT here ends only this helper; the calling test goes on.
        ASSERT_TRUE(page.SetExtraDataString("PAGE_LAST_EDITED_TIME", "1"));
    }
    int Count(CNoteEditView* view) { return view->GetNoteHelper()->getTotalPageCount(); }
    int Current(CNoteEditView* view) { return view->GetNoteHelper()->getCurrentPageIndex(); }
    // The template the page at the index was made from, as its address ends.
    std::string TemplateOf(CNoteEditView* view, int index) {
        Orvi::PageDoc* page = view->GetNoteHelper()->getPageDoc(index);
        if (page == nullptr) return "<none>";
        const std::string uri = ControlCore::CPageDocHelper(page).GetTemplateUri();
        const std::string mobile = kMobileTemplatePrefix;
        return uri.compare(0, mobile.size(), mobile) == 0 ? uri.substr(mobile.size()) : uri;
    }
    // Counts the visible boxes with exactly this text, so a different notice does not satisfy the
    // check.
    static int Notices(const QString& text) {
        int n = 0;
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == text ? 1 : 0;
        return n;
    }
    // Cuts the leading "Template/", giving the form TemplateOf returns:
    // "Template/template_plain/diary_plain.kvx" becomes "template_plain/diary_plain.kvx". The
    // start is cut by length without being compared, so pass only paths that begin with it.
    static std::string Rest(const char* relative) {
        return std::string(relative).substr(std::string("Template/").size());
    }
};

TEST_F(TemplatesTest, AddedPagesTakeTheTemplateTheModeAndTheCoverChoose) {
    struct Case {
        const char* noteTemplate;
        int mode;
        bool fixedCover;
        const char* removed;  // a template file taken away first
        const char* added;
    } cases[] = {
        // Without asking: the plain variant, the note's own template, a user's template.
        {kDiary, 1, false, nullptr, kDiaryPlain},
        {kDiary, 2, false, nullptr, kDiary},
        {kMine, 0, false, nullptr, kMine},
        {kMine, 1, false, nullptr, kMine},
        // A missing template gives the blank one.
        {kDiary, 1, false, kDiaryPlain, kBlank},
        {kDiary, 2, false, kDiary, kBlank},
        {kMine, 0, false, kMine, kBlank},
        // The fixed cover always takes the hidden template, else the blank one.
        {kDiary, 0, true, nullptr, kHidden},
        {kDiary, 2, true, kHidden, kBlank},
        // A landscape note's blank template is the landscape one.
        {kMeeting, 2, false, kMeeting, kLandscapeBlank},
        {kMeeting, 1, false, nullptr, kMeetingPlain},
        {kMeeting, 1, false, kMeetingPlain, kLandscapeBlank},
    };
    // Each case gets a file name of its own, note0.kvx, note1.kvx and so on, so no case meets the
    // file or the library row of an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.noteTemplate) + " mode " + std::to_string(c.mode));
        const std::string name = "note" + std::to_string(n++) + ".kvx";
        CNoteEditView* view = OpenFromTemplate(name, c.noteTemplate, 2);
        ASSERT_NE(view, nullptr);
        // The cover type is kept in the note's library row, which exists only after the note was
        // made.
        if (c.fixedCover) {
            ASSERT_TRUE(
                DbManager::updateFileIntColumn(data() + "/" + name, DbColumn::CoverType, 7));
        }
        // The file goes only now, because making the note needed its template: the row that
        // removes kDiary also builds its note from kDiary.
        if (c.removed != nullptr) fs::remove(base() + c.removed);
        Document()->Record().addPageMode = c.mode;
        // The note has two pages and the new one goes after index 0, so it is the page at index 1,
        // the count is 3, and the old second page moves to index 2.
        EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 0), 1);
        ASSERT_EQ(Count(view), 3);
        EXPECT_EQ(Current(view), 1);
        EXPECT_EQ(TemplateOf(view, 1), Rest(c.added));
        EXPECT_EQ(Document()->GetPageThumbnailCount(), 3);
        // Later cases use the same files, so the removed one is written again. For example, kDiary
        // is taken away by one row and is the note template of the fixed cover rows after it. Only
        // the two meeting note files are restored as landscape.
        if (c.removed != nullptr)
            WriteTemplate(c.removed, std::string(c.removed) == kMeeting ||
                                         std::string(c.removed) == kMeetingPlain);
        // Clearing the flag leaves CloseNote no unsaved change to deal with.
        view->GetNoteHelper()->setNoteChanged(false);
        ASSERT_TRUE(CloseNote());
    }
}

TEST_F(TemplatesTest, AlwaysAskOffersThePlainPageAndCancelAddsNothing) {
    CNoteEditView* view = OpenFromTemplate("ask.kvx", kDiary, 1);
    ASSERT_NE(view, nullptr);
    // Mode 0 asks here because Diary has a plain variant. In the test above, mode 0 with the
    // user's template Mine adds the page without a dialog.
    Document()->Record().addPageMode = 0;
    // The plain page.
    QString shownPath;
    // The lambda runs inside the send below. The path is copied out and compared after the send,
    // and since it starts empty, that comparison also proves that the dialog was shown.
    AnswerModal<CAddPageType>([&](CAddPageType* dialog) {
        shownPath = dialog->getTemplateUri();
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        dialog->PlainButton()->click();
        dialog->OkButton()->click();
    });
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 0), 1);
    EXPECT_EQ(shownPath, kDiaryPlain);
    ASSERT_EQ(Count(view), 2);
    EXPECT_EQ(TemplateOf(view, 1), Rest(kDiaryPlain));
    // The template page.
    AnswerModal<CAddPageType>([](CAddPageType* dialog) {
        dialog->TemplateButton()->click();
        dialog->OkButton()->click();
    });
    // The page is added after index 1, so the new one is at index 2.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 1), 1);
    ASSERT_EQ(Count(view), 3);
    EXPECT_EQ(TemplateOf(view, 2), Rest(kDiary));
    // Cancel: nothing is added, and the request still counts as answered.
    view->GetNoteHelper()->setNoteChanged(false);
    AnswerModal<CAddPageType>([](CAddPageType* dialog) { dialog->CancelButton()->click(); });
    // Cancelling answers 1 like a successful add, so a caller cannot tell the two apart by the
    // answer. The count of 3 and the current index 2 show that nothing was added.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 2), 1);
    EXPECT_EQ(Count(view), 3);
    EXPECT_EQ(Current(view), 2);
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 3);
}

TEST_F(TemplatesTest, AMissingBlankTemplateShowsTheBoxAndAddsNothing) {
    CNoteEditView* view = Open("plain.kvx", 2);
    ASSERT_NE(view, nullptr);
    QCoreApplication::sendPostedEvents();
    Document()->ClearPageThumbnails();
    ASSERT_TRUE(Document()->InitPageThumbnails(2));
    // The flag is cleared so that finding it still false below proves the refused add did not mark
    // the note as changed.
    view->GetNoteHelper()->setNoteChanged(false);
    fs::remove(base() + kBlank);
    // A failed add answers 0, unlike a cancelled dialog, which answers 1.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 0), 0);
    EXPECT_EQ(Count(view), 2);
    EXPECT_EQ(Current(view), 0);
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 2);
    EXPECT_FALSE(view->GetNoteHelper()->isNoteChanged());
    EXPECT_EQ(Notices("file does not exist."), 1);
    kavel_frame_fakes::DeleteNoticeBoxes();
    // With the template back, a page without a template of its own gets the blank one.
    WriteTemplate(kBlank, false);
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_ADD_PAGE, 1, 0), 1);
    EXPECT_EQ(Count(view), 3);
    EXPECT_EQ(TemplateOf(view, 1), Rest(kBlank));
}

TEST_F(TemplatesTest, TemplatesOutsideTheTemplateFolderAreNone) {
    // The folder and the link both carry the .kvx ending, and the link leads to an installed
    // template. Both are still expected to be refused, so neither the ending nor an existing
    // target is enough.
    fs::create_directories(base() + "Template/template_portrait/folder.kvx");
    fs::create_symlink(base() + kDiary, base() + "Template/template_portrait/Link.kvx");
    WriteTemplate("../outside.kvx", false);
    struct Case {
        QString path;
        bool exists;
    } cases[] = {
        {kDiary, true},
        {QString::fromStdString(Rest(kDiary)), true},
        {QStringLiteral("Template/../outside.kvx"), false},
        {QStringLiteral("Template/template_portrait/../../../outside.kvx"), false},
        {QString::fromStdString(base() + kDiary), false},
        {QStringLiteral("Template/template_portrait/folder.kvx"), false},
        {QStringLiteral("Template/template_portrait/Link.kvx"), false},
        {QStringLiteral("Template/template_portrait/Nothing.kvx"), false},
        {QString(), false},
    };
    // The leading "Template/" may be left out, so the first two rows name the same file. The
    // absolute path of that file is refused, and so is an empty path.
    for (const Case& c : cases)
        EXPECT_EQ(CNoteEditView::TemplateExists(c.path), c.exists) << c.path.toStdString();
}

TEST_F(TemplatesTest, TheTemplateChangeFollowsAnEditedPageAndReplacesAnUntouchedOne) {
    CNoteEditView* view = Open("change.kvx", 3);
    ASSERT_NE(view, nullptr);
    QCoreApplication::sendPostedEvents();
    Document()->ClearPageThumbnails();
    ASSERT_TRUE(Document()->InitPageThumbnails(3));
    RecordingChooser chooser;
    const QString folder = QString::fromStdString(base());
    // The chooser hands out absolute paths with base() in front, while the pages are expected to
    // record the part inside the template folder.
    chooser.paths = {{1, folder + kDiary}, {2, folder + kMine}};
    view->SetTemplateChooser(&chooser);
    CountCapture counts(child_.data(), UM_NOTE_PAGE_COUNT_CHANGED);

    // An edited page is followed by the new page.
    MarkEdited(view, 0);
    // A result above 10 stands for a choice: 11 leads to the path at index 1, here Diary.
    chooser.result = 11;
    EXPECT_TRUE(view->OnPageOptionTemplate());
    // A portrait note opens the chooser with filter 1; the landscape test below expects 2.
    EXPECT_EQ(chooser.filters, std::vector<int>{1});
    EXPECT_EQ(Count(view), 4);
    EXPECT_EQ(Current(view), 1);
    EXPECT_EQ(TemplateOf(view, 1), Rest(kDiary));
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 4);
    EXPECT_EQ(Title(), "change.kvx*");
    ASSERT_EQ(counts.seen.size(), 1u);
    // The message carries the page count before and after the change: 3, then 4.
    EXPECT_EQ(counts.seen[0], std::make_pair(intptr_t(3), intptr_t(4)));

    // The new page is untouched: the next choice replaces it.
    Orvi::PageDoc* before = view->GetNoteHelper()->getPageDoc(0);
    // 12 leads to index 2, Mine. The page at index 1 is replaced where it stands, so the count
    // stays 4 and the page at index 0 is still the same object.
    chooser.result = 12;
    EXPECT_TRUE(view->OnPageOptionTemplate());
    EXPECT_EQ(Count(view), 4);
    EXPECT_EQ(Current(view), 1);
    EXPECT_EQ(TemplateOf(view, 1), Rest(kMine));
    EXPECT_EQ(view->GetNoteHelper()->getPageDoc(0), before);
    EXPECT_EQ(Document()->GetPageThumbnailCount(), 4);

    // Results naming no installed template change nothing.
    chooser.paths[3] = folder + "Template/../outside.kvx";
    chooser.paths[4] = QStringLiteral("/elsewhere/") + kDiary;
    struct Case {
        // 9 and -1 are below the range of choices and count as a closed dialog: the command
        // succeeds without a box. 36 and INT_MAX have no path in the map, while 13 and 14 lead to
        // the bad paths at 3 and 4; these four give the box and false.
        int result;
        bool answer;
        bool box;
    } cases[] = {{9, true, false},       {-1, true, false}, {10 + 26, false, true},
                 {INT_MAX, false, true}, {13, false, true}, {14, false, true}};
    for (const Case& c : cases) {
        chooser.result = c.result;
        EXPECT_EQ(view->OnPageOptionTemplate(), c.answer) << c.result;
        EXPECT_EQ(Notices("file does not exist."), c.box ? 1 : 0) << c.result;
        // Removing the box after each case keeps the expected number at 0 or 1.
        kavel_frame_fakes::DeleteNoticeBoxes();
        EXPECT_EQ(Count(view), 4);
    }
}

TEST_F(TemplatesTest, ALandscapeNoteAsksTheLandscapeGroup) {
    CNoteEditView* view = OpenFromTemplate("wide.kvx", kMeeting, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetNoteHelper()->isLandscapeTemplateCurrentNote());
    RecordingChooser chooser;
    // In a landscape note the index starts 13 further on: result 12 is choice 2, and the path is
    // asked for at 13 + 2 = 15.
    chooser.paths = {{13 + 2, QString::fromStdString(base()) + kMeeting}};
    view->SetTemplateChooser(&chooser);
    // The page has to count as edited, or the choice would replace it and the count would stay 1.
    MarkEdited(view, 0);
    chooser.result = 12;
    EXPECT_TRUE(view->OnPageOptionTemplate());
    EXPECT_EQ(chooser.filters, std::vector<int>{2});
    EXPECT_EQ(chooser.asked, std::vector<int>{15});
    EXPECT_EQ(Count(view), 2);
    EXPECT_EQ(TemplateOf(view, 1), Rest(kMeeting));
}

TEST_F(TemplatesTest, BookmarksUpToTwelveAndTheirColoursOnTheThumbnails) {
    // Fourteen pages leave two free after twelve bookmarks, so the refusal of the thirteenth is
    // not caused by a lack of pages.
    CNoteEditView* view = Open("marks.kvx", 14);
    ASSERT_NE(view, nullptr);
    QCoreApplication::sendPostedEvents();
    Document()->ClearPageThumbnails();
    ASSERT_TRUE(Document()->InitPageThumbnails(14));
    // Without the dialog nothing is shown.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_INDEX_DIALOG, 1, 0), 0);
    RecordingIndexBox box;
    view->SetPageIndexBox(&box);

    // Colours the manager does not know make no bookmark.
    for (const char* colour : {"color13", "colorzz", ""}) {
        // The dialog is accepted each time and the message answers 1, but a colour after color12,
        // an unreadable one and an empty one leave the list at 0.
        box.answerColour = QString::fromLatin1(colour);
        EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_INDEX_DIALOG, 1, 0), 1) << colour;
    }
    EXPECT_EQ(view->Listeners().pageIndexManager->getPageIndexCount(), 0);
    EXPECT_EQ(Document()->GetPageThumbnail(0)->Info().value, 0);

    for (int page = 0; page < 12; ++page) {
        // The number is padded to two digits: page 0 gets "color01" and page 9 gets "color10".
        box.answerColour = QStringLiteral("color%1").arg(page + 1, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_INDEX_DIALOG, 1, page), 1) << page;
        EXPECT_FALSE(box.runs.back().editMode);
    }
    EXPECT_EQ(view->Listeners().pageIndexManager->getPageIndexCount(), 12);
    // The thumbnail holds the number of the colour, so page 4 with color05 has the value 5; 0
    // means no bookmark.
    for (int page = 0; page < 12; ++page)
        EXPECT_EQ(Document()->GetPageThumbnail(page)->Info().value, page + 1) << page;
    EXPECT_TRUE(view->GetNoteHelper()->isNoteChanged());
    EXPECT_EQ(Title(), "marks.kvx*");

    // A thirteenth is refused with its box; the dialog is not run.
    const size_t runs = box.runs.size();
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_INDEX_DIALOG, 1, 12), 0);
    EXPECT_EQ(box.runs.size(), runs);
    EXPECT_EQ(Notices("Maximum number of index sections (12) reached"), 1);
    kavel_frame_fakes::DeleteNoticeBoxes();
    // Editing one of the twelve still works, in edit mode with its title and colour.
    box.answerColour = QStringLiteral("color12");
    // With a first word of 0 the message works on the current page, so page 4 is made current
    // first. With 1, as in the loop above, the second word is the page index.
    ASSERT_EQ(SendKavelMessage(view, UM_NOTE_SET_PAGE, 4, 0), 1);
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_INDEX_DIALOG, 0, 0), 1);
    ASSERT_EQ(box.runs.size(), runs + 1);
    EXPECT_TRUE(box.runs.back().editMode);
    EXPECT_EQ(box.runs.back().title, "Chapter");
    EXPECT_EQ(box.runs.back().colour, "color05");
    // Page 11 already has color12, so two bookmarks may share a colour.
    EXPECT_EQ(Document()->GetPageThumbnail(4)->Info().value, 12);
    // Cancel changes nothing.
    box.accept = false;
    box.answerColour = QStringLiteral("color01");
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_INDEX_DIALOG, 1, 4), 1);
    EXPECT_EQ(Document()->GetPageThumbnail(4)->Info().value, 12);
}

TEST_F(TemplatesTest, StaleBookmarkDataIsClearedBeforeANewBookmark) {
    CNoteEditView* view = Open("stale.kvx", 3);
    ASSERT_NE(view, nullptr);
    // A complete tab in the page's data that the note does not list.
    ControlCore::CPageDocHelper page(view->GetNoteHelper()->getPageDoc(1));
    ASSERT_TRUE(page.SetExtraDataString("PAGE_INDEX_TITLE", "Old"));
    ASSERT_TRUE(page.SetExtraDataString("PAGE_INDEX_COLOR", "color02"));
    ControlCore::PageIndexManager& manager = *view->Listeners().pageIndexManager;
    manager.loadPageIndexInfo();
    ASSERT_EQ(manager.getPageIndexCount(), 0);
    ASSERT_EQ(manager.getPageIndexTitle(1), "Old");
    RecordingIndexBox box;
    // The dialog is cancelled on purpose: the old title can then only have been cleared before the
    // dialog ran, not overwritten by a new bookmark.
    box.accept = false;
    view->SetPageIndexBox(&box);
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_INDEX_DIALOG, 1, 1), 1);
    ASSERT_EQ(box.runs.size(), 1u);
    // With edit mode off and an empty title, the old data was not taken for an existing bookmark.
    EXPECT_FALSE(box.runs[0].editMode);
    EXPECT_TRUE(box.runs[0].title.isEmpty());
    EXPECT_EQ(manager.getPageIndexTitle(1), "");
}

TEST_F(TemplatesTest, ThePageMenuShowsWhatCanBeDoneAndActsOnTheChoice) {
    CNoteEditView* view = OpenFromTemplate("menu.kvx", kMine, 2);
    ASSERT_NE(view, nullptr);
    RecordingChooser chooser;
    view->SetTemplateChooser(&chooser);
    QApplication::clipboard()->clear();
    using V = CNoteEditView;
    EXPECT_FALSE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_PASTE));
    EXPECT_TRUE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_ADD_PAGE));
    EXPECT_TRUE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_TEMPLATE));
    // No bookmark box was set on this view, so the item is off; the chooser set above is what
    // turns the template item on.
    EXPECT_FALSE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_INDEX));
    // Plain text is enough for "Paste"; it does not need copied pages.
    QApplication::clipboard()->setText(QStringLiteral("words"));
    EXPECT_TRUE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_PASTE));
    // Nothing is pasted while the page's recorded strokes replay.
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    // A replay needs recorded strokes, so one is drawn while recording. The queued events are
    // delivered before recording stops, so that what the stroke posted is handled while it still
    // runs.
    note->startRecord();
    PenStroke(note->getView(), QPointF(40, 40), QPointF(220, 190), 60);
    QCoreApplication::sendPostedEvents();
    note->stopRecord();
    // A paused replay stays in its state for the check, where a running one could end first.
    editor_test::StartPausedReplay(note);
    ASSERT_NE(note->getReplayState(), 0);
    EXPECT_FALSE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_PASTE));
    note->stopReplay();
    ASSERT_EQ(note->getReplayState(), 0);
    EXPECT_TRUE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_PASTE));

    // The menu at the cursor: its items and their states; "Add page" adds after the current.
    QStringList texts;
    std::vector<bool> enabled;
    // A popup is no modal widget: it is found as the active popup.
    std::function<void(int)> pick;
    pick = [&](int turns) {
        // turns is captured by value because the parameter is gone by the time the timer fires.
        QTimer::singleShot(0, qApp, [&, turns] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                if (turns > 0) pick(turns - 1);
                return;
            }
            for (QAction* a : menu->actions()) {
                texts << a->text();
                enabled.push_back(a->isEnabled());
            }
            // The texts and states of the whole menu are read first, since choosing an item closes
            // it.
            for (QAction* a : menu->actions()) {
                if (a->data().toInt() == V::ID_PAGE_MENU_ADD_PAGE) {
                    // The item is made active and chosen with Return, so the menu ends as it does
                    // for a user.
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
        });
    };
    // Queued before the message, because the menu runs its own event loop inside that send.
    pick(50);
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_PAGE_MENU, 0, 0), 1);
    // The states below follow this order: "Index page" is fifth, "Background" seventh and "Show
    // Grid" eighth, and these three are off. "Paste" is on because the clipboard still holds the
    // words set above.
    EXPECT_EQ(texts, QStringList({"Paste", "Add page", "Delete page", "Edit tags", "Index page",
                                  "Add template", "Background", "Show Grid", "Record sketching"}));
    // Without its dialogs an editor offers neither the background nor the grid.
    EXPECT_EQ(enabled,
              (std::vector<bool>{true, true, true, true, false, true, false, false, true}));
    EXPECT_EQ(Count(view), 3);
    EXPECT_EQ(Current(view), 1);

    // The fixed cover takes no other template.
    ASSERT_TRUE(DbManager::updateFileIntColumn(data() + "/menu.kvx", DbColumn::CoverType, 7));
    EXPECT_FALSE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_TEMPLATE));
    // The command is sent although its item is disabled. The chooser's empty list shows that the
    // command itself refuses, not only the menu.
    view->OnPageMenuCommand(V::ID_PAGE_MENU_TEMPLATE);
    EXPECT_TRUE(chooser.filters.empty());
}

TEST_F(TemplatesTest, ThePageMenuOffersTheBackgroundTheGridAndDeletingThePage) {
    CNoteEditView* view = Open("options.kvx", 3);
    ASSERT_NE(view, nullptr);
    using V = CNoteEditView;
    CPageBackgroundDialogRunner background;
    CPageGridDialogRunner grid;
    view->SetPageOptionDialogs(&background, &grid);
    EXPECT_TRUE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_BACKGROUND));
    EXPECT_TRUE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_GRID));
    EXPECT_TRUE(view->IsPageMenuItemEnabled(V::ID_PAGE_MENU_DELETE_PAGE));

    // Answers the delete question with yes, which starts as false, and keeps the text of every
    // question.
    struct Answer : IEditorConfirm {
        bool yes = false;
        QStringList asked;
        bool Confirm(QWidget*, const QString& text) override {
            asked << text;
            return yes;
        }
    } answer;
    view->SetConfirm(&answer);
    // The middle page is made current, so there is a neighbour on both sides that must survive.
    ASSERT_TRUE(SendKavelMessage(view, UM_NOTE_SET_PAGE, 1, 0) > 0);
    // The id is read before the deletion, since afterwards the page can no longer be asked for it.
    const std::string second =
        ControlCore::CPageDocHelper(view->GetNoteHelper()->getPageDoc(1)).GetId();
    // "No" keeps the page; "Yes" deletes the current one and keeps the others.
    view->OnPageMenuCommand(V::ID_PAGE_MENU_DELETE_PAGE);
    EXPECT_EQ(Count(view), 3);
    answer.yes = true;
    view->OnPageMenuCommand(V::ID_PAGE_MENU_DELETE_PAGE);
    // The question was put both times, so the first command got as far as asking and only the
    // answer kept the page.
    ASSERT_EQ(answer.asked.size(), 2);
    EXPECT_EQ(answer.asked.back(), QStringLiteral("This page will be deleted."));
    EXPECT_EQ(Count(view), 2);
    for (int i = 0; i < Count(view); ++i)
        EXPECT_NE(ControlCore::CPageDocHelper(view->GetNoteHelper()->getPageDoc(i)).GetId(),
                  second);
    // The view was given the addresses of two local objects that end with this scope, so it is set
    // back to none.
    view->SetPageOptionDialogs(nullptr, nullptr);
}

TEST_F(TemplatesTest, AThumbnailIsCopiedOnlyFromAnEntryWithAPicture) {
    CNoteEditView* view = Open("copy.kvx", 3);
    ASSERT_NE(view, nullptr);
    QCoreApplication::sendPostedEvents();
    Document()->ClearPageThumbnails();
    ASSERT_TRUE(Document()->InitPageThumbnails(3));
    QImage red(81, 113, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    // Only the entry at index 1 gets a picture; the other two stay empty.
    Document()->SetPageThumbnailImage(red, 1, 0);
    // The rows build on each other. Copying entry 1 to place 0 pushes the original to index 2,
    // which is why the last row copies from 2. By then there are four entries, so its target 99 is
    // past the end and the copy is appended at index 4.
    struct Case {
        int from;
        int to;
        bool copied;
    } cases[] = {{0, 1, false}, {1, 0, true}, {-1, 0, false}, {99, 0, false}, {2, 99, true}};
    for (const Case& c : cases) {
        const int before = Document()->GetPageThumbnailCount();
        // The picture is taken before the copy, because an entry put in front of the source shifts
        // its index.
        const QImage source = Document()->GetPageThumbnailImage(c.from);
        EXPECT_EQ(view->CopyPageThumbnail(c.from, c.to), c.copied) << c.from;
        EXPECT_EQ(Document()->GetPageThumbnailCount(), before + (c.copied ? 1 : 0)) << c.from;
        if (!c.copied) continue;
        // A target inside the list is the place of the copy; one past the end becomes the old
        // count, the place of an appended entry.
        const int at = c.to < before ? c.to : before;
        EXPECT_EQ(Document()->GetPageThumbnailImage(at), source) << c.from;
    }
}

TEST(AddPageType, PlainVariantsOfTheBuiltInTemplates) {
    struct Case {
        const char* uri;
        bool landscape;
        const char* plain;
        int picture;
        int hasPlain;
    } cases[] = {
        {"Template/template_portrait/Diary.kvx", false, "Template/template_plain/diary_plain.kvx",
         1688, 1},
        {"x/diary.kvx", false, "Template/template_plain/diary_plain.kvx", 1688, 1},
        {"Template/template_portrait/CheckList.kvx", false,
         "Template/template_plain/checklist_plain.kvx", 1687, 1},
        {"Template/template_portrait/Magazine.kvx", false,
         "Template/template_plain/magazine_plain.kvx", 1702, 1},
        {"Template/template_landscape/landscape_meetingnote.kvx", true,
         "Template/template_plain/landscape_meetingnote_plain.kvx", 1704, 1},
        // A landscape note's other templates stay as they are, the portrait ones included.
        {"Template/template_portrait/Diary.kvx", true, "Template/template_portrait/Diary.kvx", 0,
         1},
        {"Template/template_landscape/landscape_schedule.kvx", true,
         "Template/template_landscape/landscape_schedule.kvx", 0, 0},
        // A user's own template has none.
        {"Template/template_portrait/Mine.kvx", false, "Template/template_portrait/Mine.kvx", 0, 0},
        {"", false, "", 0, 0},
        {"DIARY.KVX", false, "DIARY.KVX", 0, 0},
    };
    for (const Case& c : cases) {
        // Only the file name decides and its case matters: "x/diary.kvx" finds the plain Diary,
        // "DIARY.KVX" finds nothing. Without a variant the path comes back unchanged with picture
        // 0.
        const auto variant = CAddPageType::PlainVariantOf(QString::fromUtf8(c.uri), c.landscape);
        EXPECT_EQ(variant.path, QString::fromUtf8(c.plain)) << c.uri;
        EXPECT_EQ(variant.picture, c.picture) << c.uri;
        // This check takes no orientation, so Diary in a landscape note still gives 1 although its
        // variant there is Diary itself.
        EXPECT_EQ(CAddPageType::HasPlainTemplate(QString::fromUtf8(c.uri)), c.hasPlain) << c.uri;
        CAddPageType dialog;
        // The dialog has to reach the same path and picture from its orientation and address as
        // the static function does.
        dialog.setOrientation(c.landscape ? 1 : 0);
        dialog.setTemplateUri(QString::fromUtf8(c.uri));
        EXPECT_EQ(dialog.getTemplateUri(), QString::fromUtf8(c.plain));
        EXPECT_EQ(dialog.getPreviewPicture(), c.picture);
    }
}

TEST(AddPageType, OkWaitsForAChoiceAndADoubleClickAccepts) {
    for (bool landscape : {false, true}) {
        CAddPageType dialog;
        dialog.setOrientation(landscape ? 1 : 0);
        dialog.setTemplateUri(QStringLiteral("Template/template_portrait/Diary.kvx"));
        dialog.show();
        ASSERT_NE(dialog.PlainButton(), nullptr);
        EXPECT_EQ(dialog.size(), QSize(474, 263));
        EXPECT_EQ(dialog.windowTitle(), "Page type");
        EXPECT_EQ(dialog.Label(CAddPageType::IDC_PLAIN_LABEL)->text(), "Plain");
        EXPECT_EQ(dialog.Label(CAddPageType::IDC_TEMPLATE_LABEL)->text(), "Template");
        EXPECT_EQ(dialog.OkButton()->geometry(), QRect(260, 227, 86, 26));
        EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(360, 227, 86, 26));
        // The buttons follow the page's shape, 170 by 130 for landscape and 130 by 170 for
        // portrait, and both have their middle at a height of 105.
        EXPECT_EQ(dialog.PlainButton()->geometry(),
                  landscape ? QRect(40, 40, 170, 130) : QRect(71, 20, 130, 170));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // Tab moves nowhere while OK is disabled, and on once it is enabled.
        dialog.PlainButton()->setFocus();
        // Without the focus on this button to begin with, the Tab check below would prove nothing.
        ASSERT_EQ(dialog.focusWidget(), dialog.PlainButton());
        QTest::keyClick(dialog.PlainButton(), Qt::Key_Tab);
        EXPECT_EQ(dialog.focusWidget(), dialog.PlainButton());
        dialog.TemplateButton()->click();
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.getSelectPlain(), 0);
        // click() does not move the focus, so it is still on the plain button and Tab starts from
        // there.
        QTest::keyClick(dialog.PlainButton(), Qt::Key_Tab);
        EXPECT_NE(dialog.focusWidget(), dialog.PlainButton());
        dialog.PlainButton()->click();
        // The later choice replaces the earlier one: 0 after "Template", 1 after "Plain".
        EXPECT_EQ(dialog.getSelectPlain(), 1);
        dialog.hide();
    }
    // A double click on "Template" chooses it and accepts.
    CAddPageType dialog;
    dialog.setTemplateUri(QStringLiteral("Template/template_portrait/Diary.kvx"));
    // -1 means that the dialog has not finished; the handler below overwrites it with the dialog's
    // result.
    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
    dialog.show();
    // Sent to the button itself: the program's mouse state is left as it was.
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, dialog.TemplateButton()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, dialog.TemplateButton()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, dialog.TemplateButton()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Press and release come first, as in a real double click. The result is still -1 after them,
    // so a single click chooses without accepting.
    QCoreApplication::sendEvent(dialog.TemplateButton(), &press);
    QCoreApplication::sendEvent(dialog.TemplateButton(), &release);
    EXPECT_EQ(result, -1);
    QCoreApplication::sendEvent(dialog.TemplateButton(), &twice);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.getSelectPlain(), 0);
    // The separator above the buttons.
    CAddPageType painted;
    painted.show();
    // grab() paints the dialog into a picture, so the line is checked as drawn. The expected
    // colour is an opaque grey with A0 in red, green and blue.
    const QImage picture = painted.grab().toImage();
    EXPECT_EQ(picture.pixel(10, CAddPageType::kSeparatorY), 0xFFA0A0A0u);
}

}  // namespace
