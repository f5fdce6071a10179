// The web-video search dialog searching the local stand-in feed: the first search's text, a
// typed search trimmed, and a search that finds nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/KavelDialog.h"
#include "Object/ObjectYoutubeList.h"
#include "Object/ObjectYoutubeListDlg.h"
#include "Object/ObjectYoutubeListItem.h"
#include "Object/ObjectYoutubeListThread.h"
#include "Object/ObjectYoutubeListWnd.h"
#include "ObjectHttpServer.h"
#include "SettingStore/SettingStore.h"
#include "UpdateCheck.h"
#include "kavel_test/TempDir.h"

namespace {

using object_http_test::Answer;
using object_http_test::Server;

// Answers every one-button box with its button while the object lives, keeping its messages.
class BoxAnswer {
public:
    BoxAnswer() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            messages.push_back(box->m_strMessage);
            box->accept();
        });
        m_timer.start();
    }
    std::vector<QString> messages;

private:
    QTimer m_timer;
};

class YoutubeDialogSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        CObjectYoutubeListThread::SetUrlEncoder(&UrlEncode);
        const std::string profile = m_dir / "profile.ini";
        m_profile = QString::fromStdString(profile);
        QSettings settings(m_profile, QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(CObjectYoutubeListDlg::kHostSetting),
                          QStringLiteral("http://127.0.0.1:%1").arg(m_server.Port()));
        settings.sync();
    }
    void TearDown() override { CObjectYoutubeListThread::SetUrlEncoder(nullptr); }

    std::unique_ptr<CObjectYoutubeListDlg> Open() {
        auto dialog = std::make_unique<CObjectYoutubeListDlg>(
            nullptr, &m_store, m_profile, QString::fromStdString(m_dir / "cache"));
        dialog->GetTimer()->stop();
        return dialog;
    }
    // The q value of the last feed request.
    QString LastQuery() const {
        QString query;
        for (const QString& target : m_server.Targets()) {
            const int q = target.indexOf(QStringLiteral("/feeds/api/videos?q="));
            if (q < 0) continue;
            const int start = q + 20;
            query = target.mid(start, target.indexOf(QLatin1Char('&'), start) - start);
        }
        return query;
    }
    void ScriptFeed(int items) {
        QByteArray feed = R"({"data":{"items":[)";
        std::map<QString, Answer> answers;
        for (int i = 0; i < items; ++i) {
            const QString path = QStringLiteral("/t/v%1/hqdefault.jpg").arg(i);
            feed +=
                (i ? "," : "") +
                QStringLiteral(
                    R"({"id":"v%1","title":"Cat %1","thumbnail":{"hqDefault":"http://127.0.0.1:%2%3"}})")
                    .arg(i)
                    .arg(m_server.Port())
                    .arg(path)
                    .toUtf8();
            answers[path] = Answer{200, QByteArray("picture")};
        }
        answers[QStringLiteral("/feeds/api/videos")] = Answer{200, feed + "]}}"};
        m_server.Script(answers);
    }

    Server m_server;
    kavel_test::TempDir m_dir;
    QString m_profile;
    MemorySettingStore m_store;
};

TEST_F(YoutubeDialogSearchTest, TheFirstSearchUsesTheStoredTextAndKeepsIt) {
    ScriptFeed(3);
    auto dialog = Open();
    dialog->OnTimer();
    EXPECT_EQ(LastQuery(), QStringLiteral("Kavel"));
    EXPECT_EQ(dialog->GetListWnd()->GetList()->GetCount(), 3);
    EXPECT_EQ(dialog->m_nResultCount, 3);
    EXPECT_EQ(dialog->m_nChosenIndex, -1);
    EXPECT_FALSE(dialog->GetListWnd()->isHidden());
    std::string stored;
    ASSERT_TRUE(m_store.read(CObjectYoutubeListDlg::kRegistryValue, stored));
    EXPECT_EQ(stored, "Kavel");
}

TEST_F(YoutubeDialogSearchTest, ReturnSearchesTheTrimmedWordAndLeavesItInTheBox) {
    ScriptFeed(2);
    auto dialog = Open();
    dialog->GetSearchBox()->setText(QStringLiteral("   cats  "));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog->GetSearchBox(), &press);
    // The search is posted: it runs when the events are handled.
    EXPECT_TRUE(m_server.Targets().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(LastQuery(), QStringLiteral("cats"));
    EXPECT_EQ(dialog->GetSearchBox()->text(), QStringLiteral("cats"));
    EXPECT_EQ(dialog->GetSearchedText(), QStringLiteral("cats"));
    EXPECT_EQ(dialog->GetListWnd()->GetList()->GetCount(), 2);
    const CObjectYoutubeListItem* row = dialog->GetListWnd()->GetList()->GetRow(0);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetItem().thumbnailPath.empty());
    std::string stored;
    ASSERT_TRUE(m_store.read(CObjectYoutubeListDlg::kRegistryValue, stored));
    EXPECT_EQ(stored, "cats");
}

TEST_F(YoutubeDialogSearchTest, NothingFoundTellsSoHidesTheListAndKeepsTheStoredText) {
    m_store.write(CObjectYoutubeListDlg::kRegistryValue, "before");
    ScriptFeed(2);
    auto dialog = Open();
    dialog->OnTimer();
    ASSERT_EQ(dialog->GetListWnd()->GetList()->GetCount(), 2);
    ScriptFeed(0);
    BoxAnswer answer;
    dialog->GetSearchBox()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(dialog->OnSearchStart(), 1);
    EXPECT_EQ(answer.messages, std::vector<QString>{QStringLiteral("No results found.")});
    EXPECT_TRUE(dialog->GetListWnd()->isHidden());
    EXPECT_EQ(dialog->GetListWnd()->GetList()->GetCount(), 0);
    std::string stored;
    ASSERT_TRUE(m_store.read(CObjectYoutubeListDlg::kRegistryValue, stored));
    EXPECT_EQ(stored, "before");
    // The next search that finds something shows the list again.
    ScriptFeed(1);
    dialog->GetSearchBox()->setText(QStringLiteral("dogs"));
    dialog->OnSearchStart();
    EXPECT_FALSE(dialog->GetListWnd()->isHidden());
    ASSERT_TRUE(m_store.read(CObjectYoutubeListDlg::kRegistryValue, stored));
    EXPECT_EQ(stored, "dogs");
}

}  // namespace
