/*
 * Drives a bar of four mode buttons through mouse clicks and direct calls, and checks that the
 * mode it reports, the check marks on its buttons and the pixels they draw follow the rules. A
 * click goes from a button through the bar to the owner, whose answer decides whether the mode
 * changes; SetEditMode and NotePenChanged act on the bar directly. The fixture loads the pictures
 * before it builds the bar, and the tests that click, count paints or compare pixels show the bar
 * first. Expected pixels are read from the program's own picture resources.
 */
#include "Note/NoteEditModeBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <climits>
#include <memory>
#include <vector>

#include "Common/CommonUtil.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

// The tool dialog's side: records each request and answers with its current verdict.
class RecordingModeOwner : public INoteEditModeBarOwner {
public:
    int OnEditModeRequest(int wParam, int mode) override {
        requests.push_back({wParam, mode});
        return answer;
    }
    struct Request {
        int wParam, mode;
    };
    std::vector<Request> requests;
    // Nonzero accepts a request and 0 refuses it; a test sets this before the click it wants to
    // steer.
    int answer = 1;
};

// Counts the paint events each button receives.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        // False passes the event on, so a watched button still paints as usual.
        return false;
    }
    int Total() const {
        int total = 0;
        for (int n : counts.values()) total += n;
        return total;
    }
    // A button that has not painted has no entry; value() reads it as 0 without adding one.
    QHash<QObject*, int> counts;
};

class NoteEditModeBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadKavelPictures();
        bar = std::make_unique<CNoteEditModeBar>(&owner);
    }
    // The index is the mode, so {0, 0, 1, 0} means that only the eraser button is checked.
    std::vector<int> Checked() const {
        std::vector<int> out;
        for (int mode = 0; mode < 4; ++mode) out.push_back(bar->GetButton(mode)->m_bChecked);
        return out;
    }
    void ShowBar() {
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
        // Drains the first paints, so that a filter installed afterwards does not count them.
        QCoreApplication::processEvents();
    }
    // The pen icon picture of a pen as the program's resources hold it.
    static QImage PenIcon(unsigned id) {
        auto picture = KavelPicture(id);
        // An id without a bitmap gives a null image, for which Opaque returns (-1, -1).
        return picture->GetGdiplusBitmap() ? *picture->GetGdiplusBitmap() : QImage();
    }
    // The first opaque pixel of a picture.
    static QPoint Opaque(const QImage& image) {
        // Full opacity is required because a translucent pixel would blend with the face below it
        // and no longer equal the icon's own.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) return {x, y};
        return {-1, -1};
    }

    // Declared before bar, so it is destroyed after the bar that was given its address.
    RecordingModeOwner owner;
    std::unique_ptr<CNoteEditModeBar> bar;
};

TEST_F(NoteEditModeBarTest, ButtonsSitInARowWithTheirTips) {
    // Each button starts where the one before it ends: 0 + 60 = 60, 60 + 36 = 96, 96 + 36 = 132.
    const struct {
        int mode;
        QRect rect;
        const char* tip;
    } cases[] = {
        {0, {0, 0, 60, 27}, "Handwriting mode"},
        {1, {60, 0, 36, 27}, "Text mode"},
        {2, {96, 0, 36, 27}, "Eraser mode"},
        {3, {132, 0, 36, 27}, "Selection mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CNoteEditModeButton* button = bar->GetButton(c.mode);
        EXPECT_EQ(button->geometry(), c.rect);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(button->GetCtrlId(), CNoteEditModeBar::kPenButtonId + c.mode);
        // Slot 0 is checked apart, since the pen button has a picture there and the text button
        // has none.
        for (int slot = 1; slot < 4; ++slot) EXPECT_NE(button->Image(slot), nullptr);
    }
    EXPECT_NE(bar->GetButton(0)->Image(0), nullptr);
    EXPECT_EQ(bar->GetButton(1)->Image(0), nullptr);
}

TEST_F(NoteEditModeBarTest, AClickAsksTheOwnerWhoseRefusalChangesNothing) {
    ShowBar();
    bar->SetEditMode(CNoteEditModeBar::kEraser);
    owner.answer = 0;
    QTest::mouseClick(bar->GetButton(1), Qt::LeftButton);
    // A count of one also shows that SetEditMode did not ask the owner.
    ASSERT_EQ(owner.requests.size(), 1u);
    EXPECT_EQ(owner.requests[0].wParam, 0);
    EXPECT_EQ(owner.requests[0].mode, 1);
    EXPECT_EQ(bar->GetEditMode(), CNoteEditModeBar::kEraser);
    EXPECT_EQ(Checked(), (std::vector<int>{0, 0, 1, 0}));

    owner.answer = 1;
    QTest::mouseClick(bar->GetButton(3), Qt::LeftButton);
    ASSERT_EQ(owner.requests.size(), 2u);
    EXPECT_EQ(owner.requests[1].mode, 3);
    EXPECT_EQ(bar->GetEditMode(), CNoteEditModeBar::kSelection);
    EXPECT_EQ(Checked(), (std::vector<int>{0, 0, 0, 1}));
}

TEST_F(NoteEditModeBarTest, SettingTheShownModeRepaintsNothing) {
    ShowBar();
    bar->SetEditMode(CNoteEditModeBar::kText);
    // The repaint for the real change to text is flushed here, or it would be counted against the
    // repeated call below.
    QCoreApplication::processEvents();
    PaintCounter counter;
    for (int mode = 0; mode < 4; ++mode) bar->GetButton(mode)->installEventFilter(&counter);
    bar->SetEditMode(CNoteEditModeBar::kText);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Total(), 0);
    EXPECT_TRUE(owner.requests.empty());

    bar->SetEditMode(CNoteEditModeBar::kPen);
    // Both the button that gains the check and the one that loses it must repaint; paints arrive
    // through the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return counter.counts.value(bar->GetButton(0)) > 0 &&
                   counter.counts.value(bar->GetButton(1)) > 0;
        },
        2000));
    EXPECT_EQ(counter.counts.value(bar->GetButton(2)), 0);
    EXPECT_EQ(counter.counts.value(bar->GetButton(3)), 0);
}

