/*
 * Drives a one-line edit and its drop-down list of candidates with real Qt key, mouse, focus and
 * input-method events, then checks the text, the list and what the edit reports to its owner. The
 * fixture puts the edit on a strip inside a shown, active window and loads ten strings after Init.
 * A typical test sets or types text, reads the open list through Shown(), and compares the calls
 * kept by RecordingEditOwner. Results that come from timers are awaited with a time limit, while
 * results due at once are checked without waiting.
 */
#include "Note/ACEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/SelectButton.h"
#include "kavel_test/TempDir.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// The tag strip's side of a chip: records what the edit tells and answers its questions.
class RecordingEditOwner : public IACEditOwner {
public:
    // Stores a copy, so the record stays good whatever later happens to the string behind the
    // pointer.
    void OnACEditInputEnded(CACEdit*, QString* text) override { ended.push_back(*text); }
    void OnACEditCloseBox(CACEdit* edit) override { closed.push_back(edit); }
    void OnACEditUpdate(int wParam, int ctrlId) override { updates.push_back({wParam, ctrlId}); }
    // Counts the question as well as answering it. A test can then wait until the edit has asked,
    // and only afterwards check that nothing happened.
    int IsTagBeingTyped() override {
        ++typingAsked;
        return typing;
    }
    // A null rectangle unless a test sets one.
    QRect GetStatusBarRect() override { return status; }

    struct Update {
        int wParam, ctrlId;
        bool operator==(const Update&) const = default;
    };
    std::vector<QString> ended;
    std::vector<CACEdit*> closed;
    std::vector<Update> updates;
    int typing = 0;
    int typingAsked = 0;
    QRect status;
};

// Answers the refused-character box as soon as it shows, keeping its message.
class BoxAnswerer {
public:
    // An interval of 0 fires on each pass of the event loop, including the nested loop a modal box
    // runs. That is how the box gets answered while the call that opened it is still blocked, so
    // this object must be made before that call.
    BoxAnswerer() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null for no modal widget or another kind of one. Then, or while the
            // box is not yet visible, the next tick tries again.
            auto* box = qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            // Message and title are read before done(), which ends the box and lets the blocked
            // caller go on.
            messages.push_back(box->m_strMessage);
            titles.push_back(box->windowTitle());
            box->done(IDOK);
        });
        m_timer.start();
    }
    std::vector<QString> messages;
    std::vector<QString> titles;

private:
    // The timer's lambda holds this object's pointer. As a member the timer dies with the object,
    // so no tick can come later.
    QTimer m_timer;
};

// Comes back as ctrlId in the updates, which shows that the edit reports its own id.
constexpr int kEditId = 77;

class ACEditTest : public ::testing::Test {
protected:
    // Builds parents before children, shows the window before asking for focus, and calls Init
    // before adding strings, because strings added before Init are dropped. The window owns the
    // strip and the strip owns the edit, so destroying the window frees both.
    void SetUp() override {
        LoadKavelPictures();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 400, 200);
        strip = new QWidget(window.get());
        strip->setGeometry(0, 150, 400, 30);
        // The strip must be able to take the focus: ending the input hands it over from the edit,
        // and a test checks for it there.
        strip->setFocusPolicy(Qt::StrongFocus);
        edit = new CACEdit(kEditId, strip);
        edit->setGeometry(10, 4, 120, 22);
        edit->SetOwner(&owner);
        window->show();
        window->activateWindow();
        // Without an active window the edit would not get the keyboard focus that the next steps
        // and most key tests rely on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        edit->Init();
        // Deliberately out of order: 한국, 할일, 하나 go in like this but are expected back as 하나, 한국,
        // 할일, so the tests also cover the sorting.
        for (const char* text :
             {"Data", "tag", "한국", "할일", "하나", "과제", "닭", "달구지", "가나가다", "호수"})
            edit->AddSearchString(QString::fromUtf8(text));
        List().SetMode(true);
        // Drops whatever the setup caused, so the first update a test sees is its own.
        owner.updates.clear();
    }
    // Detaches the owner before the window destroys the edit, so nothing is reported during
    // destruction. The owner is declared before the window and therefore outlives it.
    void TearDown() override { edit->SetOwner(nullptr); }

    CACListWnd& List() { return edit->GetList(); }
    // A hidden list counts as empty whatever strings it still holds, so an empty result means that
    // nothing is offered to the user.
    std::vector<QString> Shown() {
        if (List().isHidden()) return {};
        const QStringList& list = List().GetDisplayList();
        return {list.begin(), list.end()};
    }
    static std::vector<QString> Texts(std::initializer_list<const char*> texts) {
        std::vector<QString> out;
        for (const char* t : texts) out.push_back(QString::fromUtf8(t));
        return out;
    }
    // Sends a composition with no commit string, as an input method does in the middle of a
    // syllable. An empty text ends the composition.
    void Preedit(const QString& text) {
        QInputMethodEvent event(text, {});
        QApplication::sendEvent(edit, &event);
    }

    RecordingEditOwner owner;
    std::unique_ptr<QWidget> window;
    QWidget* strip = nullptr;
    CACEdit* edit = nullptr;
};

