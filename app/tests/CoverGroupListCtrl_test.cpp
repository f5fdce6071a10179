/*
 * Drives the cover list control as a user would, with settings text, mouse moves, clicks and focus
 * changes, and checks its flags, its hovered item, its pixels and the messages its parent
 * receives. The fixture swaps in its own settings object, kept in a temporary directory, before
 * each test and puts the former one back afterwards. The list takes its checked covers from those
 * settings when it is constructed, so the default covers must be set first. Tests that need a real
 * window go through Show, then translate an item number into a viewport point and compare state or
 * rendered pixels before and after the action.
 */
#include "FileManager/CoverGroupListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <array>
#include <string>

#include "Application.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "FileManager/DrawCover.h"
#include "kavel_test/TempDir.h"

namespace {

// The wizard's stand-in: records the program messages it receives.
class RecordingParent : public QWidget {
public:
    std::vector<int> messages;

protected:
    // Program messages are consumed here and kept in order of arrival, so a test can compare both
    // their number and their values. Other events must go on to QWidget, or showing, layout and
    // activation would stop working.
    bool event(QEvent* e) override {
        if (e->type() == CKavelMessageEvent::EventType()) {
            messages.push_back(static_cast<CKavelMessageEvent*>(e)->message);
            return true;
        }
        return QWidget::event(e);
    }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Returning false lets the event go on to the watched widget, so counting does not suppress
    // the painting itself.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class CoverListTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallCoverSources();
        options_ = new CNoteOptions(QString::fromStdString(dir_ / "Kavel.conf"),
                                    QString::fromStdString(dir_ / "autostart"),
                                    QString::fromStdString(dir_ / "Kavel_Data"));
        previous_ = ReplaceNoteOptions(options_);
    }
    // ReplaceNoteOptions hands back the object it displaces. Here that is the one SetUp installed,
    // so the delete frees options_ and previous_ is current again.
    void TearDown() override { delete ReplaceNoteOptions(previous_); }

    // The parent with the list and a button, shown and active.
    void Show(const QString& defaultCovers) {
        options_->SetDefaultCoverName(defaultCovers);
        parent_ = std::make_unique<RecordingParent>();
        auto* layout = new QVBoxLayout(parent_.get());
        // The list and the button are children of parent_, which deletes them; list_ and button_
        // are only borrowed pointers.
        list_ = new CCoverGroupListCtrl(parent_.get());
        button_ = new QPushButton(QStringLiteral("Next"), parent_.get());
        layout->addWidget(list_);
        layout->addWidget(button_);
        parent_->resize(700, 400);
        parent_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent_.get()));
        parent_->activateWindow();
        // Keyboard focus is given only inside an active window, so the focus test depends on this
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(parent_.get()));
    }
    QPoint CentreOf(int item) const {
        return list_->visualRect(list_->model()->index(item, 0)).center();
    }
    // Where the check box of an item lies on the viewport.
    QPoint CheckBoxOf(int item) const {
        const QRect r = list_->visualRect(list_->model()->index(item, 0));
        return QPoint(r.center().x() - CCoverGroupListCtrl::kIconWidth / 2 + 74, r.top() + 21);
    }
    // Renders the viewport into an image of the same size, so a point from visualRect or CentreOf
    // can be used directly as a pixel position.
    QImage Viewport() const {
        QImage image(list_->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        list_->viewport()->render(&image);
        return image;
    }

    kavel_test::TempDir dir_;
    CNoteOptions* options_ = nullptr;
    CNoteOptions* previous_ = nullptr;
    std::unique_ptr<RecordingParent> parent_;
    CCoverGroupListCtrl* list_ = nullptr;
    QPushButton* button_ = nullptr;
};

using Flags = std::array<bool, 10>;

