// Every dialog shows its whole text: each dialog is opened as the program opens it (its texts
// set as the caller sets them), and every label and button shown must hold its text as the font
// measures it and lie inside the window.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "Common/CheckPasswordDlg.h"
#include "Common/FileExistDialog.h"
#include "Common/GDInstallDialog.h"
#include "Common/KavelDialog.h"
#include "Common/SelectButton.h"
#include "FileManager/DeleteMessage.h"
#include "FileManager/EnterLock.h"
#include "FileManager/RenameDlg.h"
#include "FileManager/TagRename.h"
#include "FileManager/TagsDelete.h"
#include "FileManager/WelcomeDlg.h"
#include "HelpDlg/HelpAbout.h"
#include "Note/AddPageType.h"
#include "Note/PageIndexDlg.h"
#include "Note/PresetListDialog.h"
#include "Note/TagDlg.h"
#include "Note/ZoomTo.h"
#include "Object/ObjectClipartShapeSelectDlg.h"
#include "Object/VoiceTagRenameDlg.h"
#include "Option/OptionSyncChange.h"
#include "sync/DatabaseError.h"
#include "sync/EvernoteSignIn.h"
#include "sync/SelectSyncServer.h"
#include "sync/SyncStatusDialogs.h"

namespace {

// What a control's text needs against the room it has; the same measure a user's eye applies:
// a wrapped label at its width, any other label at its size, a button inside its style's
// contents rectangle.
struct FitTextRoom {
    // Both sizes are in pixels of the same scale; a text counts as cut when need exceeds room in
    // either direction.
    QSize need;
    QSize room;
};

// Takes a button or a label and nothing else: what is not a button is cast to QLabel unchecked.
// FitCutTexts keeps to this by passing on just the controls it has read a text from.
FitTextRoom FitRoomOf(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        // TextShowMnemonic measures the caption as it is drawn, without the ampersand that marks a
        // shortcut letter.
        QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        // The icon stands beside the caption and adds to the width alone, with 4 pixels between
        // them: a 60 pixel caption with a 16 pixel icon needs 80.
        if (!button->icon().isNull()) need.rwidth() += button->iconSize().width() + 4;
        // initFrom copies the widget's general state, such as its rectangle and palette, but not
        // its caption, which is set by hand before the style is asked.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // Buttons of other kinds keep their whole rectangle as room; the three kinds below get
        // what the style leaves beside its frame or indicator.
        QRect room = button->rect();
        if (qobject_cast<const QPushButton*>(button))
            room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        else if (qobject_cast<const QCheckBox*>(button))
            room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
        else if (qobject_cast<const QRadioButton*>(button))
            room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
        return {need, room.size()};
    }
    const auto* label = static_cast<const QLabel*>(control);
    // The need of a wrapped label is its height at the width it has now, as its size hint may
    // assume another width. Needed and own width are then equal, so across it can fail only where
    // the window cuts the label off.
    if (label->wordWrap())
        return {QSize(label->width(), label->heightForWidth(label->width())), label->size()};
    return {label->sizeHint(), label->size()};
}

// Every shown label or button with text in the window whose text is cut (by its own size or by
// the window's edge), described.
std::vector<std::string> FitCutTexts(QWidget* window) {
    std::vector<std::string> cut;
    const QRect inside = window->rect();
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // Hidden controls are passed over, so the caller must have shown the window first: for a
        // hidden one the list would be empty whatever its texts. A child that is a window itself
        // has edges of its own and is left out too.
        if (!control->isVisible() || control->window() != window) continue;
        QString text;
        // The program's picture buttons draw pictures; their window text is only a name.
        if (control->inherits("CPictureButton")) continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(control);
                 label != nullptr && label->pixmap().isNull())
            text = label->text();
        // This also drops controls that are neither button nor label, and labels showing a
        // picture, since their text stayed empty above.
        if (text.isEmpty()) continue;
        FitTextRoom r = FitRoomOf(control);
        // What the window cuts off a control is no room for its text.
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        // A 100 pixel wide button reaching 20 past the right edge keeps 80 of its width, so a
        // contents width of 90 shrinks to 80 while one of 70 stays. A control wholly outside is
        // left with 0 x 0 and is reported.
        r.room = r.room.boundedTo(place.intersected(inside).size());
        const std::string name =
            control->metaObject()->className() + std::string(" \"") + text.toStdString() + "\"";
        if (r.need.width() > r.room.width() || r.need.height() > r.room.height())
            cut.push_back(name + " needs " + std::to_string(r.need.width()) + "x" +
                          std::to_string(r.need.height()) + ", has " +
                          std::to_string(r.room.width()) + "x" + std::to_string(r.room.height()));
    }
    return cut;
}

