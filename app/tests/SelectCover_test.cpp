/*
 * Runs the cover and template dialog in its modes: covers alone, templates alone, and the
 * first-run wizard that goes from covers to templates. Open() writes the stored choices, builds
 * the dialog and shows it; a test then clicks, types or sends it messages and compares the result
 * code, the focus and the settings file. The options object is global, so the fixture swaps its
 * own in and puts the previous one back. Templates go by their position in the catalogue, portrait
 * ones first (0 to 12), then landscape (13 to 17).
 */
#include "FileManager/SelectCover.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <climits>
#include <memory>
#include <string>

#include "Application.h"
#include "AssetRows.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Common/TemplateGroupList.h"
#include "FileManager/CoverGroupListCtrl.h"
#include "Template/Template.h"
#include "WindowTestSupport.h"
#include "kavel_test/Golden.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"

namespace {

// Builds the catalogue from the table of template rows. The running number i becomes a template's
// position, so the order of the table fixes the positions that the tests use.
std::unique_ptr<ControlCore::Template> WizardCatalogue() {
    auto t = std::make_unique<ControlCore::Template>();
    // Titles are given as string ids and turned into text through this function.
    t->setTranslator([](int id) { return KavelString(id).toStdString(); });
    int i = 0;
    for (const asset_rows::TemplateNoteRow& row : asset_rows::kTemplateNotes)
        t->addTemplate(row.titleStringId, std::string(row.path), row.previewId, row.thumbnailId,
                       row.portrait, i++, row.noteResourceId);
    return t;
}

// The ways to open the dialog. kTemplates and kTemplatesStored list the same templates but differ
// in whether OK writes the choice to the settings; kLandscape and kPortrait list just one
// orientation.
enum class Mode { kCovers, kTemplates, kTemplatesStored, kLandscape, kPortrait, kWizard };

// Gives each test its own settings folder, options object and catalogue, and helpers that reach
// the dialog's controls.
class SelectCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallCoverSources();
        options_ = new CNoteOptions(QString::fromStdString(dir_ / "Kavel.conf"),
                                    QString::fromStdString(dir_ / "autostart"),
                                    QString::fromStdString(dir_ / "Kavel_Data"));
        // Hands back the options object installed before, which TearDown() needs to restore it.
        previous_ = ReplaceNoteOptions(options_);
        catalogue_ = WizardCatalogue();
    }
    void TearDown() override {
        // The dialog goes first, while the options and the catalogue it works with still exist.
        dialog_.reset();
        // Puts the old options back and deletes the ones that were installed, which are this
        // test's.
        delete ReplaceNoteOptions(previous_);
    }
    // Covers are stored as numbers that each end in a backslash, so the default checks cover 3.
    // May be called again in one test: the new dialog replaces the last one.
    void Open(Mode mode, const QString& covers = QStringLiteral("3\\"), int storedTemplate = 4) {
        // Stored before the dialog is built, because the covers it checks at first come from these
        // values.
        options_->SetDefaultCoverName(covers);
        options_->SetDefaultTemplateIndex(storedTemplate);
        dialog_ = std::make_unique<CSelectCover>(catalogue_.get());
        switch (mode) {
            case Mode::kCovers:
                dialog_->SetChangeCoverMode();
                break;
            case Mode::kTemplates:
                // The first argument says whether OK stores the template (1) or just returns it
                // (0); the second picks the list: 0 for both orientations, 1 for portrait, 2 for
                // landscape.
                dialog_->SetChangeTemplateMode(0, 0);
                break;
            case Mode::kTemplatesStored:
                dialog_->SetChangeTemplateMode(1, 0);
                break;
            case Mode::kLandscape:
                dialog_->SetChangeTemplateMode(0, 2);
                break;
            case Mode::kPortrait:
                dialog_->SetChangeTemplateMode(0, 1);
                break;
            case Mode::kWizard:
                dialog_->SetWizardMode();
                break;
        }
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        // The tests read the focus widget, and Qt has one only while a window of the program is
        // active.
        dialog_->activateWindow();
        QApplication::processEvents();
    }
    QPushButton* B(int id) const { return dialog_->Button(id); }
    // Asks whether the widget would show with the dialog, so the answer holds also after the
    // dialog has ended.
    bool Visible(QWidget* w) const { return w->isVisibleTo(dialog_.get()); }
    CTemplateGroupList* Templates() const { return dialog_->TemplateList(); }
    CCoverGroupListCtrl* Covers() const { return dialog_->CoverList(); }
    // A key as the focus widget receives it.
    void Key(Qt::Key key) {
        // Goes to whatever has the focus at that moment, so a test that checks Tab also decides
        // where the next key lands.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : dialog_.get(), key);
    }
    void Focus(QWidget* w) {
        w->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w; }, 2000));
    }
    int Result() const { return dialog_->result(); }
    bool Ended() const { return !dialog_->isVisible(); }
    // What the settings file holds.
    QVariant Stored(const char* key) const {
        // Opened by path, so the value comes from the settings and not from a field of options_.
        QSettings file(QString::fromStdString(dir_ / "Kavel.conf"), QSettings::IniFormat);
        return file.value(QStringLiteral("Settings/") + QLatin1String(key));
    }
    QString StoredCovers() const { return Stored("DefaultCoverName").toString(); }
    int StoredTemplate() const { return Stored("DefaultTemplateIndex").toInt(); }
    void ClickCover(int item) {
        // A real click in the middle of the item, so it passes through the list's own mouse
        // handling and toggles the check.
        QTest::mouseClick(Covers()->viewport(), Qt::LeftButton, {},
                          Covers()->visualRect(Covers()->model()->index(item, 0)).center());
    }
    void Post(int message, intptr_t wParam, intptr_t lParam, const QPoint& point = {}) {
        // Just the preview message carries a point, the corner asked for; the others get an empty
        // value.
        SendKavelMessage(dialog_.get(), message, wParam, lParam,
                         message == UM_TEMPLATE_PREVIEW ? QVariant(point) : QVariant());
    }

    kavel_test::TempDir dir_;
    CNoteOptions* options_ = nullptr;
    CNoteOptions* previous_ = nullptr;
    std::unique_ptr<ControlCore::Template> catalogue_;
    std::unique_ptr<CSelectCover> dialog_;
};

