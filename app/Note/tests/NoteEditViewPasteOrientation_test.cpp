// Pages pasted between notes of different orientation: the paste is refused with its notice and
// neither note changes, whether the pages were copied, cut or dragged and whichever way they go.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <filesystem>

#include "Common/KavelDialog.h"
#include "EditorTestRig.h"
#include "NewNoteFile/NewNoteFile.h"
#include "Note/NoteEditView.h"
#include "Note/NotePageInfo.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"

namespace {

using editor_test::EditorTest;

// Notes of both orientations are made on disk and opened in windows, and page payloads are then
// sent from one editor to the other as messages. A refusal is shown by three things together: the
// message still answers 1, exactly one notice with this text is visible, and the page ids of both
// notes equal the lists taken before the first paste. Opening a note replaces child_ and the view
// returned by views_->last, so the test keeps each editor in a local variable.
constexpr const char* kMismatchText =
    "Cannot paste the copied page. The page orientation does not match this note.";

class PasteOrientationTest : public EditorTest {
protected:
    void TearDown() override {
        // The clipboard belongs to the application and outlives the fixture, so it is emptied here
        // to keep one test's content from the next.
        QGuiApplication::clipboard()->clear();
        EditorTest::TearDown();
    }
    // A landscape note of the pages, made from the landscape blank template, open in a window.
    CNoteEditView* OpenLandscape(const std::string& name, int pages) {
        const std::string path = data() + "/" + name;
        EXPECT_TRUE(createNoteFile(path, base() + "Template/template_landscape/landscape_blank.kvx",
                                   base()));
        {
            // The inner scope closes and destroys this NoteDoc before the window opens the same
            // file. The loop adds nothing when the template already brings enough pages.
            Orvi::NoteDoc note;
            EXPECT_TRUE(note.Construct(kavel_test::Str(cache()).get(), kavel_test::Str(path).get(),
                                       nullptr, 1920, Orvi::NoteDoc::MODE_WRITABLE, false));
            while (note.GetPageCount() < pages) EXPECT_NE(note.AppendPage(), nullptr);
            EXPECT_TRUE(note.Save(kavel_test::Str(path).get()));
            EXPECT_TRUE(note.Close(true));
        }
        NoteOpenInfo request;
        request.folder = QString::fromStdString(data());
        // The title is the name without its four-character ending: "wide.kvx" becomes "wide".
        request.title = QString::fromStdString(name).chopped(4);
        template_->SetOpenRequest(request);
        CApplicationDoc* doc = template_->OpenDocumentFile(QString::fromStdString(path));
        EXPECT_NE(doc, nullptr);
        if (doc == nullptr) return nullptr;
        child_ = template_->GetFrameOf(doc);
        QCoreApplication::processEvents();
        return views_->last.data();
    }
    // The ids are in page order, so comparing two lists finds a page that was added, removed or
    // moved.
    static QStringList Ids(CNoteEditView* view) {
        QStringList ids;
        ControlCore::CNoteDocHelper* doc = view->GetNoteHelper()->getNoteDocHelper();
        for (int i = 0; i < doc->GetPageCount(); ++i)
            ids.push_back(QString::fromStdString(doc->GetPageIdByIndex(i)));
        return ids;
    }
    static QString Path(CNoteEditView* view) {
        return view->GetNoteHelper()->getCurrentNoteFullPath();
    }
    // The payload travels as an address, so it has to live until the send has returned its answer.
    static intptr_t Paste(CNoteEditView* view, const CNotePageInfo& payload, int position) {
        return SendKavelMessage(view, 1242, reinterpret_cast<intptr_t>(&payload), position, {}, -1);
    }
    static int MismatchBoxes() {
        int n = 0;
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == kMismatchText ? 1 : 0;
        return n;
    }
};

TEST_F(PasteOrientationTest, PagesOfANoteOfTheOtherOrientationAreRefused) {
    CNoteEditView* wide = OpenLandscape("wide.kvx", 2);
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(wide->GetNoteHelper()->isLandscapeTemplateCurrentNote());
    CNoteEditView* tall = Open("tall.kvx", 2);
    ASSERT_NE(tall, nullptr);
    ASSERT_FALSE(tall->GetNoteHelper()->isLandscapeTemplateCurrentNote());
    const QStringList wideIds = Ids(wide);
    const QStringList tallIds = Ids(tall);
    ASSERT_EQ(wideIds.size(), 2);
    ASSERT_EQ(tallIds.size(), 2);

    struct Row {
        const char* name;
        bool intoTall;
        int kind;
    };
    const Row rows[] = {
        {"landscape copy into portrait", true, CNotePageInfo::kCopy},
        {"landscape cut into portrait", true, CNotePageInfo::kCut},
        {"landscape drag into portrait", true, CNotePageInfo::kDrag},
        {"portrait copy into landscape", false, CNotePageInfo::kCopy},
        {"portrait cut into landscape", false, CNotePageInfo::kCut},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A notice left from the row before would be counted again, and the second row would find
        // two.
        kavel_frame_fakes::DeleteNoticeBoxes();
        CNoteEditView* from = row.intoTall ? wide : tall;
        CNoteEditView* into = row.intoTall ? tall : wide;
        const CNotePageInfo payload(Path(from), row.kind, {Ids(from)[0]});
        // The message is handled; the notice says why nothing was pasted.
        EXPECT_EQ(Paste(into, payload, 1), 1);
        EXPECT_EQ(MismatchBoxes(), 1);
        // The source note is compared as well, because a refused cut must not take the page out of
        // it.
        EXPECT_EQ(Ids(wide), wideIds);
        EXPECT_EQ(Ids(tall), tallIds);
    }

    // The same orientation pastes: a second landscape note takes the page.
    CNoteEditView* wider = OpenLandscape("wider.kvx", 1);
    ASSERT_NE(wider, nullptr);
    kavel_frame_fakes::DeleteNoticeBoxes();
    // The target has one page, so position 1 is just behind it and the paste makes two.
    const CNotePageInfo copy(Path(wide), CNotePageInfo::kCopy, {wideIds[0]});
    EXPECT_EQ(Paste(wider, copy, 1), 1);
    EXPECT_EQ(Ids(wider).size(), 2);
    EXPECT_EQ(MismatchBoxes(), 0);
}

}  // namespace
