// Insert > Web video over the local stand-in feed: the dialog's first search, a click on a row,
// and the editor told the row's id and downloaded thumbnail.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>

#include "CoreRegistry/CoreRegistry.h"
#include "Object/ObjectYoutubeList.h"
#include "Object/ObjectYoutubeListDlg.h"
#include "Object/ObjectYoutubeListItem.h"
#include "Object/ObjectYoutubeListThread.h"
#include "Object/ObjectYoutubeListWnd.h"
#include "Object/WebCamChoosers.h"
#include "ObjectHttpServer.h"
#include "ProgramFrameFactory.h"
#include "ToolPaneTestRig.h"
#include "UpdateCheck.h"

namespace {

using object_http_test::Answer;
using object_http_test::Server;
using tool_pane_test::MessageLog;

// Points the dialog's search at the local server through the settings, so the whole path from the
// insert command to the editor runs without outside access.
class WebVideoInsertTest : public tool_pane_test::ToolPaneTest {
protected:
    void SetUp() override {
        ToolPaneTest::SetUp();
        // The base fixture has already made a pane. It is deleted first and replaced by one built
        // with CWebCamChoosers, which this test needs to open the web video dialog.
        delete pane_.data();
        pane_ = MakeNoteToolPane(*frame_, dialogs_, std::make_shared<CWebCamChoosers>());
        ASSERT_NE(pane_, nullptr);
        RemoveNoteColorPaletteRunners();
        pane_->show();
        QCoreApplication::sendPostedEvents();
        CObjectYoutubeListThread::SetUrlEncoder(&UrlEncode);
        // The server's port is known only at run time, so the address is written for each test.
        QSettings().setValue(QString::fromLatin1(CObjectYoutubeListDlg::kHostSetting),
                             QStringLiteral("http://127.0.0.1:%1").arg(m_server.Port()));
    }
    // Settings outlive the test, so both the host and the value the dialog stored are removed, and
    // the shared encoder is cleared before the base fixture goes.
    void TearDown() override {
        QSettings settings;
        settings.remove(QString::fromLatin1(CObjectYoutubeListDlg::kHostSetting));
        settings.remove(QString::fromLatin1(CObjectYoutubeListDlg::kRegistryValue));
        CObjectYoutubeListThread::SetUrlEncoder(nullptr);
        ToolPaneTest::TearDown();
    }
    Server m_server;
};

TEST_F(WebVideoInsertTest, AClickOnAResultSendsItsIdAndThumbnail) {
    const QString thumb =
        QStringLiteral("http://127.0.0.1:%1/vi/kv1/hqdefault.jpg").arg(m_server.Port());
    // The thumbnail address carries the server's port, so it is filled in at %1 rather than
    // written into the feed.
    const QByteArray feed =
        QStringLiteral(
            R"({"data":{"items":[{"id":"kv1","title":"Kavel","thumbnail":{"hqDefault":"%1"}}]}})")
            .arg(thumb)
            .toUtf8();
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    m_server.Script({{QStringLiteral("/feeds/api/videos"), Answer{200, feed}},
                     {QStringLiteral("/vi/kv1/hqdefault.jpg"), Answer{200, png}}});
    CNoteEditView* view = Open("webvideo.kvx", 1);
    ASSERT_NE(view, nullptr);
    MessageLog log;
    // Clicks the first row once the dialog's first search has listed it.
    int clicks = 0;
    // RunInsertCommand does not return while the dialog is open, so the click has to come from
    // inside the dialog's own event loop. With interval 0 the timer fires on each round of that
    // loop and tries again until the row exists.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CObjectYoutubeListDlg*>(QApplication::activeModalWidget());
        // Ticks can come before the dialog is the active modal widget and after the click was
        // made. The counter keeps it to a single click, and it is raised before the click because
        // the click may run further events.
        if (dialog == nullptr || clicks > 0) return;
        CObjectYoutubeListItem* row = dialog->GetListWnd()->GetList()->GetRow(0);
        if (row == nullptr) return;
        ++clicks;
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    });
    answer.start();
    Bar()->RunInsertCommand(CNoteUndoRedoBar::ID_INSERT_WEB_VIDEO);
    answer.stop();
    EXPECT_EQ(clicks, 1);
    // The log holds other messages to the view as well, so only the insert message is kept, and it
    // must have been sent exactly once.
    std::vector<QVariant> sent;
    for (const auto& e : log.To(view))
        if (e.message == CNoteUndoRedoBar::UM_INSERT_WEB_VIDEO) sent.push_back(e.payload);
    ASSERT_EQ(sent.size(), 1u);
    // The payload is a list of two strings: the id, then the path of the thumbnail.
    const QStringList payload = sent[0].toStringList();
    ASSERT_EQ(payload.size(), 2);
    EXPECT_EQ(payload[0], QStringLiteral("kv1"));
    EXPECT_TRUE(payload[1].endsWith(QStringLiteral("_hqdefault.jpg"))) << payload[1].toStdString();
    // Checked after the dialog has closed: the editor is given a path, so the file must outlive
    // the dialog.
    EXPECT_TRUE(QFileInfo(payload[1]).isFile());
    EXPECT_EQ(
        CoreRegistry::getStringValue(QString::fromLatin1(CObjectYoutubeListDlg::kRegistryValue)),
        QStringLiteral("Kavel"));
}

}  // namespace