TEST_F(SelectCoverTest, EscapeOnEitherFirstRunScreenLeavesTheTransparentCoverOnly) {
    for (bool onTemplates : {false, true}) {
        // Covers 1 and 4 and template 6 are stored beforehand, so both a change and the lack of
        // one can be seen.
        Open(Mode::kWizard, QStringLiteral("1\\4\\"), 6);
        EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Select cover style"));
        ASSERT_TRUE(Visible(B(CSelectCover::IDC_NEXT)));
        EXPECT_TRUE(B(CSelectCover::IDC_NEXT)->isEnabled());
        if (onTemplates) {
            B(CSelectCover::IDC_NEXT)->click();
            EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Select template style"));
            Focus(Templates());
        } else {
            Focus(Covers());
        }
        Key(Qt::Key_Escape);
        EXPECT_TRUE(Ended()) << onTemplates;
        EXPECT_EQ(Result(), -1);
        // On the second screen Next has already stored the covers, and Escape still replaces them
        // with cover 0 alone.
        EXPECT_EQ(StoredCovers(), QStringLiteral("0\\"));
        EXPECT_EQ(StoredTemplate(), 6);
    }
}

TEST_F(SelectCoverTest, NextStoresTheCoversAndEscapeAfterBackOverwritesThem) {
    Open(Mode::kWizard, QString());
    // Nothing is stored, so no cover is checked and there is nothing to go on with.
    EXPECT_FALSE(B(CSelectCover::IDC_NEXT)->isEnabled());
    ClickCover(2);
    ClickCover(5);
    EXPECT_TRUE(B(CSelectCover::IDC_NEXT)->isEnabled());
    B(CSelectCover::IDC_NEXT)->click();
    // Next writes at once, both to the file and to the list in memory, without waiting for Done.
    EXPECT_EQ(StoredCovers(), QStringLiteral("2\\5\\"));
    EXPECT_EQ(options_->m_defaultCoverList, (std::vector<unsigned>{2, 5}));
    EXPECT_TRUE(Visible(B(CSelectCover::IDC_BACK)));
    EXPECT_TRUE(Visible(B(CSelectCover::IDC_DONE)));
    // Done stays off until a template is selected.
    EXPECT_FALSE(B(CSelectCover::IDC_DONE)->isEnabled());
    EXPECT_FALSE(Visible(Covers()));
    B(CSelectCover::IDC_BACK)->click();
    EXPECT_TRUE(Visible(Covers()));
    // The checks survive the way to the template screen and back.
    EXPECT_TRUE(Covers()->m_checked[2] && Covers()->m_checked[5]);
    Focus(Covers());
    Key(Qt::Key_Escape);
    EXPECT_EQ(Result(), -1);
    EXPECT_EQ(StoredCovers(), QStringLiteral("0\\"));
}

