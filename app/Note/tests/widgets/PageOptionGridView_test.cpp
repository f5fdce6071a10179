#include "Note/PageOptionGridView.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Common/KavelMessage.h"

namespace {

// The editor's side of the dialog: every message it is sent, in order.
class GridRecordingEditor : public QObject {
public:
    struct Sent {
        int message;
        intptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Sent> sent;
    std::vector<intptr_t> Spacings() const {
        std::vector<intptr_t> out;
        for (const Sent& s : sent)
            if (s.message == 1255 && s.lParam == 0) out.push_back(s.wParam);
        return out;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == CKavelMessageEvent::EventType()) {
            auto* m = static_cast<CKavelMessageEvent*>(e);
            sent.push_back({m->message, m->wParam, m->lParam});
            m->result = 1;
            return true;
        }
        return QObject::event(e);
    }
};

class GridViewTest : public testing::Test {
protected:
    void Open(float spacing) {
        dialog_ = std::make_unique<CPageOptionGridView>(&editor_);
        dialog_->m_fGridSize = spacing;
        dialog_->show();
    }
    QListWidget* List() const { return dialog_->GetList(); }
    QPoint Centre(int row) const { return List()->visualItemRect(List()->item(row)).center(); }
    void Click(int row) const {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, Centre(row));
    }
    void DoubleClick(int row) const {
        // A double click is a click, then the double-click press and its release.
        Click(row);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, Centre(row));
    }
    void Key(Qt::Key key) const { QTest::keyClick(List(), key); }

    GridRecordingEditor editor_;
    std::unique_ptr<CPageOptionGridView> dialog_;
};

TEST_F(GridViewTest, TheGivenSpacingPicksTheOpeningChoice) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float spacing;
        int choice;
    } cases[] = {{0, 0},      {-1, 0},  {0.5f, 1}, {36, 1},  {37, 0},  {37.5f, 2},
                 {50, 2},     {72, 2},  {73, 0},   {90, 3},  {91, 0},  {126, 4},
                 {126.9f, 4}, {127, 0}, {1e9f, 0}, {nan, 0}, {inf, 0}, {-inf, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CPageOptionGridView::ChoiceForSpacing(c.spacing), c.choice) << c.spacing;
}

TEST_F(GridViewTest, OpensOnTheMatchingChoiceWithOkOffAndSendsNothing) {
    for (const auto& [spacing, choice] :
         std::vector<std::pair<float, int>>{{0, 0}, {50, 2}, {37, 0}, {126, 4}}) {
        Open(spacing);
        EXPECT_EQ(dialog_->GetInitialChoice(), choice) << spacing;
        EXPECT_EQ(dialog_->GetCurrentChoice(), choice) << spacing;
        EXPECT_EQ(List()->currentRow(), choice) << spacing;
        EXPECT_FALSE(dialog_->GetOkButton()->isEnabled()) << spacing;
        EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Show Grid"));
        EXPECT_EQ(dialog_->GetOkButton()->text(), QStringLiteral("OK"));
        EXPECT_EQ(dialog_->GetCancelButton()->text(), QStringLiteral("Cancel"));
    }
    EXPECT_TRUE(editor_.sent.empty());
}