TEST_F(ACEditTest, ListsTheCandidatesThatMatchWhatIsTyped) {
    // With anywhere set, "ta" is found inside "Data" at 2; without it only "tag", which starts
    // with it, is left. "한" also finds 하나, because its final ㄴ may still move on to the next
    // syllable. "가다" misses 가나가다: 가 is found at 0, 나 follows it instead of 다, and the later 가 is
    // not tried. "나가" matches from 1.
    const struct {
        const char* typed;
        bool anywhere;
        std::vector<QString> shown;
    } cases[] = {
        {"ta", true, Texts({"Data", "tag"})},
        {"ta", false, Texts({"tag"})},
        {"TA", true, Texts({"Data", "tag"})},
        {"하", true, Texts({"하나", "한국", "할일"})},
        {"한", true, Texts({"하나", "한국"})},
        {"고", true, Texts({"과제"})},
        {"닭", true, Texts({"달구지", "닭"})},
        {"ㅎ", true, Texts({"하나", "한국", "할일", "호수"})},
        {"ㅏ", true, {}},
        {"가다", true, {}},
        {"나가", true, Texts({"가나가다"})},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        List().SetMode(c.anywhere);
        edit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(List().isHidden(), c.shown.empty());
        EXPECT_EQ(edit->m_strText, QString::fromUtf8(c.typed));
        // Empties the edit so that the next case starts from a closed list and its text is a real
        // change.
        edit->clear();
        EXPECT_TRUE(List().isHidden());
    }
    // The first case typed "ta", so the first update must be a typed one carrying the edit's id.
    EXPECT_EQ(owner.updates.front(), (RecordingEditOwner::Update{CACEdit::kUpdateTyped, kEditId}));
}

TEST_F(ACEditTest, TheSyllableBeingComposedMatchesLikeATypedOne) {
    for (const char* syllable : {"하", "한"}) {
        SCOPED_TRACE(syllable);
        edit->setText(QString::fromUtf8(syllable));
        // What the list gives for the finished syllable becomes the expected result for the same
        // syllable while it is composed.
        const std::vector<QString> typed = Shown();
        edit->clear();
        Preedit(QString::fromUtf8(syllable));
        // Qt leaves the composition out of the edit's text.
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(edit->ComposedText(), QString::fromUtf8(syllable));
        EXPECT_EQ(Shown(), typed);
        EXPECT_FALSE(typed.empty());
        // Ending the composition without a commit leaves no text at all, so the list has to close.
        Preedit(QString());
        EXPECT_TRUE(List().isHidden());
    }
}