TEST_F(SelectCoverTest, TheWizardStoresTheTemplateOnDone) {
    Open(Mode::kWizard, QStringLiteral("1\\"), 0);
    B(CSelectCover::IDC_NEXT)->click();
    Templates()->SelectItem(15);
    EXPECT_TRUE(B(CSelectCover::IDC_DONE)->isEnabled());
    B(CSelectCover::IDC_DONE)->click();
    // A chosen template is returned as 10 plus its place in the list, here 10 + 15, which keeps it
    // apart from the small codes such as 1 for the covers' OK.
    EXPECT_EQ(Result(), 25);
    EXPECT_EQ(StoredTemplate(), 15);
    EXPECT_EQ(StoredCovers(), QStringLiteral("1\\"));
}

TEST_F(SelectCoverTest, NextAndOkFollowTheCoversTheStoredValueChecks) {
    // What counts is whether a cover of the list gets checked, not whether the text is empty: 12
    // alone names none, while 9 together with 12 still checks cover 9. The long text is 2500 times
    // two characters, 5000 in all.
    const struct {
        QString stored;
        bool enabled;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("0\\"), true},
        {QStringLiteral("12\\"), false},                // no cover of the list: nothing to store
        {QStringLiteral("3\\").repeated(2500), false},  // past the settings' bound: empty
        {QStringLiteral("9\\12\\"), true},
    };
    for (const auto& c : cases) {
        for (Mode mode : {Mode::kWizard, Mode::kCovers}) {
            Open(mode, c.stored);
            QPushButton* button =
                B(mode == Mode::kWizard ? CSelectCover::IDC_NEXT : CSelectCover::IDC_OK);
            EXPECT_EQ(button->isEnabled(), c.enabled) << c.stored.left(20).toStdString();
        }
    }
}

TEST_F(SelectCoverTest, OkOfTheCoversStaysDisabledWhileNoneIsChecked) {
    Open(Mode::kCovers, QString());
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Change default cover"));
    EXPECT_EQ(dialog_->Caption(CSelectCover::IDC_COVER_CAPTION)->text(), KavelString(127));
    EXPECT_FALSE(Visible(B(CSelectCover::IDC_NEXT)));
    EXPECT_TRUE(Visible(B(CSelectCover::IDC_CANCEL)));
    QPushButton* ok = B(CSelectCover::IDC_OK);
    EXPECT_FALSE(ok->isEnabled());
    ClickCover(7);
    EXPECT_TRUE(ok->isEnabled());
    // The second click takes the check away again, and OK must follow it back to disabled.
    ClickCover(7);
    EXPECT_FALSE(ok->isEnabled());
    ClickCover(0);
    ClickCover(9);
    ok->click();
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(StoredCovers(), QStringLiteral("0\\9\\"));
    EXPECT_EQ(options_->m_defaultCoverList, (std::vector<unsigned>{0, 9}));
}

TEST_F(SelectCoverTest, CancelAndTheCloseBoxStoreNothing) {
    Open(Mode::kCovers, QStringLiteral("4\\"));
    // A check that differs from the stored value, so that Cancel has something to throw away.
    ClickCover(6);
    B(CSelectCover::IDC_CANCEL)->click();
    // The Cancel button gives -1, while Escape and the close box give 2 in these modes; callers
    // can tell them apart.
    EXPECT_EQ(Result(), -1);
    EXPECT_EQ(StoredCovers(), QStringLiteral("4\\"));
    Open(Mode::kCovers, QStringLiteral("4\\"));
    Focus(Covers());
    Key(Qt::Key_Escape);  // the dialog's own cancel in this mode
    EXPECT_EQ(Result(), 2);
    Open(Mode::kTemplatesStored);
    dialog_->close();
    EXPECT_EQ(Result(), 2);
    EXPECT_EQ(StoredTemplate(), 4);
}