TEST_F(GridViewTest, FiveItemsEachWithItsPictureInTwoRows) {
    Open(0);
    ASSERT_EQ(List()->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(List()->item(i)->icon().isNull()) << i;
        EXPECT_TRUE(List()->item(i)->text().isEmpty()) << i;
    }
    // Four in the first row, the last below the first.
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(List()->visualItemRect(List()->item(i)).x(),
                  List()->visualItemRect(List()->item(i - 1)).x());
    EXPECT_EQ(List()->visualItemRect(List()->item(4)).x(),
              List()->visualItemRect(List()->item(0)).x());
    EXPECT_GT(List()->visualItemRect(List()->item(4)).y(),
              List()->visualItemRect(List()->item(0)).y());
    // The empty square and a dotted grid differ; the icons are framed on black one pixel in.
    const QImage empty = CPageOptionGridView::ChoiceIcon(646);
    const QImage dotted = CPageOptionGridView::ChoiceIcon(648);
    ASSERT_EQ(empty.size(), QSize(78, 78));
    EXPECT_NE(empty, dotted);
    EXPECT_EQ(qAlpha(empty.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(empty.pixel(39, 39)), 255);
    EXPECT_TRUE(CPageOptionGridView::ChoiceIcon(999999).isNull());
}

TEST_F(GridViewTest, ChoosingSendsTheSpacingAndOkFollowsTheInitialChoice) {
    Open(0);
    Click(2);
    EXPECT_EQ(editor_.Spacings(), (std::vector<intptr_t>{72}));
    EXPECT_TRUE(dialog_->GetOkButton()->isEnabled());
    Click(0);
    EXPECT_EQ(editor_.Spacings(), (std::vector<intptr_t>{72, 0}));
    EXPECT_FALSE(dialog_->GetOkButton()->isEnabled());
    for (int i : {1, 3, 4}) Click(i);
    EXPECT_EQ(editor_.Spacings(), (std::vector<intptr_t>{72, 0, 36, 90, 126}));
    EXPECT_EQ(editor_.sent.size(), 5u);
    // A click below the items chooses nothing.
    const int before = static_cast<int>(editor_.sent.size());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(350, 175));
    EXPECT_EQ(static_cast<int>(editor_.sent.size()), before);
    // No choice disables OK and sends nothing.
    dialog_->ApplyChoice(-1);
    EXPECT_FALSE(dialog_->GetOkButton()->isEnabled());
    EXPECT_EQ(static_cast<int>(editor_.sent.size()), before);
}

TEST_F(GridViewTest, ADoubleClickOnTheInitialItemStaysAndOnAnotherAccepts) {
    Open(72);
    DoubleClick(2);
    EXPECT_TRUE(dialog_->isVisible());
    DoubleClick(3);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), IDOK);
    EXPECT_EQ(editor_.Spacings().back(), 90);
}

TEST_F(GridViewTest, ArrowKeysMoveAlongTheItems) {
    const struct {
        int from;
        Qt::Key key;
        int to;
        bool sent;
    } cases[] = {
        {0, Qt::Key_Left, 0, false}, {2, Qt::Key_Left, 1, true},   {0, Qt::Key_Right, 1, true},
        {3, Qt::Key_Right, 4, true}, {4, Qt::Key_Right, 4, false}, {0, Qt::Key_Down, 4, true},
        {2, Qt::Key_Down, 4, true},  {4, Qt::Key_Down, 4, true},   {4, Qt::Key_Up, 0, true},
    };
    for (const auto& c : cases) {
        editor_.sent.clear();
        Open(static_cast<float>(CPageOptionGridView::kSpacings[c.from]));
        Key(c.key);
        EXPECT_EQ(List()->currentRow(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(dialog_->GetCurrentChoice(), c.to) << c.from << " key " << c.key;
        ASSERT_EQ(editor_.sent.size(), c.sent ? 1u : 0u) << c.from << " key " << c.key;
        if (c.sent) {
            EXPECT_EQ(editor_.sent[0].wParam, CPageOptionGridView::kSpacings[c.to]);
        }
    }
    // Down to the last, then Up back to the first.
    editor_.sent.clear();
    Open(36);
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(editor_.Spacings(), (std::vector<intptr_t>{126, 0}));
}

TEST_F(GridViewTest, CancelEndsTheRunWithIdCancelAfterItsPreviews) {
    dialog_ = std::make_unique<CPageOptionGridView>(&editor_);
    dialog_->m_fGridSize = 0;
    QTimer::singleShot(0, dialog_.get(), [this] {
        Click(1);
        Click(2);
        dialog_->GetCancelButton()->click();
    });
    EXPECT_EQ(dialog_->DoModal(), IDCANCEL);
    EXPECT_EQ(editor_.Spacings(), (std::vector<intptr_t>{36, 72}));
    // Escape cancels too.
    QTimer::singleShot(0, dialog_.get(),
                       [this] { QTest::keyClick(dialog_.get(), Qt::Key_Escape); });
    EXPECT_EQ(dialog_->DoModal(), IDCANCEL);
    QTimer::singleShot(0, dialog_.get(), [this] {
        Click(3);
        dialog_->GetOkButton()->click();
    });
    EXPECT_EQ(dialog_->DoModal(), IDOK);
}

TEST_F(GridViewTest, ANullEditorIsSentNothing) {
    dialog_ = std::make_unique<CPageOptionGridView>(nullptr);
    dialog_->show();
    Click(2);
    EXPECT_TRUE(dialog_->GetOkButton()->isEnabled());
}

}  // namespace
