// The library's drag payload dropped on the main frame: only this process's drags are taken, so
// a drop of another program naming library notes opens nothing, and no file drop follows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "AppPaths/AppPaths.h"
#include "Common/KavelDialog.h"
#include "FileManager/DropTarget.h"
#include "MainFrameFakes.h"
#include "MainFrm.h"

namespace {

using namespace kavel_frame_fakes;

TEST(FrameLibraryDrop, ADragOfAnotherProgramOpensNothing) {
    InitDialogGlobals();
    FakeParts parts;
    std::unique_ptr<CMainFrame> frame = MakeFrame(parts);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const QString note = QString::fromStdString(getDataFolder()) + "/n.kvx";
    std::unique_ptr<QMimeData> data(CDropTarget::MakeDragData({note}));
    data->setUrls({QUrl::fromLocalFile(note)});
    const QPoint centre = frame->rect().center();
    QDragMoveEvent move(centre, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(centre), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.get(), &drop);
    EXPECT_TRUE(parts.opened.isEmpty());
    EXPECT_TRUE(frame->GetDraggedPaths().isEmpty());
}

}  // namespace