TEST_F(SelectCoverTest, TemplatesOkReturnsAndStoresTheChosenTemplate) {
    // The result is 10 plus the place in the shown list. In the landscape list item 1 gives 11,
    // although that template has position 14 in the catalogue. The stored value stays at Open()'s
    // default of 4 except in the mode that stores.
    const struct {
        Mode mode;
        int item;
        int result;
        int stored;
        const char* title;
    } cases[] = {
        {Mode::kTemplatesStored, 7, 17, 7, "Change Default Template"},
        {Mode::kTemplatesStored, 17, 27, 17, "Change Default Template"},
        {Mode::kTemplates, 3, 13, 4, "Templates"},
        {Mode::kLandscape, 1, 11, 4, "Add templates"},
    };
    for (const auto& c : cases) {
        Open(c.mode);
        EXPECT_EQ(dialog_->windowTitle(), QString::fromUtf8(c.title));
        QPushButton* ok = B(CSelectCover::IDC_OK);
        // Template 4 is stored, yet the list opens with nothing selected, so OK waits for a
        // choice.
        EXPECT_FALSE(ok->isEnabled());
        Templates()->SelectItem(c.item);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        EXPECT_EQ(Result(), c.result) << c.title;
        EXPECT_EQ(StoredTemplate(), c.stored) << c.title;
    }
}

TEST_F(SelectCoverTest, ADoubleClickActsAsDoneAndStoresNothingForANewNote) {
    Open(Mode::kTemplates, QStringLiteral("3\\"), 2);
    CTemplateGroupList* list = Templates();
    // The double click both selects item 9 and ends the dialog, giving 10 + 9.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->ItemRect(9).center());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Result(), 19);
    EXPECT_EQ(StoredTemplate(), 2);
    EXPECT_EQ(StoredCovers(), QStringLiteral("3\\"));
}

TEST_F(SelectCoverTest, TheLandscapeListSelectsThePreviewedTemplate) {
    Open(Mode::kLandscape);
    ASSERT_EQ(Templates()->ItemCount(), 5);
    EXPECT_EQ(dialog_->windowTitle(), KavelString(3723));
    EXPECT_EQ(Templates()->geometry().top(), 0);
    // The message carries the catalogue position, and the landscape list starts at 13, so 14 is
    // item 1.
    Post(UM_TEMPLATE_PREVIEW, 14, 0, Templates()->ItemRect(1).topLeft());
    ASSERT_NE(dialog_->Preview(), nullptr);
    // Landscape previews are 215 by 150, portrait ones the other way round.
    EXPECT_EQ(dialog_->Preview()->size(), QSize(215, 150));
    // The position comes in lParam here, but in wParam when the preview opens.
    Post(UM_TEMPLATE_PREVIEW_CLOSED, 1, 14);
    EXPECT_EQ(dialog_->Preview(), nullptr);
    EXPECT_EQ(Templates()->SelectedItem(), 1);
    EXPECT_TRUE(B(CSelectCover::IDC_OK)->isEnabled());
    // The focus moves on to OK, so Enter can confirm the previewed template at once.
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_OK));
}

TEST_F(SelectCoverTest, AClosedPreviewOfAPositionTheListLacksSelectsNothing) {
    // Positions just past or before each list: the portrait one ends at 12 and the landscape one
    // runs from 13 to 17, so 3 would give item 3 - 13 = -10 there.
    const struct {
        Mode mode;
        intptr_t position;
    } cases[] = {{Mode::kPortrait, 13},      {Mode::kPortrait, 17},  {Mode::kLandscape, 3},
                 {Mode::kLandscape, 18},     {Mode::kTemplates, 18}, {Mode::kTemplates, -2},
                 {Mode::kTemplates, INT_MAX}};
    for (const auto& c : cases) {
        Open(c.mode);
        // A preview must be open first, because the closing message is ignored without one.
        Post(UM_TEMPLATE_PREVIEW, 0, 0, QPoint(10, 10));
        ASSERT_NE(dialog_->Preview(), nullptr);
        Post(UM_TEMPLATE_PREVIEW_CLOSED, 1, c.position);
        EXPECT_EQ(dialog_->Preview(), nullptr);
        EXPECT_EQ(Templates()->SelectedItem(), -1) << c.position;
        EXPECT_FALSE(B(CSelectCover::IDC_OK)->isEnabled());
    }
    // Without a popup the message does nothing at all.
    Open(Mode::kTemplates);
    Post(UM_TEMPLATE_PREVIEW_CLOSED, 1, 3);
    EXPECT_EQ(Templates()->SelectedItem(), -1);
}