TEST_F(CoverListTest, TheDefaultCoversSettingChecksTheListedCovers) {
    const struct {
        QString value;
        Flags checked;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("0\\"), {true}},
        {QStringLiteral("1\\4\\7\\"), {false, true, false, false, true, false, false, true}},
        // 12 is outside the list and leaves every other flag alone.
        {QStringLiteral("1\\12\\"), {false, true}},
        // Read by entries, not by pairs of characters: "12" is skipped whole and 3 is read.
        {QStringLiteral("12\\3\\"), {false, false, false, true}},
        {QStringLiteral("9\\9\\9\\"),
         {false, false, false, false, false, false, false, false, false, true}},
        // The settings' list rule: text without a number and a negative number read as 0.
        {QStringLiteral("abc\\"), {true}},
        {QStringLiteral("-1\\"), {true}},
        // The settings object reads no value longer than its text bound: none checked.
        {QString(10000, QLatin1Char('3')), {}},
        {QStringLiteral("3\\").repeated(5000), {}},
    };
    for (const auto& c : cases) {
        // The setting must be in place before the list below is built, which is why each case gets
        // a new list. In the last case "3\" repeated 5000 times makes 10000 characters; were it
        // read, cover 3 would be checked.
        options_->SetDefaultCoverName(c.value);
        CCoverGroupListCtrl list;
        // Only the first 40 characters go into the failure message, since two of the values are
        // 10000 long.
        EXPECT_EQ(list.m_checked, c.checked) << c.value.left(40).toStdString();
        EXPECT_EQ(list.count(), 10);
    }
}

TEST_F(CoverListTest, TheTileHasTheCheckBoxOfItsFlag) {
    const QImage cover(86, 133, QImage::Format_ARGB32_Premultiplied);
    const QImage checked = CCoverGroupListCtrl::fitBitmapWithCheck(cover, true);
    const QImage unchecked = CCoverGroupListCtrl::fitBitmapWithCheck(cover, false);
    // The tile is 10 pixels wider than the 86 pixel cover and has the same height.
    ASSERT_EQ(checked.size(), QSize(96, 133));
    // The point (74, 21) lies in the check box, counted from the tile's top left corner.
    EXPECT_NE(checked.pixel(74, 21), unchecked.pixel(74, 21));
    // Outside the box both are the same; without a cover the shadow still lies there.
    EXPECT_EQ(checked.pixel(30, 100), unchecked.pixel(30, 100));
    EXPECT_EQ(CCoverGroupListCtrl::fitBitmapWithCheck(QImage(), false).size(), QSize(96, 133));
    EXPECT_NE(qAlpha(CCoverGroupListCtrl::fitBitmapWithCheck(QImage(), false).pixel(30, 100)), 0);
    EXPECT_EQ(qAlpha(checked.pixel(2, 2)), 0);
}

TEST_F(CoverListTest, AClickOnACoverTogglesItAndTellsTheParentOnce) {
    Show(QStringLiteral("2\\"));
    const QImage before = list_->itemImage(2);
    // The click lands on the middle of the cover, not on the check box, so the whole cover has to
    // act as the switch.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, CentreOf(2));
    EXPECT_FALSE(list_->m_checked[2]);
    // Comparing the whole vector also fails on a duplicate or an additional message.
    EXPECT_EQ(parent_->messages, std::vector<int>{UM_COVER_CHECK_CHANGED});
    const QImage after = list_->itemImage(2);
    const QImage cover = DrawCover::programPicture(DrawCover::coverResourceId(2));
    EXPECT_EQ(after.pixel(74, 21),
              CCoverGroupListCtrl::fitBitmapWithCheck(cover, false).pixel(74, 21));
    EXPECT_NE(after.pixel(74, 21), before.pixel(74, 21));
    // Again: checked once more, a second message.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, CentreOf(2));
    EXPECT_TRUE(list_->m_checked[2]);
    EXPECT_EQ(parent_->messages.size(), 2u);
    EXPECT_EQ(list_->itemImage(2).pixel(74, 21), before.pixel(74, 21));
    // A right click changes nothing.
    QTest::mouseClick(list_->viewport(), Qt::RightButton, {}, CentreOf(5));
    EXPECT_FALSE(list_->m_checked[5]);
    EXPECT_EQ(parent_->messages.size(), 2u);
}

