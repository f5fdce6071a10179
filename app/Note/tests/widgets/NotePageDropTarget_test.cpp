// The page drop target over a window in a parent: page drags report their place to the parent
// and their drop to the parent and then the window; Ctrl copies; the library's note drag ends at
// the main window; dropped files and unreadable page data deliver nothing.

#include "Note/NotePageDropTarget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/NotePageInfo.h"

namespace {

// One message as a window got it, with what its pointers pointed at during the call.
struct Seen {
    QObject* to;
    int message;
    QPoint wPoint;
    QPoint lPoint;
    intptr_t lParam;
    CNotePageInfo payload;
};

// Records the drag messages the windows it watches get, in order.
class Recorder : public QObject {
public:
    void Watch(QObject* window) { window->installEventFilter(this); }
    std::vector<Seen> seen;
    std::vector<int> Messages() const {
        std::vector<int> out;
        for (const Seen& s : seen) out.push_back(s.message);
        return out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        auto& m = static_cast<CKavelMessageEvent&>(*event);
        Seen s{watched, m.message, {}, {}, m.lParam, {}};
        if ((m.message == 1347 || m.message == 1375) && m.wParam != 0)
            s.wPoint = *reinterpret_cast<const QPoint*>(m.wParam);
        if (m.message == 1348) {
            s.payload = *reinterpret_cast<const CNotePageInfo*>(m.wParam);
            if (m.lParam != 0) s.lPoint = *reinterpret_cast<const QPoint*>(m.lParam);
        }
        seen.push_back(s);
        m.result = 1;
        return true;
    }
};

const CNotePageInfo kPayload(QStringLiteral("/data/a.kvx"), CNotePageInfo::kDrag,
                             {QStringLiteral("p1"), QStringLiteral("p2")});

class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new QWidget(&parent);
        target.Register(window);
        recorder.Watch(&parent);
        recorder.Watch(window);
        recorder.Watch(&mainFrame);
        SetMainFrameWindow(&mainFrame);
    }
    void TearDown() override {
        // Qt keeps the window that took the last drag enter as its drag target until a leave or
        // a drop: a test that ends inside a drag leaves, so that the next test's events never
        // reach this test's window once it is gone.
        Leave();
        SetMainFrameWindow(nullptr);
    }

    // The drag's events as the window gets them; the answer's action (IgnoreAction: refused).
    Qt::DropAction Enter(const QMimeData& data, QPoint at, Qt::KeyboardModifiers keys = {}) {
        QDragEnterEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(window, &e);
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    Qt::DropAction Move(const QMimeData& data, QPoint at, Qt::KeyboardModifiers keys = {}) {
        QDragMoveEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(window, &e);
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    void Leave() {
        QDragLeaveEvent e;
        QApplication::sendEvent(window, &e);
    }
    bool Drop(const QMimeData& data, QPoint at) {
        QDropEvent e(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window, &e);
        return e.isAccepted();
    }

    QWidget parent;
    QWidget* window = nullptr;
    QObject mainFrame;
    CNotePageDropTarget target;
    Recorder recorder;
};

TEST_F(DropTargetTest, CtrlCopiesAndOtherwiseThePagesMove) {
    std::unique_ptr<QMimeData> data(kPayload.ToMimeData());
    EXPECT_EQ(Enter(*data, {5, 6}, Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(target.GetPageDragFlag(), 1);
    EXPECT_EQ(Move(*data, {7, 8}, Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(Move(*data, {9, 10}), Qt::MoveAction);
    EXPECT_EQ(Move(*data, {9, 11}, Qt::ShiftModifier), Qt::MoveAction);
    Leave();
    EXPECT_EQ(Enter(*data, {1, 1}), Qt::MoveAction);
}

TEST_F(DropTargetTest, EachMoveReportsThePlaceAndLeavingSendsOneLeft) {
    std::unique_ptr<QMimeData> data(kPayload.ToMimeData());
    Enter(*data, {5, 6});
    Move(*data, {7, 8});
    Move(*data, {9, 10});
    Leave();
    // A second leave without a page drag says nothing.
    Leave();
    EXPECT_EQ(target.GetPageDragFlag(), 0);
    ASSERT_EQ(recorder.Messages(), (std::vector<int>{1347, 1347, 1347, 1346}));
    for (const Seen& s : recorder.seen) EXPECT_EQ(s.to, &parent);
    EXPECT_EQ(recorder.seen[0].wPoint, QPoint(5, 6));
    EXPECT_EQ(recorder.seen[2].wPoint, QPoint(9, 10));
    EXPECT_EQ(recorder.seen[2].lParam, 0);
}

TEST_F(DropTargetTest, ADropGoesToTheParentThenToTheWindowWithLParamZero) {
    std::unique_ptr<QMimeData> data(kPayload.ToMimeData());
    Enter(*data, {5, 6});
    recorder.seen.clear();
    EXPECT_TRUE(Drop(*data, {20, 30}));
    EXPECT_EQ(target.GetPageDragFlag(), 0);
    ASSERT_EQ(recorder.Messages(), (std::vector<int>{1346, 1348, 1348}));
    EXPECT_EQ(recorder.seen[1].to, &parent);
    EXPECT_EQ(recorder.seen[1].payload, kPayload);
    EXPECT_EQ(recorder.seen[1].lPoint, QPoint(20, 30));
    EXPECT_EQ(recorder.seen[2].to, window);
    EXPECT_EQ(recorder.seen[2].payload, kPayload);
    EXPECT_EQ(recorder.seen[2].lParam, 0);
}

TEST_F(DropTargetTest, UnreadablePageDataEndsTheDropWithoutAMessage) {
    QMimeData data;
    // The example payload cut short in its last id.
    QByteArray bytes = kPayload.StoreBytes();
    bytes.chop(1);
    data.setData(QLatin1String(CNotePageInfo::kFormat), bytes);
    Enter(data, {1, 2});
    recorder.seen.clear();
    EXPECT_TRUE(Drop(data, {3, 4}));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(target.GetPageDragFlag(), 0);
}

TEST_F(DropTargetTest, DroppedFilesAreLeftToTheWindowsBelow) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    EXPECT_EQ(Enter(data, {1, 2}), Qt::IgnoreAction);
    EXPECT_EQ(Move(data, {1, 3}), Qt::IgnoreAction);
    Leave();
    EXPECT_EQ(target.GetPageDragFlag(), 0);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(DropTargetTest, TheLibrarysNoteDragEndsAtTheMainWindow) {
    QMimeData data;
    data.setData(QLatin1String(CNotePageDropTarget::kLibraryFormat), QByteArray(4, '\0'));
    EXPECT_EQ(Enter(data, {1, 2}, Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(Move(data, {3, 4}), Qt::MoveAction);
    EXPECT_EQ(target.GetPageDragFlag(), 0);
    EXPECT_TRUE(Drop(data, {40, 50}));
    ASSERT_EQ(recorder.Messages(), (std::vector<int>{1375}));
    EXPECT_EQ(recorder.seen[0].to, &mainFrame);
    EXPECT_EQ(recorder.seen[0].wPoint, QPoint(40, 50));
    EXPECT_EQ(recorder.seen[0].lParam, 1);
}

TEST_F(DropTargetTest, OneWindowATimeAndRevokedItHearsNothing) {
    QWidget other;
    EXPECT_FALSE(target.Register(&other));
    EXPECT_FALSE(target.Register(nullptr));
    EXPECT_TRUE(window->acceptDrops());
    target.Revoke();
    std::unique_ptr<QMimeData> data(kPayload.ToMimeData());
    Enter(*data, {1, 1});
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_TRUE(target.Register(&other));
}

}  // namespace