TEST_F(SelectCoverTest, ThePreviewStaysInsideTheList) {
    Open(Mode::kTemplatesStored);
    // In screen coordinates, like the geometry of the popup, which is a window of its own.
    const QRect list(Templates()->mapToGlobal(QPoint(0, 0)), Templates()->size());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Corners inside the list, at its edges and far off the screen, so the popup has to be pulled
    // back from each side.
    const QPoint corners[] = {{0, 0},
                              {500, 0},
                              {669, 300},
                              {-30000, -30000},
                              {30000, 30000},
                              {60000, 70000},
                              {screen.width(), screen.height()},
                              {screen.width() * 2, 10}};
    // 12 and 13 are the last portrait and the first landscape position, 17 is the last template;
    // 18 and 1000 are past the end and still open a popup of the landscape size.
    for (int position : {0, 12, 13, 17, 18, 1000}) {
        for (const QPoint& corner : corners) {
            Post(UM_TEMPLATE_PREVIEW, position, 0, corner);
            CTemplatePreviewDialog* preview = dialog_->Preview();
            ASSERT_NE(preview, nullptr);
            const QRect r = preview->geometry();
            EXPECT_EQ(r.size(), position < 13 ? QSize(150, 215) : QSize(215, 150));
            EXPECT_EQ(preview->Position(), position);
            // A strip of 18 pixels at the right of the list stays free. The edges are worked out
            // as left plus width because QRect::right() is one less.
            EXPECT_LE(r.left() + r.width(), list.left() + list.width() - 18)
                << position << " " << corner.x();
            EXPECT_LE(r.top() + r.height(), list.top() + list.height()) << corner.y();
            // The list here is 331 high and a popup at most 215, so the bound is the list's top.
            // If the list were lower than the popup, the popup could rise above it, with the
            // bottom edges level.
            EXPECT_GE(r.top(), std::min(list.top(), list.top() + list.height() - r.height()));
        }
    }
    // A large picture scaled once to the popup's size; none for a position without one.
    Post(UM_TEMPLATE_PREVIEW, 2, 0, QPoint(0, 0));
    EXPECT_EQ(dialog_->Preview()->BackgroundImage().size(), QSize(150, 215));
    EXPECT_NE(qAlpha(dialog_->Preview()->BackgroundImage().pixel(75, 100)), 0);
    // A negative position opens nothing, and the preview that was still open is gone as well.
    Post(UM_TEMPLATE_PREVIEW, -1, 0);
    EXPECT_EQ(dialog_->Preview(), nullptr);
    Post(UM_TEMPLATE_PREVIEW, -2, 0);
    EXPECT_EQ(dialog_->Preview(), nullptr);
}

TEST_F(SelectCoverTest, MovingTheDialogClosesThePreview) {
    Open(Mode::kTemplatesStored);
    Post(UM_TEMPLATE_PREVIEW, 5, 0, QPoint(0, 0));
    ASSERT_NE(dialog_->Preview(), nullptr);
    dialog_->move(dialog_->pos() + QPoint(40, 30));
    // The move may be reported later by the window system, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->Preview() == nullptr; }, 2000));
}

TEST_F(SelectCoverTest, EnableDoneFollowsTheListsReport) {
    // An lParam of 1 turns Done off and the other values tried turn it on, -1 and 0 included. The
    // second row of 1 checks the change from on to off.
    const struct {
        intptr_t lParam;
        bool enabled;
    } cases[] = {{1, false}, {-1, true}, {0, true}, {1, false}, {1000, true}};
    Open(Mode::kWizard);
    B(CSelectCover::IDC_NEXT)->click();
    for (const auto& c : cases) {
        Post(UM_ENABLE_DONE, 3, c.lParam);
        EXPECT_EQ(B(CSelectCover::IDC_DONE)->isEnabled(), c.enabled) << c.lParam;
    }
}