TEST_F(CoverListTest, AClickBesideTheCoversChangesNothing) {
    Show(QStringLiteral("1\\"));
    // This is a copy, so the later comparison sees any flag the click changes.
    const auto flags = list_->m_checked;
    const QPoint beside(list_->viewport()->width() - 2, list_->viewport()->height() - 2);
    // Makes sure the chosen corner is empty at this window size; otherwise the click would hit a
    // cover.
    ASSERT_FALSE(list_->indexAt(beside).isValid());
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, beside);
    EXPECT_EQ(list_->m_checked, flags);
    EXPECT_TRUE(parent_->messages.empty());
}

TEST_F(CoverListTest, MovingToAnotherCoverRepaintsOnceAndWithinOneNotAtAll) {
    Show(QString());
    PaintCounter counter;
    list_->viewport()->installEventFilter(&counter);
    // Parks the pointer off the covers first, so that the move onto cover 0 is a real change of
    // the hovered item.
    QTest::mouseMove(list_->viewport(), QPoint(list_->viewport()->width() - 2, 2));
    QApplication::processEvents();
    QTest::mouseMove(list_->viewport(), CentreOf(0));
    QApplication::processEvents();
    EXPECT_EQ(list_->hoveredItem(), 0);
    // Drops the paints caused by entering cover 0, so only the moves that follow are counted.
    counter.paints = 0;
    QTest::mouseMove(list_->viewport(), CentreOf(0) + QPoint(3, 4));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    QTest::mouseMove(list_->viewport(), CentreOf(1));
    QApplication::processEvents();
    EXPECT_EQ(list_->hoveredItem(), 1);
    // Two covers change their look, the one left and the one entered, but Qt merges updates
    // requested before the next paint into one paint event.
    EXPECT_EQ(counter.paints, 1);
    list_->viewport()->removeEventFilter(&counter);
}

TEST_F(CoverListTest, TheHoveredCoverIsTinted) {
    Show(QString());
    // 40 pixels below the centre, well away from the check box near the top.
    const QPoint probe = CentreOf(3) + QPoint(0, 40);
    // From beside the covers (the pointer may lie anywhere after another test) onto cover 3.
    QTest::mouseMove(list_->viewport(), QPoint(list_->viewport()->width() - 2, 2));
    QApplication::processEvents();
    // A hovered item of -1 means that the pointer is over no cover.
    ASSERT_EQ(list_->hoveredItem(), -1);
    const QRgb plain = Viewport().pixel(probe);
    QTest::mouseMove(list_->viewport(), CentreOf(3));
    QApplication::processEvents();
    ASSERT_EQ(list_->hoveredItem(), 3);
    EXPECT_NE(Viewport().pixel(probe), plain);
}

TEST_F(CoverListTest, TheSelectedCoverIsFramedOnlyWhileTheListHasTheFocus) {
    Show(QString());
    list_->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(list_->hasFocus());
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, CentreOf(4));
    ASSERT_TRUE(list_->item(4)->isSelected());
    // Half of kIconWidth left of the item's centre is the tile's left edge; the point is 5 pixels
    // in from there and 70 down.
    const QRect r = list_->visualRect(list_->model()->index(4, 0));
    // On the frame's left side, half way down.
    const QPoint onFrame(r.center().x() - CCoverGroupListCtrl::kIconWidth / 2 + 5, r.top() + 70);
    // QColor built from a pixel value ignores alpha, so only red, green and blue are compared.
    EXPECT_EQ(QColor(Viewport().pixel(onFrame)), QColor(0x2F, 0x8A, 0xD6));
    // The button is there to take the focus within the same window, which therefore stays active.
    button_->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(list_->hasFocus());
    EXPECT_NE(QColor(Viewport().pixel(onFrame)), QColor(0x2F, 0x8A, 0xD6));
}

}  // namespace