TEST_F(ACEditTest, NineMatchesShowEightRowsAndTheKeysWrap) {
    // One more than kMaxRows, the smallest count that needs a scroll bar.
    for (int i = 1; i <= 9; ++i) edit->AddSearchString(QStringLiteral("item%1").arg(i));
    edit->setText(QStringLiteral("item"));
    ASSERT_EQ(Shown().size(), 9u);
    // The 2 is the frame, one pixel above the rows and one below.
    EXPECT_EQ(List().height(), CACListWnd::kMaxRows * List().GetItemHeight() + 2);
    EXPECT_EQ(List().GetVisibleItems(), CACListWnd::kMaxRows);
    EXPECT_TRUE(List().IsScrollBarShown());
    // Opening the list selects nothing. From -1, Up goes to the last item, index 8, and Down from
    // there wraps round to 0.
    EXPECT_EQ(List().GetSelected(), -1);

    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(List().GetSelected(), 8);
    EXPECT_EQ(edit->text(), QStringLiteral("item9"));
    EXPECT_FALSE(List().isHidden());
    EXPECT_EQ(owner.updates.back(), (RecordingEditOwner::Update{CACEdit::kUpdatePicked, kEditId}));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(List().GetSelected(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("item1"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("item9"));
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(edit->text(), QStringLiteral("item1"));
    // Selects index 8. With 8 of 9 rows visible the top index becomes 9 - 8 = 1, which the wait
    // below looks for.
    QTest::keyClick(edit, Qt::Key_End);
    EXPECT_EQ(edit->text(), QStringLiteral("item9"));
    // The animated scroll brings the last row into view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return List().GetTopIndex() == 1; }, 2000));
    // A pick written into the edit does not filter again.
    EXPECT_EQ(Shown().size(), 9u);
}

TEST_F(ACEditTest, SearchListsOfNoneAndOfTenThousand) {
    // With no strings at all, typing must leave the list closed.
    edit->RemoveSearchAll();
    edit->setText(QStringLiteral("ta"));
    EXPECT_TRUE(List().isHidden());
    EXPECT_EQ(List().GetSearchListSize(), 0);
    edit->clear();

    // Added from the highest number down, so the expected order can only come from sorting. The
    // padding to four digits makes "tag99" match exactly tag9900 to tag9999, 100 items; without it
    // tag99 and tag990 to tag999 would match too.
    for (int i = 9999; i >= 0; --i)
        edit->AddSearchString(QStringLiteral("tag%1").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(List().GetSearchListSize(), 10000);
    edit->setText(QStringLiteral("tag99"));
    const std::vector<QString> shown = Shown();
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown.front(), QStringLiteral("tag9900"));
    EXPECT_EQ(shown.back(), QStringLiteral("tag9999"));
    // Too long to animate: End scrolls at once.
    QTest::keyClick(edit, Qt::Key_End);
    EXPECT_EQ(edit->text(), QStringLiteral("tag9999"));
    // 100 - 8 = 92, checked with no wait because this scroll must already be finished.
    EXPECT_EQ(List().GetTopIndex(), 100 - CACListWnd::kMaxRows);
}

TEST_F(ACEditTest, ReturnClosesTheListThenEndsTheInputKeepingTheText) {
    QTest::keyClicks(edit, QStringLiteral("ta"));
    ASSERT_FALSE(List().isHidden());
    // With the list open, Return only closes it: the owner hears nothing and the edit stays
    // writable and focused.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(List().isHidden());
    EXPECT_TRUE(owner.ended.empty());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(edit->hasFocus());

    // With the list closed, Return ends the input: the owner gets the text, the edit turns
    // read-only and the focus goes to the strip.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(owner.ended.size(), 1u);
    EXPECT_EQ(owner.ended[0], QStringLiteral("ta"));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->m_bCommit, 0);
    EXPECT_TRUE(strip->hasFocus());
}

TEST_F(ACEditTest, EscapeClosesTheListThenReportsAnEmptyText) {
    QTest::keyClicks(edit, QStringLiteral("ta"));
    ASSERT_FALSE(List().isHidden());
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(List().isHidden());
    EXPECT_TRUE(owner.ended.empty());
    // The second Escape ends the input just as the second Return does, but the owner gets an empty
    // string in place of "ta".
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_EQ(owner.ended.size(), 1u);
    EXPECT_TRUE(owner.ended[0].isEmpty());
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(ACEditTest, AKeepInputButtonTakingTheFocusKeepsTheText) {
    // The flag sits on the button that takes the focus, not on the edit. With 1 the owner gets
    // "tag", with 0 an empty text; either way the input ends and the list closes.
    const struct {
        int keep;
        const char* reported;
    } cases[] = {{1, "tag"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        owner.ended.clear();
        // The previous round ended the input and left the edit read-only, so it is opened again
        // before it gets the focus.
        edit->setReadOnly(false);
        edit->setFocus();
        edit->setText(QStringLiteral("tag"));
        auto* button = new CSelectButton(strip);
        button->setGeometry(200, 4, 20, 20);
        button->show();
        // A new button does not keep the text; the flag has to be set, and before the focus moves,
        // since the report is made at that moment.
        EXPECT_EQ(button->m_bKeepEditText, 0);
        button->m_bKeepEditText = c.keep;
        button->setFocus();
        ASSERT_EQ(owner.ended.size(), 1u);
        EXPECT_EQ(owner.ended[0], QString::fromUtf8(c.reported));
        EXPECT_TRUE(List().isHidden());
        delete button;
    }
}

TEST_F(ACEditTest, RefusedCharactersAreTakenBackHoweverTheyArrive) {
    // Only the colon is refused here, yet the whole paste is taken back: the result is "ab", not
    // "abxy".
    QGuiApplication::clipboard()->setText(QStringLiteral("x:y"));
    // Four ways in: a single key, a typed string, a paste and an input-method commit. They share
    // one set of checks, so a refusal that covered only key presses would fail here.
    const std::vector<std::function<void()>> arrivals = {
        [this] { QTest::keyClick(edit, ':'); },
        [this] { QTest::keyClicks(edit, QStringLiteral("|")); },
        [this] { edit->paste(); },
        [this] {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("a<b"));
            QApplication::sendEvent(edit, &commit);
        },
    };
    int index = 0;
    for (const auto& arrive : arrivals) {
        SCOPED_TRACE(index++);
        edit->setText(QStringLiteral("ab"));
        owner.ended.clear();
        // Made before the text arrives, because the box blocks the call that opens it.
        BoxAnswerer answerer;
        arrive();
        ASSERT_EQ(answerer.messages.size(), 1u);
        EXPECT_EQ(answerer.messages[0], CACEdit::RefusedCharMessage());
        EXPECT_TRUE(answerer.messages[0].startsWith(
            QStringLiteral("File names cannot contain the following characters :\n")));
        EXPECT_EQ(answerer.titles[0], QStringLiteral("Kavel"));
        EXPECT_EQ(edit->text(), QStringLiteral("ab"));
        EXPECT_EQ(edit->m_strText, QStringLiteral("ab"));
        // The box takes the activation from the window, but that must not count as leaving the
        // edit: it stays writable, and no end of input is reported.
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_TRUE(owner.ended.empty());
        EXPECT_EQ(edit->m_bModal, 0);
        // The activation returns some time after the box closes, so it is awaited before checking
        // which widget has the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(window->focusWidget(), edit);
    }
    // Allowed text still goes in.
    QTest::keyClicks(edit, QStringLiteral("c"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

TEST_F(ACEditTest, MovingTheWindowClosesTheList) {
    edit->setText(QStringLiteral("ta"));
    ASSERT_FALSE(List().isHidden());
    // Shown without taking the activation: the input goes on.
    QCoreApplication::processEvents();
    ASSERT_FALSE(List().isHidden());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    // The list is still open right after the move, since it finds out by polling. The wait allows
    // five polling periods.
    window->move(window->pos() + QPoint(40, 10));
    // The list watches the window every kOwnerCheckMs.
    EXPECT_FALSE(List().isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return List().isHidden(); }, 5 * CACListWnd::kOwnerCheckMs));
    // Closing also resets the selection and the scroll position, so the next opening starts from
    // the top with nothing selected.
    EXPECT_EQ(List().GetSelected(), -1);
    EXPECT_EQ(List().GetTopIndex(), 0);
}

TEST_F(ACEditTest, TheListOpensBelowOrAboveTheEdit) {
    const QRect screen = edit->screen()->geometry();
    const QPoint editTop = edit->mapToGlobal(QPoint(0, 0));
    // The status rectangle is the only thing that differs between the cases. With no rectangle, or
    // one 300 pixels above the screen's bottom, the list opens below the edit; at 100 pixels it
    // opens above.
    const struct {
        QRect status;
        bool above;
    } cases[] = {
        {QRect(), false},
        {QRect(0, screen.bottom() - 300, 400, 20), false},
        {QRect(0, screen.bottom() - 100, 400, 20), true},
    };
    for (const auto& c : cases) {
        owner.status = c.status;
        edit->setText(QStringLiteral("ta"));
        const QRect placed = List().geometry();
        EXPECT_EQ(placed.left(), editTop.x());
        EXPECT_EQ(placed.width(), edit->width());
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the + 1. The list must touch the edit with no gap or overlap.
        if (c.above)
            EXPECT_EQ(placed.bottom() + 1, editTop.y());
        else
            EXPECT_EQ(placed.top(), editTop.y() + edit->height());
        edit->clear();
    }
}

TEST_F(ACEditTest, AClickPicksAnItemAndTheListClosesAfterAPause) {
    edit->setText(QStringLiteral("ta"));
    ASSERT_EQ(Shown(), Texts({"Data", "tag"}));
    owner.updates.clear();
    // Row 0 is "Data" and row 1 is "tag".
    QTest::mouseClick(&List(), Qt::LeftButton, {}, List().ItemRect(1).center());
    EXPECT_EQ(edit->text(), QStringLiteral("tag"));
    EXPECT_EQ(owner.updates.back(), (RecordingEditOwner::Update{CACEdit::kUpdatePicked, kEditId}));
    // The list stays open just after the click, and closes by itself once the pause is over. The
    // wait allows four times that pause.
    EXPECT_FALSE(List().isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return List().isHidden(); }, 4 * CACListWnd::kPickPauseMs));
}

TEST_F(ACEditTest, TheGripResizesTheListForItsNextOpenings) {
    edit->setText(QStringLiteral("ta"));
    ASSERT_FALSE(List().isHidden());
    const QSize before = List().size();
    const QPoint grip = List().GripRect().center();
    // A drag follows Qt's rules for buttons: the press names the left button and holds it, the
    // move names none but still holds it, and the release names it with none held.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(List().mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&List(), &event);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
    // The size changes by exactly the distance dragged, and closing and reopening the list must
    // not go back to the old size.
    EXPECT_EQ(List().size(), before + QSize(60, 40));
    edit->clear();
    edit->setText(QStringLiteral("ta"));
    EXPECT_EQ(List().size(), before + QSize(60, 40));
}

// The pointer moving over a widget, sent to it directly: a synthesised move to where the
// pointer already is would be dropped.
void MoveOver(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sent directly for the same reason as the move: the real pointer never was over the widget.
void Leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

TEST_F(ACEditTest, AReadOnlyChipShowsItsCloseBoxWhileHovered) {
    edit->setReadOnly(true);
    MoveOver(edit, QPoint(40, 10));
    // The hover flag is set some time after the move, so it is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->m_bHover == 1; }, 2000));
    auto box = KavelPicture(CACEdit::kCloseBoxPicture);
    ASSERT_NE(box->GetGdiplusBitmap(), nullptr);
    const QImage shown = edit->grab().toImage();
    // The close box fills the last kCloseBoxSize pixels of the edit's width and starts at its top
    // edge. So pixel (4, 0) of the picture has to show up at (right + 4, 0).
    const int right = edit->width() - CACEdit::kCloseBoxSize;
    EXPECT_EQ(QColor(shown.pixel(right + 4, 0)), QColor(box->GetGdiplusBitmap()->pixel(4, 0)));

    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(right + 4, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.closed.size() == 1u; }, 2000));
    EXPECT_EQ(owner.closed[0], edit);

    // Off the box, or while a tag is being typed, nothing closes.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, 10));
    Leave(edit);
    EXPECT_EQ(edit->m_bHover, 0);
    owner.typing = 1;
    // The count restarts here so that the wait ends only when the edit has asked again. The flag
    // is checked after that, once the edit has had its answer; checked earlier, it would be 0
    // whatever the answer.
    owner.typingAsked = 0;
    MoveOver(edit, QPoint(40, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.typingAsked > 0; }, 2000));
    EXPECT_EQ(edit->m_bHover, 0);
    // Lets a close that is still queued arrive, so that the count of one covers both clicks.
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.closed.size(), 1u);
}