// The cover screen's keys, one row per rule.
TEST_F(SelectCoverTest, CoverScreenKeys) {
    // Gives the row of the selected cover or -1. The current index alone is not enough, since
    // clearing the selection leaves it where it was.
    auto selected = [this] {
        const QModelIndex i = Covers()->currentIndex();
        return i.isValid() && Covers()->selectionModel()->isSelected(i) ? i.row() : -1;
    };
    // Moves the current index and the selection together, as selected() needs both.
    auto select = [this](int item) {
        Covers()->selectionModel()->setCurrentIndex(Covers()->model()->index(item, 0),
                                                    QItemSelectionModel::ClearAndSelect);
    };
    Open(Mode::kWizard, QStringLiteral("1\\"));
    Focus(Covers());
    // The covers run from 0 to 9 and the keys do not wrap at either end. With nothing selected
    // (-1), Right picks the first cover and Left does nothing.
    const struct {
        int start;
        Qt::Key key;
        int after;
    } moves[] = {{0, Qt::Key_Left, 0},  {4, Qt::Key_Left, 3},   {9, Qt::Key_Right, 9},
                 {4, Qt::Key_Right, 5}, {-1, Qt::Key_Right, 0}, {-1, Qt::Key_Left, -1}};
    for (const auto& m : moves) {
        if (m.start >= 0)
            select(m.start);
        else
            Covers()->clearSelection();
        Key(m.key);
        EXPECT_EQ(selected(), m.after) << m.start << " " << m.key;
    }
    // Space and Enter on the list toggle the selected cover.
    select(6);
    Key(Qt::Key_Space);
    EXPECT_TRUE(Covers()->m_checked[6]);
    // The second toggle leaves cover 1 as the one checked cover, which the Tab steps below rely
    // on.
    Key(Qt::Key_Return);
    EXPECT_FALSE(Covers()->m_checked[6]);
    // Tab: to Next when it is enabled, back to the list from anywhere else; Enter on Next.
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_NEXT));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Covers());
    ClickCover(1);  // none checked: Next is off and Tab stays on the list
    ASSERT_FALSE(B(CSelectCover::IDC_NEXT)->isEnabled());
    Focus(Covers());
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Covers());
    // Checks cover 1 again, because Next has to be enabled before it can take the focus.
    ClickCover(1);
    Focus(B(CSelectCover::IDC_NEXT));
    Key(Qt::Key_Return);
    EXPECT_TRUE(Visible(Templates()));
    EXPECT_FALSE(Ended());
}

TEST_F(SelectCoverTest, CoverOnlyScreenTabCycleAndEnter) {
    Open(Mode::kCovers, QStringLiteral("2\\"));
    Focus(Covers());
    // The stored cover 2 keeps OK enabled, so Tab stops there on its way to Cancel.
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_OK));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_CANCEL));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Covers());
    Focus(B(CSelectCover::IDC_OK));
    Key(Qt::Key_Return);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(StoredCovers(), QStringLiteral("2\\"));
}

// The template screen's keys, one row per rule.
TEST_F(SelectCoverTest, TemplateScreenKeys) {
    Open(Mode::kTemplatesStored);
    CTemplateGroupList* list = Templates();
    Focus(list);
    // Left and Right go through the items one by one and stop at 0 and 17. Up from 13, 14 or 15
    // goes to 12, the last portrait template, and Down from 12 enters the landscape ones at 13.
    // Where there is nowhere to go, as with Up from 2 or Down from 16, the selection stays.
    const struct {
        int start;
        Qt::Key key;
        int after;
    } moves[] = {
        {0, Qt::Key_Left, 0},    {5, Qt::Key_Left, 4},   {17, Qt::Key_Right, 17},
        {12, Qt::Key_Right, 13}, {13, Qt::Key_Up, 12},   {14, Qt::Key_Up, 12},
        {15, Qt::Key_Up, 12},    {2, Qt::Key_Up, 2},     {0, Qt::Key_Up, 0},
        {12, Qt::Key_Down, 13},  {11, Qt::Key_Down, 12}, {16, Qt::Key_Down, 16},
        {17, Qt::Key_Down, 17},
    };
    for (const auto& m : moves) {
        list->SelectItem(m.start);
        Key(m.key);
        EXPECT_EQ(list->SelectedItem(), m.after) << m.start << " " << m.key;
    }
    // Tab: list, OK, Cancel, list; back on the list with nothing selected, item 0 is.
    list->ClearItemSelection();
    Focus(list);
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_OK));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_CANCEL));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->SelectedItem(), 0);
    // Enter with OK enabled is Done.
    list->SelectItem(8);
    Key(Qt::Key_Return);
    // The same as a click on OK: 10 + 8, and this mode stores the template.
    EXPECT_EQ(Result(), 18);
    EXPECT_EQ(StoredTemplate(), 8);
}