struct FitDialogCase {
    const char* name;
    // Builds the dialog with its texts set but does not show it; the caller owns the result.
    std::function<std::unique_ptr<QWidget>()> make;
};

std::unique_ptr<QWidget> FitOneButton(const QString& title, const QString& message,
                                      const QString& sub = QString()) {
    auto box = std::make_unique<COneButtonDialog>();
    box->SetTitle(title);
    box->SetMessage(message);
    box->m_strSubMessage = sub;
    box->m_strButtonText = KavelString(59441);
    return box;
}

// The table is built during static initialisation, before a QApplication can be relied on, and Qt
// allows no widget without one. The rows therefore hold functions, and dialogs and strings are
// made when a test calls them.
const FitDialogCase kFitDialogs[] = {
    {"the start-up sync chooser", [] { return std::make_unique<CSelectSyncServer>(0); }},
    {"the unreadable library folder",
     [] {
         return FitOneButton(
             KavelString(2062),
             QCoreApplication::translate("Kavel",
                                         "The library folder cannot be read:\n%1\nThe "
                                         "library is left as it was.")
                 .arg(QStringLiteral("/home/someone/.local/share/Kavel/Kavel_Data")));
     }},
    {"the database error",
     [] {
         auto dialog = std::make_unique<CDatabaseError>();
         dialog->m_strMessage = QStringLiteral("The library rows could not be read.");
         // The test opens dialogs with show() and not with their own modal loop, so Prepare() is
         // called here, after the message is set.
         dialog->Prepare();
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"sync not set",
     [] {
         auto box = std::make_unique<CSyncNoSetDialog>();
         return std::unique_ptr<QWidget>(std::move(box));
     }},
    {"the sync information",
     [] {
         auto box = std::make_unique<CSyncInfoDlg>();
         box->m_strTitle = KavelString(2336);
         box->m_strText = KavelString(2000);
         return std::unique_ptr<QWidget>(std::move(box));
     }},
    {"the second service's sign-in",
     [] {
         auto dialog = std::make_unique<CEvernoteSignIn>();
         dialog->m_mode = 2;
         dialog->m_showError = true;
         dialog->Prepare();
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"the second service's sign-in without a keychain",
     [] {
         auto dialog = std::make_unique<CEvernoteSignIn>();
         dialog->m_mode = 0;
         // With the keychain present the note about its absence stays hidden, and hidden labels
         // are not measured; this row brings that note into the check.
         dialog->m_keychainMissing = true;
         dialog->Prepare();
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"the long PDF's notice",
     [] {
         // Each arg() fills the lowest-numbered marker left, in all its places. The last call
         // therefore fills %3 twice: 1250 pages, a note holds 500, its first 500 pages were
         // imported.
         return FitOneButton(
             KavelString(128),
             QCoreApplication::translate(
                 "CImportExportUtils",
                 "%1 has %2 pages. A note holds %3: its first %3 pages were imported.")
                 .arg(QStringLiteral("A rather long document name of a manual.pdf"))
                 .arg(1250)
                 .arg(500));
     }},
    {"the import's replace question",
     [] {
         auto prompt = std::make_unique<FileExistDialog>();
         prompt->m_strPath = QStringLiteral("/home/someone/Documents/Meeting notes 2026.kvx");
         prompt->m_nMessageKind = 1;
         prompt->m_bNoNotify = true;
         return std::unique_ptr<QWidget>(std::move(prompt));
     }},
    {"the import's replace question for many",
     [] {
         auto prompt = std::make_unique<FileExistDialog>();
         prompt->m_strPath = QStringLiteral("/home/someone/Documents/Meeting notes 2026.kvx");
         prompt->m_nMessageKind = 0;
         prompt->m_bSingleItem = false;
         prompt->m_bNoNotify = true;
         return std::unique_ptr<QWidget>(std::move(prompt));
     }},
    {"a two-text notice",
     [] { return FitOneButton(KavelString(57344), KavelString(2264), KavelString(2000)); }},
    {"an OK/Cancel question",
     [] {
         auto box = std::make_unique<CYesNoDialog>();
         box->SetMessage(KavelString(2210));
         return std::unique_ptr<QWidget>(std::move(box));
     }},
    {"the save question",
     [] {
         auto box = std::make_unique<CYesNoCancelDialog>();
         box->m_strMessage = KavelString(2183);
         return std::unique_ptr<QWidget>(std::move(box));
     }},
    {"a long Yes/No/Cancel question",
     [] {
         auto box = std::make_unique<CYesNoCancelDialog>();
         box->m_strMessage = KavelString(2000);
         return std::unique_ptr<QWidget>(std::move(box));
     }},
    {"About", [] { return std::make_unique<CHelpAbout>(); }},
    {"the clip-art chooser", [] { return std::make_unique<CObjectClipartShapeSelectDlg>(); }},
    {"the sync service change", [] { return std::make_unique<COptionSyncChange>(); }},
    {"the note password prompt", [] { return std::make_unique<CCheckPasswordDlg>(); }},
    {"the drive install question", [] { return std::make_unique<CGDInstallDialog>(); }},
    {"the rename box",
     [] {
         auto dialog = std::make_unique<CRenameDlg>();
         dialog->m_strName = QStringLiteral("Meeting notes");
         dialog->m_strCaption = KavelString(59414);
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"the tag rename", [] { return std::make_unique<CTagRename>(); }},
    {"the tags deletion", [] { return std::make_unique<CTagsDelete>(); }},
    {"a deletion of notes and folders",
     [] {
         auto dialog = std::make_unique<CDeleteMessage>();
         dialog->m_nKind = CDeleteMessage::kDelete;
         dialog->m_nNotes = 3;
         dialog->m_nFolders = 2;
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"the lock password", [] { return std::make_unique<CEnterLock>(); }},
    {"the unlock password", [] { return std::make_unique<CEnterUnlock>(); }},
    {"the welcome", [] { return std::make_unique<CWelcomeDlg>(); }},
    {"the voice tag rename",
     [] {
         auto dialog = std::make_unique<CVoiceTagRenameDlg>();
         // Called by hand because the test shows this dialog with show() and does not run DoModal.
         dialog->OnInitDialog();
         return std::unique_ptr<QWidget>(std::move(dialog));
     }},
    {"the zoom", [] { return std::make_unique<CZoomTo>(); }},
    {"the page type", [] { return std::make_unique<CAddPageType>(); }},
    {"the page index", [] { return std::make_unique<CPageIndexDlg>(); }},
    {"the note's tags", [] { return std::make_unique<CTagDlg>(); }},
    {"the preset list", [] { return std::make_unique<CPresetListDialog>(); }},
};

// GoogleTest finds this through the namespace of the argument's type, so it has to stay beside
// FitDialogCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FitDialogCase& dialog, std::ostream* out) {
    *out << dialog.name;
}

class DialogTextFitTest : public ::testing::TestWithParam<FitDialogCase> {
protected:
    // Runs before the test body, and so before make() builds the dialog.
    void SetUp() override { InitDialogGlobals(); }
};

TEST_P(DialogTextFitTest, EveryTextShowsWhole) {
    std::unique_ptr<QWidget> dialog = GetParam().make();
    dialog->show();
    // Lets the events posted by show() run, so that the controls are measured after layout work
    // done in response to them.
    QCoreApplication::processEvents();
    // This has to stop the test: FitCutTexts skips invisible controls, so a dialog that did not
    // open would pass with nothing measured.
    ASSERT_TRUE(dialog->isVisible());
    // A window with a title bar has a title.
    if (!(dialog->windowFlags() & Qt::FramelessWindowHint) && dialog->windowType() != Qt::Popup) {
        // Frameless windows and pop-ups are left out of this check, as they have no title bar to
        // put a title in.
        EXPECT_FALSE(dialog->windowTitle().isEmpty());
    }
    const std::vector<std::string> cut = FitCutTexts(dialog.get());
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    // Showing it again lays it out again, with the same result.
    const QSize size = dialog->size();
    dialog->hide();
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->size(), size);
    EXPECT_TRUE(FitCutTexts(dialog.get()).empty());
    dialog->hide();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTextFitTest, ::testing::ValuesIn(kFitDialogs),
                         [](const ::testing::TestParamInfo<FitDialogCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in a test name
                             // and needs it unique within the suite: "an OK/Cancel question"
                             // becomes anOKCancelquestion. Two rows whose names differ just in
                             // spaces or punctuation would collide.
                             std::string name;
                             // The cast below is needed because isalnum is undefined for negative
                             // values, which a plain char may hold.
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// FitCutTexts reads buttons and labels but not the captions of a tab bar, so those are pinned
// here.
TEST(ClipArtChooserTextTest, TheTabsAndTitleHaveTheirTexts) {
    CObjectClipartShapeSelectDlg dialog;
    dialog.show();
    QCoreApplication::processEvents();
    // tabText() answers an index out of range with an empty string; asserting the count first
    // makes a lost tab fail as such.
    ASSERT_EQ(dialog.TabBar()->count(), 2);
    EXPECT_EQ(dialog.TabBar()->tabText(0), QStringLiteral("Clip art"));
    EXPECT_EQ(dialog.TabBar()->tabText(1), QStringLiteral("Shape"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Illustration"));
}

// A label's text that needs more lines than its fixed place pushes what lies below it down and
// makes the window taller by as much; a short one leaves the layout as it was.
TEST(FitWindowTextsTest, ATallerLabelPushesTheRestDownAndGrowsTheWindow) {
    // The window has no layout object and is not shown, so the places change just where
    // FitWindowTexts moves them. It is on the stack and deletes its children, hence the plain new
    // calls.
    QWidget window;
    window.setFixedSize(300, 120);
    auto* label = new QLabel(&window);
    label->setWordWrap(true);
    label->setGeometry(20, 10, 200, 20);
    // Starts at the label's height, to its right, so it does not lie below the label and must stay
    // put when the label grows.
    auto* beside = new QPushButton(QStringLiteral("X"), &window);
    beside->setGeometry(240, 10, 40, 26);
    auto* below = new QPushButton(QStringLiteral("OK"), &window);
    below->setGeometry(200, 80, 86, 26);
    label->setText(QStringLiteral("short"));
    EXPECT_EQ(FitWindowTexts(&window), 0);
    EXPECT_EQ(below->geometry(), QRect(200, 80, 86, 26));
    EXPECT_EQ(window.size(), QSize(300, 120));

    label->setText(QString(QStringLiteral("many words in a row ")).repeated(8));
    // Measured with the font in use, so the expected numbers hold whatever font the machine has.
    const int need = label->heightForWidth(200);
    // Guards the test itself: a text that took up hardly any lines would not exercise the growth.
    ASSERT_GT(need, 3 * label->fontMetrics().lineSpacing());
    const int grow = FitWindowTexts(&window);
    // The label was 20 high, so the growth is what it needs beyond that. If it needs 100, the
    // result is 80: the lower button goes from 80 to 160 and the window from 120 to 200 high.
    EXPECT_EQ(grow, need - 20);
    EXPECT_EQ(label->geometry(), QRect(20, 10, 200, need));
    EXPECT_EQ(below->geometry(), QRect(200, 80 + grow, 86, 26));
    EXPECT_EQ(beside->geometry(), QRect(240, 10, 40, 26));
    EXPECT_EQ(window.size(), QSize(300, 120 + grow));
    EXPECT_TRUE(TextFitsControl(label));
    // Calling it a second time finds the texts fitting and adds nothing, which a dialog shown
    // repeatedly depends on.
    EXPECT_EQ(FitWindowTexts(&window), 0);
}

// A one-line label wider than its place widens within the window; too wide for the window, it
// wraps and grows down.
TEST(FitWindowTextsTest, AWideLabelWidensThenWraps) {
    // The first text fits the window once its label is widened; the second, 30 repeats of a
    // phrase, cannot fit on one line, so both ways of making room are covered.
    QWidget window;
    window.setFixedSize(400, 100);
    auto* label = new QLabel(QStringLiteral("A heading rather wider"), &window);
    label->setGeometry(20, 10, 60, 30);
    FitWindowTexts(&window);
    EXPECT_EQ(label->width(), label->sizeHint().width());
    EXPECT_FALSE(label->wordWrap());
    EXPECT_TRUE(TextFitsControl(label));

    label->setText(QString(QStringLiteral("a heading far too wide ")).repeated(30));
    FitWindowTexts(&window);
    EXPECT_TRUE(label->wordWrap());
    // The label keeps its left edge at 20 and leaves the same 20 free on the right: 400 - 20 - 20
    // = 360.
    EXPECT_EQ(label->width(), 400 - 20 - 20);
    EXPECT_TRUE(TextFitsControl(label));
    EXPECT_GT(window.height(), 100);
}

// A button whose caption is too wide grows toward the window's middle, and the button beside it
// in its row moves along.
TEST(FitWindowTextsTest, AWideButtonGrowsInwardAndItsNeighbourMoves) {
    // The row ends 14 pixels before the right edge (358 + 86 = 444 of 458), and 10 pixels part the
    // buttons, so there is room to grow on the left alone.
    QWidget window;
    window.setFixedSize(458, 100);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setGeometry(262, 60, 86, 26);
    auto* cancel = new QPushButton(QStringLiteral("Cancel the whole thing"), &window);
    cancel->setGeometry(358, 60, 86, 26);
    // Without this a narrow font could let the caption fit from the start, and the checks below
    // would prove nothing.
    ASSERT_FALSE(TextFitsControl(cancel));
    FitWindowTexts(&window);
    EXPECT_TRUE(TextFitsControl(cancel));
    // QRect::right() is the last pixel inside, x + width - 1, hence the - 1. The right edge stays
    // at 443, so the added width goes to the left.
    EXPECT_EQ(cancel->geometry().right(), 358 + 86 - 1);
    // The neighbour has to make way by moving and not by shrinking: its width is checked on the
    // next line.
    EXPECT_LT(ok->geometry().right(), cancel->geometry().left());
    EXPECT_EQ(ok->width(), 86);
}

// A picture button draws its pictures; its window text, a name it never shows, moves nothing.
TEST(FitWindowTextsTest, APictureButtonKeepsItsPlace) {
    QWidget window;
    window.setFixedSize(200, 100);
    auto* button = new CSelectButton(&window);
    // Far wider than the 20 pixel button, so if this text were measured the button could not pass
    // as fitting, and it would be moved or widened.
    button->setText(QStringLiteral("a long name the button never shows"));
    button->setGeometry(170, 10, 20, 20);
    EXPECT_TRUE(TextFitsControl(button));
    EXPECT_EQ(FitWindowTexts(&window), 0);
    EXPECT_EQ(button->geometry(), QRect(170, 10, 20, 20));
}

}  // namespace