TEST_F(ACEditTest, BeforeInitNothingIsMatched) {
    // Lives on the stack although it has a parent: it is destroyed when the test returns, before
    // the strip, and takes itself off the strip's children.
    CACEdit fresh(5, strip);
    RecordingEditOwner other;
    fresh.SetOwner(&other);
    EXPECT_EQ(fresh.GetKind(), -1);
    fresh.AddSearchString(QStringLiteral("tag"));
    // The string is dropped, not kept until Init.
    EXPECT_EQ(fresh.GetList().GetSearchListSize(), 0);
    fresh.setText(QStringLiteral("ta"));
    EXPECT_TRUE(fresh.GetList().isHidden());
    EXPECT_TRUE(other.updates.empty());
    fresh.Init();
    EXPECT_EQ(fresh.GetKind(), 1);
    // The owner is declared after the edit and so is destroyed first; the edit has to let go of it
    // before that.
    fresh.SetOwner(nullptr);
}

TEST_F(ACEditTest, TheSeparatedModeCompletesTheWordAtTheCaret) {
    edit->m_nMode = CACEdit::kModeSeparated;
    edit->SetSeparators(QStringLiteral(", "));
    edit->SetPrefixChar(u'#');
    edit->RemoveSearchAll();
    for (const char* text : {"tag", "team", "data"}) edit->AddSearchString(QString::fromUtf8(text));
    List().SetMode(false);
    // In "ab #te" with the caret at 6, the word runs from the space to the caret: "#te". Without
    // its prefix, "te" finds "team", and a pick replaces just that word, giving "ab #team" with
    // "#team" selected. In "#ta, x" the text after the comma stays. "te" without the # offers
    // nothing.
    const struct {
        const char* text;
        int caret;
        std::vector<QString> shown;
        const char* picked;
        const char* selected;
    } cases[] = {
        {"ab #te", 6, Texts({"team"}), "ab #team", "#team"},
        {"#ta, x", 3, Texts({"tag"}), "#tag, x", "#tag"},
        {"ab te", 5, {}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        edit->setText(QString::fromUtf8(c.text));
        edit->setCursorPosition(c.caret);
        edit->setText(edit->text());  // a change with the caret in place
        QTest::keyClick(edit, Qt::Key_Right);
        QTest::keyClick(edit, Qt::Key_Left);
        edit->setCursorPosition(c.caret);
        // Type the last character again so the word is read at the caret.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Puts back the character just deleted: for a caret at 6 this is index 5, the "e" of
        // "#te". The text ends up unchanged, but the last change happened at the caret.
        QTest::keyClicks(edit, QString::fromUtf8(c.text).mid(c.caret - 1, 1));
        EXPECT_EQ(Shown(), c.shown);
        if (c.picked == nullptr) continue;
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.picked));
        EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.selected));
        edit->clear();
    }
}