TEST_F(SelectCoverTest, WizardTemplateScreenTabAndEnter) {
    Open(Mode::kWizard, QStringLiteral("1\\"), 3);
    B(CSelectCover::IDC_NEXT)->click();
    CTemplateGroupList* list = Templates();
    Focus(list);
    Key(Qt::Key_Tab);  // nothing selected, Done off: Back, then back to the list
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_BACK));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);
    // Coming back to the list by Tab selected the first template, and with it Done came on.
    EXPECT_EQ(list->SelectedItem(), 0);
    EXPECT_TRUE(B(CSelectCover::IDC_DONE)->isEnabled());
    Key(Qt::Key_Tab);
    // With Done on, the second Tab from the list reaches it.
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), B(CSelectCover::IDC_DONE));
    // Enter on Back goes back; on the list with a template it is Done.
    Focus(B(CSelectCover::IDC_BACK));
    Key(Qt::Key_Return);
    EXPECT_TRUE(Visible(Covers()));
    B(CSelectCover::IDC_NEXT)->click();
    // The template selected before going back is still selected, so Done is on right away.
    EXPECT_TRUE(B(CSelectCover::IDC_DONE)->isEnabled());
    Focus(list);
    Key(Qt::Key_Return);
    // Template 0 gives 10 + 0, and it replaces the stored 3.
    EXPECT_EQ(Result(), 10);
    EXPECT_EQ(StoredTemplate(), 0);
}

TEST_F(SelectCoverTest, LayoutOfTheScreens) {
    Open(Mode::kCovers);
    EXPECT_EQ(dialog_->size(), QSize(656, 455));
    // The buttons are 86 wide with a gap of 8 (463 + 86 = 549, then 557), and 13 pixels stay free
    // at the right: 656 - 643. The wider template screen keeps the same distances.
    EXPECT_EQ(B(CSelectCover::IDC_OK)->geometry(), QRect(463, 417, 86, 26));
    EXPECT_EQ(B(CSelectCover::IDC_CANCEL)->geometry(), QRect(557, 417, 86, 26));
    EXPECT_EQ(dialog_->Line(CSelectCover::IDC_UPPER_LINE)->geometry(), QRect(0, 82, 651, 1));
    EXPECT_EQ(dialog_->Line(CSelectCover::IDC_LOWER_LINE)->geometry(), QRect(0, 413, 651, 1));
    // The list ends at 100 + 313 = 413, just where the lower line is drawn.
    EXPECT_EQ(Covers()->geometry(), QRect(5, 100, 646, 313));
    Open(Mode::kTemplatesStored);
    EXPECT_EQ(dialog_->size(), QSize(674, 455));
    EXPECT_FALSE(Visible(dialog_->Line(CSelectCover::IDC_UPPER_LINE)));
    EXPECT_EQ(Templates()->geometry(), QRect(0, 83, 669, 331));
    EXPECT_TRUE(Visible(dialog_->Caption(CSelectCover::IDC_TEMPLATE_CAPTION)));
    Open(Mode::kTemplates);
    EXPECT_FALSE(Visible(dialog_->Caption(CSelectCover::IDC_TEMPLATE_CAPTION)));
    // Without the caption the list starts at the top and takes over its 83 pixels; the lower edge
    // stays at 414.
    EXPECT_EQ(Templates()->geometry(), QRect(0, 0, 669, 414));
    Open(Mode::kWizard);
    B(CSelectCover::IDC_NEXT)->click();
    EXPECT_EQ(dialog_->size(), QSize(674, 455));
    EXPECT_EQ(B(CSelectCover::IDC_DONE)->geometry(), QRect(575, 417, 86, 26));
    EXPECT_EQ(B(CSelectCover::IDC_BACK)->geometry(), QRect(481, 417, 86, 26));
    EXPECT_EQ(dialog_->Line(CSelectCover::IDC_UPPER_LINE)->geometry(), QRect(0, 82, 669, 1));
}