TEST_F(NoteEditModeBarTest, APenChangeChecksThePenButtonAndShowsItsIcon) {
    const struct {
        int pen;
        unsigned icon;
        QPoint at;
    } cases[] = {
        {0, 3861, {4, 13}}, {1, 3860, {4, 13}}, {2, 1803, {6, 15}}, {3, 1800, {6, 15}},
        {4, 1804, {6, 15}}, {5, 1801, {6, 15}}, {6, 1805, {6, 15}}, {7, 1802, {6, 15}},
    };
    ShowBar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        // Starting from the eraser makes the pen button's check the work of NotePenChanged alone.
        bar->SetEditMode(CNoteEditModeBar::kEraser);
        bar->NotePenChanged(c.pen);
        EXPECT_EQ(bar->GetPen(), c.pen);
        // A pen change moves the check mark but leaves the reported mode as it was.
        EXPECT_EQ(bar->GetEditMode(), CNoteEditModeBar::kEraser);
        EXPECT_EQ(Checked(), (std::vector<int>{1, 0, 0, 0}));
        const QImage icon = PenIcon(c.icon);
        const QPoint inside = Opaque(icon);
        ASSERT_GE(inside.x(), 0);
        const QImage shown = bar->GetButton(0)->grab().toImage();
        // An icon pixel at (2, 3) drawn with its corner at (4, 13) is looked up at (6, 16).
        EXPECT_EQ(shown.pixel(c.at + inside), icon.pixel(inside));
    }
}

TEST_F(NoteEditModeBarTest, PensOutsideTheTableKeepTheIconOrAreIgnored) {
    ShowBar();
    bar->NotePenChanged(3);
    bar->SetEditMode(CNoteEditModeBar::kText);
    const QImage pencil = bar->GetButton(0)->grab().toImage();
    // Pens 8 and -1 are stored and check the pen button, but the icon index stays at 3; 9 and
    // INT_MAX change nothing, so the text button stays checked.
    const struct {
        int pen;
        bool taken;
    } cases[] = {{8, true}, {-1, true}, {9, false}, {INT_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        bar->NotePenChanged(3);
        bar->SetEditMode(CNoteEditModeBar::kText);
        bar->NotePenChanged(c.pen);
        EXPECT_EQ(bar->GetPen(), c.taken ? c.pen : 3);
        EXPECT_EQ(Checked(),
                  c.taken ? (std::vector<int>{1, 0, 0, 0}) : (std::vector<int>{0, 1, 0, 0}));
        EXPECT_EQ(bar->GetButton(0)->GetPenIndex(), 3);
        // The reference was grabbed with the pen button unchecked, so the same state is restored
        // before comparing.
        bar->SetEditMode(CNoteEditModeBar::kText);
        EXPECT_EQ(bar->GetButton(0)->grab().toImage(), pencil);
    }
}

TEST_F(NoteEditModeBarTest, TheSelectedFaceIsDrawnOverTheBarColour) {
    ShowBar();
    bar->SetEditMode(CNoteEditModeBar::kText);
    const QImage selected = bar->GetButton(1)->grab().toImage();
    bar->SetEditMode(CNoteEditModeBar::kPen);
    const QImage normal = bar->GetButton(1)->grab().toImage();
    EXPECT_NE(selected, normal);
    auto face = KavelPicture(3626);
    ASSERT_NE(face->GetGdiplusBitmap(), nullptr);
    // The face fills the button at its own size: the centre shows the selected face's pixel.
    const QPoint centre(18, 13);
    // A QColor made from a QRgb ignores its alpha, so only red, green and blue are compared.
    EXPECT_EQ(QColor(selected.pixel(centre)), QColor(face->GetGdiplusBitmap()->pixel(centre)));
}

}  // namespace