// A scratch folder: two files, a folder, a hidden file and a link to the folder.
struct ScratchFolder {
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before a test lists the folder.
    ScratchFolder() {
        std::ofstream(dir / "alpha.txt") << "a";
        std::ofstream(dir / "alto") << "b";
        std::ofstream(dir / ".alhidden") << "c";
        std::filesystem::create_directory(dir / "alps");
        std::filesystem::create_directory_symlink(dir / "alps", dir / "alink");
    }
    QString Path() const { return QString::fromStdString(dir.path()); }
    kavel_test::TempDir dir;
};

TEST_F(ACEditTest, TheFileSystemModeListsTheFolderBeingTyped) {
    ScratchFolder folder;
    const QString base = folder.Path() + QLatin1Char('/');
    // A folder is listed with a trailing slash. The link to a folder has none and counts as a
    // file: it stays when directories are left out and disappears when files are.
    const struct {
        int bits;
        std::vector<QString> shown;
    } cases[] = {
        {0, {base + "alink", base + "alpha.txt", base + "alps/", base + "alto"}},
        {CACEdit::kModeNoDirectories, {base + "alink", base + "alpha.txt", base + "alto"}},
        {CACEdit::kModeNoFiles, {base + "alps/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        edit->RemoveSearchAll();
        edit->clear();
        edit->m_nMode = CACEdit::kModeFileSystem | c.bits;
        // A new folder listing each time: another folder first.
        edit->ReadDirectory(QStringLiteral("/"));
        QTest::keyClicks(edit, base + QStringLiteral("al"));
        EXPECT_EQ(Shown(), c.shown);
        // Every visible entry starts with "al", so the filter removes none and the list read from
        // the folder must be as long as the one shown.
        EXPECT_EQ(List().GetSearchListSize(), static_cast<int>(c.shown.size()));
    }
    // A pick drops the folder's trailing slash.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), base + QStringLiteral("alps"));
    // Hidden entries are never listed.
    edit->clear();
    edit->m_nMode = CACEdit::kModeFileSystem;
    // ".al" would match ".alhidden" if hidden entries were read at all.
    QTest::keyClicks(edit, base + QStringLiteral(".al"));
    EXPECT_TRUE(List().isHidden());
}

TEST_F(ACEditTest, TheStartDirectoryModeListsBareNames) {
    ScratchFolder folder;
    edit->m_nMode = CACEdit::kModeFileSystem | CACEdit::kModeStartDirectory;
    // Reads the folder explicitly, so a bare "alp" can be matched without typing a path. The names
    // read replace the fixture's ten strings, as the full list at the end shows.
    edit->ReadDirectory(folder.Path());
    edit->setText(QStringLiteral("alp"));
    EXPECT_EQ(Shown(), Texts({"alpha.txt", "alps/"}));
    // An arrow key in the empty edit opens the whole list when asked to.
    edit->clear();
    // Added to the mode, so the bits set earlier stay on.
    edit->m_nMode |= CACEdit::kModeShowAllOnKey;
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(Shown(), Texts({"alink", "alpha.txt", "alps/", "alto"}));
}

}  // namespace

namespace {

// How many pixels of a picture have exactly this colour.
int CountColour(const QImage& image, QColor colour) {
    // Only exact matches count, so a blended pixel at a glyph's edge would be missed.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour) ++count;
    return count;
}

TEST_F(ACEditTest, TheListDrawsTheMatchAndTheSelectionInTheirColours) {
    // Both strings contain "HHHH" but only the first contains "ta", so the two searches below give
    // two rows and then one.
    edit->RemoveSearchAll();
    edit->AddSearchString(QStringLiteral("HHHHtaHHHH"));
    edit->AddSearchString(QStringLiteral("HHHHHHHH"));
    List().SetMode(true);
    // Glyphs without antialiasing: their pixels have the pen's colour exactly.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias);
    List().setFont(font);
    edit->setText(QStringLiteral("HHHH"));
    ASSERT_EQ(Shown().size(), 2u);
    const QColor match(0, 128, 198);
    const QColor selection(250, 230, 250);
    const int h = List().GetItemHeight();
    QImage shown = List().grab().toImage();
    // The frame in the text colour, the matched part of each row in the match colour, no row
    // selected.
    EXPECT_EQ(QColor(shown.pixel(0, 0)), List().palette().color(QPalette::WindowText));
    // Rows start at y = 1, below the frame line: the first covers 1 to h and the second starts at
    // 1 + h. Each must show some of the match colour.
    EXPECT_GT(CountColour(shown.copy(0, 1, shown.width(), h), match), 0);
    EXPECT_GT(CountColour(shown.copy(0, 1 + h, shown.width(), h), match), 0);
    EXPECT_EQ(CountColour(shown, selection), 0);

    // Only the matched part: the same row with a match inside it.
    edit->setText(QStringLiteral("ta"));
    shown = List().grab().toImage();
    ASSERT_EQ(Shown().size(), 1u);
    const int inside = CountColour(shown, match);
    EXPECT_GT(inside, 0);
    // Two letters match and eight do not, so the text colour has to outweigh the match colour. If
    // the whole row were drawn as a match, this would fail.
    EXPECT_GT(CountColour(shown, List().palette().color(QPalette::WindowText)), inside);

    // Selects the single row, whose background is then read at x = 1, the first pixel inside the
    // frame, at its top and halfway down.
    QTest::keyClick(edit, Qt::Key_Down);
    shown = List().grab().toImage();
    // The selected row's background, from the left edge of the row.
    EXPECT_EQ(QColor(shown.pixel(1, 1)), selection);
    EXPECT_EQ(QColor(shown.pixel(1, 1 + h / 2)), selection);
}

}  // namespace