TEST_F(SelectCoverTest, TheShownFlagIsSetWhileTheDialogShows) {
    Open(Mode::kCovers);
    EXPECT_EQ(DialogShownFlag(), 1);
    // The flag must fall when the dialog ends, not when the object is deleted, which happens
    // later.
    B(CSelectCover::IDC_CANCEL)->click();
    EXPECT_EQ(DialogShownFlag(), 0);
}

TEST_F(SelectCoverTest, ARefusedStoreIsLoggedAndTheDialogStillEnds) {
    // The settings file's folder is a file: no write can succeed.
    QFile blocker(QString::fromStdString(dir_ / "blocker"));
    // An ordinary file where a folder is needed makes the write fail whatever rights the user
    // running the tests has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = QString::fromStdString(dir_ / "blocker/Kavel.conf");
    auto* refusing = new CNoteOptions(file, QString::fromStdString(dir_ / "autostart"),
                                      QString::fromStdString(dir_ / "Kavel_Data"));
    // The fixture's options are kept aside here and must be installed again at the end, because
    // TearDown() deletes whatever is installed then.
    CNoteOptions* mine = ReplaceNoteOptions(refusing);
    EXPECT_FALSE(refusing->SetDefaultCoverName(QStringLiteral("1\\")));
    EXPECT_FALSE(refusing->SetDefaultTemplateIndex(3));
    // Starts after the two direct calls above, so the lines found below come from the dialogs.
    kavel_test::LogCapture log(0);
    for (int mode : {0, 1}) {
        // Built by hand, because Open() writes its start values through options_, which is not the
        // installed object here.
        dialog_ = std::make_unique<CSelectCover>(catalogue_.get());
        if (mode == 0)
            dialog_->SetChangeCoverMode();
        else
            dialog_->SetChangeTemplateMode(1, 0);
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        if (mode == 0) {
            Covers()->toggleCheck(3);
            B(CSelectCover::IDC_OK)->click();
            // The result is the same as after a store that worked, so a caller does not learn of
            // the failure from it.
            EXPECT_EQ(Result(), 1);
        } else {
            Templates()->SelectItem(5);
            B(CSelectCover::IDC_OK)->click();
            EXPECT_EQ(Result(), 15);
        }
        EXPECT_TRUE(Ended());
    }
    EXPECT_TRUE(log.Has("DefaultCoverName could not be written to the settings file"));
    EXPECT_TRUE(log.Has("DefaultTemplateIndex could not be written to the settings file"));
    // The dialog must be gone before the options that were installed while it ran are deleted.
    dialog_.reset();
    delete ReplaceNoteOptions(mine);
}

TEST_F(SelectCoverTest, BothScreensLookAsStored) {
    // The stored pictures include text, so the face is pinned here and the dialog's font set
    // below; another font would change the pixels.
    kavel_app_test::PinUiFace();
    const struct {
        bool templates;
        const char* golden;
    } cases[] = {{false, "select_cover_covers"}, {true, "select_cover_templates"}};
    for (const auto& c : cases) {
        // Covers 1 and 4 are checked so that the picture shows both kinds of item.
        options_->SetDefaultCoverName(QStringLiteral("1\\4\\"));
        dialog_ = std::make_unique<CSelectCover>(catalogue_.get());
        dialog_->SetWizardMode();
        dialog_->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        if (c.templates) {
            B(CSelectCover::IDC_NEXT)->click();
            Templates()->SelectItem(3);
        }
        QApplication::processEvents();
        const QImage image =
            dialog_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Checked first, so that a wrong size stops the test before the pixels are compared.
        ASSERT_EQ(image.size(), QSize(c.templates ? 674 : 656, 455));
        // The line length in bytes is passed along with the size, since rows of a QImage can be
        // padded.
        kavel_test::ExpectGolden(
            kavel_test::kGoldenDir, "kavel_app", c.golden,
            kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                  static_cast<int>(image.bytesPerLine())));
    }
    InitDialogGlobals();
}

}  // namespace
