/*
 * Plays generated videos and a recording web player through a note view's panel connector, then
 * checks the resulting windows, message boxes and panel style. The first fixture opens a note,
 * selects a video object when a test needs an image panel, and drives the connector either
 * directly or through the object's menu. Playback and some failures arrive through the event loop,
 * so tests wait on a condition before checking them, and QPointers show when the connector has
 * deleted a window. The web player's maker is shared static state, so each fixture installs it
 * before a note opens and clears it before the base teardown. The last fixture drives the same
 * connector from the selection form's bring-forward command.
 */
#include "Object/PlayVideoDlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelDialog.h"
#include "Common/WMPPlayer4.h"
#include "EditorTestRig.h"
#include "Note/NoteEditModeBar.h"
#include "Note/NoteToolFormSelection.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/WebVideoPlayer.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectPanelTable/ObjectPanelTable.h"
#include "ToolPaneTestRig.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;
using Kind = Orvi::ObjectBase::Type;

// Upper bound in milliseconds for a wait on playback or on a box. QTest::qWaitFor returns as soon
// as its condition holds, so a passing test rarely spends this long.
constexpr int kWaitMs = 20000;

// Answers every one-button box that opens while it lives, keeping its text and picture style.
class BoxAnswerer {
public:
    BoxAnswerer() {
        // A zero interval fires on each pass of whichever event loop is running, including the
        // nested loop of a modal box. That lets a box opened inside a connector call be answered
        // before the call returns; without it the test would hang there.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget());
            // With no modal widget, or one of another class, the cast gives null and the widget is
            // left open.
            if (!box) return;
            messages.push_back(box->m_strMessage);
            iconStyles.push_back(box->m_nIconStyle);
            // Text and style are copied before the box is accepted, because the caller may destroy
            // it once its loop ends. Accepting also ends its turn as the active modal widget, so
            // one box is recorded once.
            box->accept();
        });
        m_timer.start();
    }
    std::vector<QString> messages;
    std::vector<int> iconStyles;

private:
    // Declared last and therefore destroyed first, so no timeout can reach the vectors after they
    // are gone.
    QTimer m_timer;
};

// The web-video window as the program's maker would give it, recording what it is asked.
class RecordingWebPlayer : public CObjectWebVideoPlayer {
public:
    void setPanelManger(ControlCore::ObjectPanelManager* panelManager) override {
        panels = panelManager;
    }
    void setItem(const QString& videoId, int x, int y, int width, int height) override {
        // The id and rectangle are kept exactly as the connector passes them, so tests see the
        // connector's own size adjustments.
        id = videoId;
        setGeometry(x, y, width, height);
    }
    void OnInitDialog(QWidget* canvasView) override {
        // Changing a widget's parent hides it in Qt, so show() has to come after setParent().
        setParent(canvasView);
        show();
    }
    void ClosePlayer() override {
        hide();
        // Closing hides and counts but does not delete. A test can therefore tell a closed player
        // from one the connector has destroyed.
        ++closed;
    }
    // Emits the failure signal by hand, so the connector's failure path runs without a web page.
    void Fail() { emit playbackFailed(); }
    ControlCore::ObjectPanelManager* panels = nullptr;
    QString id;
    int closed = 0;
};

// Gives each test an open note with its connector, canvas and a switchable online state. The base
// SetUp runs first because opening the note depends on it.
class PlayVideoTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_made.clear();
        // The maker keeps a QPointer to each player it creates and hands ownership over in the
        // unique_ptr. The entry in m_made turns null when the owner deletes the player, and the
        // vector's size still counts how many were made.
        CObjectWebVideoPlayer::SetMaker([this] {
            auto player = std::make_unique<RecordingWebPlayer>();
            m_made.push_back(player.get());
            return std::unique_ptr<CObjectWebVideoPlayer>(std::move(player));
        });
        view_ = Open("video.kvx");
        ASSERT_NE(view_, nullptr);
        helper_ = view_->GetNoteHelper();
        connector_ = CObjectPanelConnector::ForView(view_);
        ASSERT_NE(connector_, nullptr);
        // The check reads online_ at the time of each call, so a test can go offline and back
        // without installing another check.
        connector_->setOnlineCheck([this] { return online_; });
        canvas_ = helper_->getCanvasHelper()->getView();
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override {
        // The maker captures this fixture, so it must be cleared before the fixture goes away.
        CObjectWebVideoPlayer::SetMaker({});
        EditorTest::TearDown();
    }

    // A VP8 AVI of the frames at 30 frames a second, made by GStreamer's own tools.
    std::string MakeVideo(const std::string& name, int frames) {
        // The file goes into the test's own directory. At 30 frames a second, 600 frames last 20
        // seconds, long enough to pause or stop in the middle, while 6 frames last 0.2 seconds and
        // soon reach the end.
        const std::string path = m_dir.path() + "/" + name;
        QProcess gst;
        gst.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("videotestsrc"),
                   QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
                   QStringLiteral("video/x-raw,width=64,height=48,framerate=30/1"),
                   QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("!"),
                   QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
                   QStringLiteral("location=%1").arg(QString::fromStdString(path))});
        // These checks use EXPECT because GoogleTest's ASSERT macros need a function that returns
        // void. The path is returned even when a check fails, though file_size throws if no file
        // was written.
        EXPECT_TRUE(gst.waitForFinished(60000));
        EXPECT_EQ(gst.exitCode(), 0) << gst.readAllStandardError().toStdString();
        EXPECT_GT(std::filesystem::file_size(path), 0u);
        return path;
    }
    // A video object at the page rectangle, selected on the view: its image panel is open.
    Orvi::ObjectBase* AddSelectedVideo(const std::string& path, int type = 12) {
        // Both the file path and the web id are stored whatever the type, so one helper serves the
        // local tests with type 12 and the web test with type 14.
        Orvi::ObjectBase* video = Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE);
        EXPECT_TRUE(setObjectType(video, type));
        video->SetRect(Orvi::RectF{200, 200, 360, 320}, true);
        video->SetExtraDataString(kavel_test::Str("VideoPath").get(), kavel_test::Str(path).get());
        video->SetExtraDataString(kavel_test::Str("YoutubeID").get(),
                                  kavel_test::Str("M7lc1UVf-VE").get());
        // The object has to be on the page before it can be selected there, and the list has to be
        // constructed before anything is added to it.
        EXPECT_TRUE(helper_->getCurrentPageDoc()->AppendObject(video));
        Orvi::ObjectList list;
        EXPECT_TRUE(list.Construct());
        list.Add(video);
        helper_->getCanvasHelper()->setCanvasMode(4);
        EXPECT_TRUE(helper_->getCurrentPageDoc()->SelectObject(&list));
        helper_->updateCanvasView();
        // Runs the events queued by the selection, so that callers can look for the image panel as
        // soon as this returns.
        QCoreApplication::processEvents();
        return video;
    }
    // Asks the panel manager afresh on each call, since the panel can close during a test; null
    // then means that no image panel is open.
    Orvi::OrviControlBase* Panel() const { return connector_->getPanelManager()->getImagePanel(); }
    // The condition dereferences the raw pointer on each poll, so the window must not be deleted
    // while this waits.
    static bool WaitForState(CObjectPlayVideoDlg* player, QMediaPlayer::PlaybackState state) {
        return QTest::qWaitFor([&] { return player->GetMediaPlayer()->playbackState() == state; },
                               kWaitMs);
    }
    static void Click(CObjectPlayVideoDlg* player) {
        // The click lands on the video, which leaves it to the window.
        QTest::mouseClick(player->GetPlayer()->GetVideoWidget(), Qt::LeftButton, {},
                          QPoint(40, 40));
    }

    editor_test::TestEditView* view_ = nullptr;
    ControlCore::NoteHelper* helper_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
    QWidget* canvas_ = nullptr;
    // Answer given to the connector's online check; tests start online.
    bool online_ = true;
    // One entry per web player made, in order of creation. Entries stay in place after deletion
    // and read as null.
    std::vector<QPointer<RecordingWebPlayer>> m_made;
};

TEST_F(PlayVideoTest, TheWindowLiesOverTheObjectWithTheVideoBorderOutside) {
    const std::string path = MakeVideo("long.avi", 600);
    connector_->onPlayVideo(QString::fromStdString(path), 100, 50, 320, 240);
    CObjectPlayVideoDlg* player = connector_->videoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->parentWidget(), canvas_);
    EXPECT_TRUE(player->isVisible());
    // The window is 2 pixels larger each way than the requested 320 by 240, and its position is
    // unchanged.
    EXPECT_EQ(player->geometry(), QRect(100, 50, 322, 242));
    const QRect host = player->GetPlayer()->geometry();
    // The player inside overhangs the window on each side, so its edge is clipped: 6 pixels on the
    // left, 3 at the top, 326 - 322 = 4 on the right and 244 - 242 = 2 at the bottom.
    EXPECT_EQ(host.topLeft(), QPoint(-6, -3));
    // Computed as x plus width because QRect::right() is one less than the true edge.
    EXPECT_EQ(host.x() + host.width(), 326);
    EXPECT_EQ(host.y() + host.height(), 244);
    // The picture is stretched to the object's rectangle instead of keeping the file's 64 by 48
    // proportions.
    EXPECT_EQ(player->GetPlayer()->GetVideoWidget()->aspectRatioMode(), Qt::IgnoreAspectRatio);
    EXPECT_EQ(player->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(player->GetMediaPlayer()->source(),
              QUrl::fromLocalFile(QString::fromStdString(path)));
    EXPECT_TRUE(connector_->isCheckVideoPlayState());
    ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
    // The first click pauses and the second resumes. Each state is awaited before the next click,
    // since the media player changes state asynchronously.
    Click(player);
    EXPECT_TRUE(WaitForState(player, QMediaPlayer::PausedState));
    Click(player);
    EXPECT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
    EXPECT_TRUE(player->isVisible());
}

TEST_F(PlayVideoTest, TheEndOfTheMediaHidesTheWindowWhichCountsUntilThePanelCloses) {
    const std::string path = MakeVideo("short.avi", 6);
    AddSelectedVideo(path);
    ASSERT_NE(Panel(), nullptr);
    // The object's menu plays it: the object layer hands the file to the connector.
    connector_->getPanelManager()->onImageMenuSelected(ObjectPanelTable::kMenuPlay);
    // A QPointer, because closing the panel below deletes the window and the test has to observe
    // that.
    QPointer<CObjectPlayVideoDlg> player = connector_->videoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetFilePath(), QString::fromStdString(path));
    EXPECT_EQ(player->GetNote(), helper_);
    ASSERT_NE(Panel(), nullptr);
    // Style 1 is what the panel shows while its video plays; the stopping test sees it return to
    // 0.
    EXPECT_EQ(Panel()->GetStyle(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The player is tested first so that a window deleted during the wait makes the wait
            // time out instead of dereferencing null.
            return player && player->GetMediaPlayer()->mediaStatus() == QMediaPlayer::EndOfMedia;
        },
        kWaitMs));
    // Hidden is not the same as gone: the window still exists and keeps the play state true until
    // the object panel closes.
    EXPECT_FALSE(player->isVisible());
    EXPECT_TRUE(connector_->isCheckVideoPlayState());
    // Ended, not stopped: the panel keeps its playing style.
    EXPECT_EQ(Panel()->GetStyle(), 1);
    // Closing the panel deletes the window before the call returns, so no event processing is
    // needed before the next check.
    connector_->closeObjectPanel();
    EXPECT_TRUE(player.isNull());
    EXPECT_FALSE(connector_->isCheckVideoPlayState());
}

TEST_F(PlayVideoTest, StoppingPutsThePanelStyleBackAndHides) {
    const std::string path = MakeVideo("stop.avi", 600);
    AddSelectedVideo(path);
    ASSERT_NE(Panel(), nullptr);
    connector_->getPanelManager()->onImageMenuSelected(ObjectPanelTable::kMenuPlay);
    CObjectPlayVideoDlg* player = connector_->videoPlayer();
    ASSERT_NE(player, nullptr);
    // Playback must really have started, otherwise the stop below would have nothing to act on and
    // the style change would prove little.
    ASSERT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
    EXPECT_EQ(Panel()->GetStyle(), 1);
    connector_->StopAndCloseVideoPlayers();
    // The window is hidden by the time the call returns, while the panel's style is awaited
    // because it may change later through the event loop. The condition fetches the panel again on
    // each poll and tolerates null.
    EXPECT_FALSE(player->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Panel() && Panel()->GetStyle() == 0; }, kWaitMs));
    EXPECT_EQ(player->GetMediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
    // Stopped, the window stays until the panel closes.
    EXPECT_TRUE(connector_->isCheckVideoPlayState());
}

TEST_F(PlayVideoTest, ASecondPlayReplacesTheFirst) {
    const std::string first = MakeVideo("first.avi", 600);
    const std::string second = MakeVideo("second.avi", 600);
    connector_->onPlayVideo(QString::fromStdString(first), 10, 10, 100, 80);
    QPointer<CObjectPlayVideoDlg> one = connector_->videoPlayer();
    ASSERT_NE(one, nullptr);
    connector_->onPlayVideo(QString::fromStdString(second), 30, 40, 120, 90);
    // The first window is already deleted when the second call returns, so two videos never play
    // over the canvas together. The child count further down confirms that a single window is left
    // on it.
    EXPECT_TRUE(one.isNull());
    CObjectPlayVideoDlg* two = connector_->videoPlayer();
    ASSERT_NE(two, nullptr);
    // The second rectangle also grows by 2 each way, from 120 by 90 to 122 by 92.
    EXPECT_EQ(two->geometry(), QRect(30, 40, 122, 92));
    EXPECT_EQ(two->GetFilePath(), QString::fromStdString(second));
    EXPECT_EQ(canvas_->findChildren<CObjectPlayVideoDlg*>().size(), 1);
}

// Files that are no video file, or none the player can play: the box, the panel closed, no
// window left.
TEST_F(PlayVideoTest, WhatCannotPlayShowsTheBoxAndClosesThePanel) {
    const std::string folder = m_dir.path() + "/bad";
    std::filesystem::create_directories(folder);
    const std::string empty = folder + "/empty.avi";
    // Creates a file of zero length: it exists and has a video's extension, but holds no media.
    std::ofstream(empty).close();
    const std::string noise = folder + "/noise.avi";
    {
        // The fixed seed gives the same 65536 bytes on each run, so the outcome does not vary.
        std::mt19937 random(7);
        std::ofstream out(noise, std::ios::binary);
        for (int i = 0; i < 65536; ++i) out.put(static_cast<char>(random() & 0xff));
    }
    const std::string fifo = folder + "/pipe.avi";
    // Opening a named pipe for reading normally blocks until something writes to it. The path
    // therefore has to be refused by its kind of file, or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Paths that are not regular files are refused inside the call. The empty and noise files are
    // regular files, so they get as far as the player and fail later.
    struct Case {
        std::string path;
        bool refusedAtOnce;  // before any window is made
    } cases[] = {
        {"", true},     {"http://127.0.0.1/x.avi", true}, {"/dev/zero", true}, {fifo, true},
        {folder, true}, {folder + "/gone.avi", true},     {empty, false},      {noise, false},
    };
    // This playable file only gives the selected object a path. The path under test goes straight
    // to the connector.
    const std::string selected = MakeVideo("panel.avi", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new object is selected in each round because the refusal in the round before closed
        // the panel.
        AddSelectedVideo(selected);
        ASSERT_NE(Panel(), nullptr);
        EXPECT_FALSE(Panel()->IsClosed());
        // Must exist before the play call, since a refused path opens its box inside that call. A
        // fresh one per round also restarts the message count at zero.
        BoxAnswerer boxes;
        connector_->onPlayVideo(QString::fromStdString(c.path), 100, 50, 320, 240);
        if (c.refusedAtOnce) {
            EXPECT_EQ(connector_->videoPlayer(), nullptr);
        } else {
            // The media player reports a file it cannot read through the event loop, so this box
            // comes after the call has returned.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.messages.empty(); }, kWaitMs));
        }
        // Exactly one box per refusal: a player that reports several errors for one file must not
        // open several.
        ASSERT_EQ(boxes.messages.size(), 1u);
        // A file that is not there is named; every other refusal says only that it cannot play.
        if (c.path == folder + "/gone.avi")
            EXPECT_EQ(boxes.messages[0],
                      QStringLiteral("Unable to play this video.\nThe video file %1 is missing.")
                          .arg(QString::fromStdString(c.path)));
        else
            EXPECT_EQ(boxes.messages[0], QStringLiteral("Unable to play this video."));
        EXPECT_EQ(boxes.iconStyles[0], 1);
        // After the box nothing of the attempt may remain, neither the connector's pointer, nor
        // the play state, nor a child window on the canvas, nor the image panel.
        EXPECT_EQ(connector_->videoPlayer(), nullptr);
        EXPECT_FALSE(connector_->isCheckVideoPlayState());
        EXPECT_TRUE(canvas_->findChildren<CObjectPlayVideoDlg*>().isEmpty());
        EXPECT_EQ(Panel(), nullptr);
    }
}

TEST_F(PlayVideoTest, APathWithALineBreakIsAFileName) {
    const std::string made = MakeVideo("plain.avi", 600);
    const std::string path = m_dir.path() + "/two\nlines.avi";
    // The file is made under a plain name and renamed, so the line break never passes through the
    // GStreamer command line.
    std::filesystem::rename(made, path);
    connector_->onPlayVideo(QString::fromStdString(path), 0, 0, 64, 48);
    CObjectPlayVideoDlg* player = connector_->videoPlayer();
    ASSERT_NE(player, nullptr);
    // Reading the path back from the URL shows that the line break survived the conversion
    // unchanged.
    EXPECT_EQ(player->GetMediaPlayer()->source().toLocalFile(), QString::fromStdString(path));
    EXPECT_TRUE(WaitForState(player, QMediaPlayer::PlayingState));
}

TEST_F(PlayVideoTest, RectanglesOfAnySizeGiveAWindowTheSystemTakes) {
    const std::string path = MakeVideo("sizes.avi", 600);
    // Sizes are limited to the range 0 to 16384 before the 2 pixels are added, so 0 and -5 both
    // give 2 while 1000000000 gives 16386. Large positions are cut to 65536, and small negative
    // ones such as -20 are kept.
    struct Case {
        int x, y, width, height;
        QRect window;
    } cases[] = {
        {0, 0, 0, 0, QRect(0, 0, 2, 2)},
        {-20, -30, -5, -7, QRect(-20, -30, 2, 2)},
        {1000000000, 1000000000, 1000000000, 1000000000, QRect(65536, 65536, 16386, 16386)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        connector_->onPlayVideo(QString::fromStdString(path), c.x, c.y, c.width, c.height);
        // Fetched again in each round, because every play replaces the window before it.
        CObjectPlayVideoDlg* player = connector_->videoPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->geometry(), c.window);
    }
}

TEST_F(PlayVideoTest, AVideoAndAWebVideoBothCount) {
    const std::string path = MakeVideo("both.avi", 600);
    connector_->onPlayVideo(QString::fromStdString(path), 10, 10, 100, 80);
    QPointer<CObjectPlayVideoDlg> video = connector_->videoPlayer();
    connector_->onPlayYoutube(QStringLiteral("M7lc1UVf-VE"), 200, 20, 160, 90);
    ASSERT_EQ(m_made.size(), 1u);
    ASSERT_FALSE(m_made[0].isNull());
    EXPECT_EQ(connector_->webVideoPlayer(), m_made[0].data());
    EXPECT_EQ(m_made[0]->id, QStringLiteral("M7lc1UVf-VE"));
    // The web window grows by 3 pixels each way, from 160 by 90 to 163 by 93, where the local
    // video window grows by 2.
    EXPECT_EQ(m_made[0]->geometry(), QRect(200, 20, 163, 93));
    EXPECT_EQ(m_made[0]->parentWidget(), canvas_);
    EXPECT_EQ(m_made[0]->panels, connector_->getPanelManager());
    // The web video leaves the video playing.
    EXPECT_EQ(connector_->videoPlayer(), video.data());
    EXPECT_NE(video, nullptr);
    EXPECT_TRUE(connector_->isCheckVideoPlayState());
    // The selection form's stacking stops both first.
    connector_->StopAndCloseVideoPlayers();
    // Stopping closes the web player once but leaves both windows alive, so the play state stays
    // true until the panel closes and deletes them.
    EXPECT_EQ(m_made[0]->closed, 1);
    EXPECT_TRUE(connector_->isCheckVideoPlayState());
    connector_->closeObjectPanel();
    EXPECT_TRUE(video.isNull());
    EXPECT_TRUE(m_made[0].isNull());
    EXPECT_FALSE(connector_->isCheckVideoPlayState());
}

TEST_F(PlayVideoTest, WebVideosOfflineEmptyOrHostileOrReplaced) {
    BoxAnswerer boxes;
    online_ = false;
    // Offline, the request ends in a box and the maker is never called, so no window has to be
    // taken down again.
    connector_->onPlayYoutube(QStringLiteral("M7lc1UVf-VE"), 0, 0, 100, 100);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0], KavelString(59504));
    EXPECT_EQ(boxes.iconStyles[0], 1);
    EXPECT_TRUE(m_made.empty());
    EXPECT_FALSE(connector_->isCheckVideoPlayState());
    online_ = true;
    // Ids that must be turned down: an empty one, one with markup, one of 65 characters, one with
    // a path and one with a letter outside ASCII.
    const QString hostile[] = {QString(), QStringLiteral("a\"><script>"),
                               QString(65, QLatin1Char('a')), QStringLiteral("../x"),
                               QStringLiteral("\u00e9")};
    for (const QString& id : hostile) connector_->onPlayYoutube(id, 0, 0, 100, 100);
    EXPECT_TRUE(m_made.empty());
    // The count is still the one from the offline request, so a bad id is dropped silently,
    // without a box.
    EXPECT_EQ(boxes.messages.size(), 1u);
    EXPECT_FALSE(connector_->isCheckVideoPlayState());
    // Offline with a window up: it stays.
    connector_->onPlayYoutube(QStringLiteral("first"), 0, 0, 100, 100);
    ASSERT_EQ(m_made.size(), 1u);
    online_ = false;
    connector_->onPlayYoutube(QStringLiteral("second"), 0, 0, 100, 100);
    // The online check comes before the replacement, so a request made offline does not cost the
    // user the window already showing.
    EXPECT_EQ(m_made.size(), 1u);
    EXPECT_EQ(connector_->webVideoPlayer(), m_made[0].data());
    online_ = true;
    // 64 characters is the longest id accepted, one fewer than the rejected id above, and
    // underscores are allowed. This request also replaces the first window, which is deleted.
    connector_->onPlayYoutube(QString(64, QLatin1Char('_')), 0, 0, 100, 100);
    ASSERT_EQ(m_made.size(), 2u);
    EXPECT_TRUE(m_made[0].isNull());
    EXPECT_EQ(connector_->webVideoPlayer(), m_made[1].data());
}

TEST_F(PlayVideoTest, AFailingWebPageShowsTheBoxAndClosesThePanel) {
    AddSelectedVideo(MakeVideo("web.avi", 3), 14);
    ASSERT_NE(Panel(), nullptr);
    connector_->onPlayYoutube(QStringLiteral("M7lc1UVf-VE"), 0, 0, 100, 100);
    ASSERT_EQ(m_made.size(), 1u);
    BoxAnswerer boxes;
    // The answerer above has to be alive before this signal, whether the box opens within the emit
    // or afterwards.
    m_made[0]->Fail();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.messages.empty(); }, kWaitMs));
    EXPECT_EQ(boxes.messages[0], QStringLiteral("Unable to play this video."));
    EXPECT_TRUE(m_made[0].isNull());
    EXPECT_EQ(Panel(), nullptr);
}

TEST_F(PlayVideoTest, ClosingTheNoteWhilePlayingDeletesThePlayers) {
    const std::string path = MakeVideo("close.avi", 600);
    connector_->onPlayVideo(QString::fromStdString(path), 10, 10, 100, 80);
    connector_->onPlayYoutube(QStringLiteral("M7lc1UVf-VE"), 0, 0, 100, 100);
    QPointer<CObjectPlayVideoDlg> video = connector_->videoPlayer();
    ASSERT_NE(video, nullptr);
    // Waiting for real playback makes the note close with a running media player, not one that is
    // still loading.
    ASSERT_TRUE(WaitForState(video, QMediaPlayer::PlayingState));
    ASSERT_EQ(m_made.size(), 1u);
    // Both windows must be deleted by the time the note has closed, with no object panel having
    // been closed by the test.
    ASSERT_TRUE(CloseNote());
    EXPECT_TRUE(video.isNull());
    EXPECT_TRUE(m_made[0].isNull());
}

// The selection form's stacking commands, with the note's real connector behind them.
class PlayVideoStackingTest : public tool_pane_test::ToolPaneTest {
protected:
    void SetUp() override {
        tool_pane_test::ToolPaneTest::SetUp();
        CObjectWebVideoPlayer::SetMaker([this] {
            // Only the latest web player is kept, as the test here makes just one; the QPointer
            // turns null if it is deleted.
            auto player = std::make_unique<RecordingWebPlayer>();
            web_ = player.get();
            return std::unique_ptr<CObjectWebVideoPlayer>(std::move(player));
        });
    }
    void TearDown() override {
        CObjectWebVideoPlayer::SetMaker({});
        tool_pane_test::ToolPaneTest::TearDown();
    }
    QPointer<RecordingWebPlayer> web_;
};

TEST_F(PlayVideoStackingTest, BringingForwardStopsTheVideoAndClosesTheWebVideoFirst) {
    CNoteEditView* view = Open("order.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
    // Delivers the events posted by the mode change before the selection form is looked up.
    QCoreApplication::sendPostedEvents();
    auto* form =
        dynamic_cast<CNoteToolFormSelection*>(Dialog()->GetForm(CNoteEditModeBar::kSelection));
    ASSERT_NE(form, nullptr);
    CObjectPanelConnector* connector = CObjectPanelConnector::ForView(view);
    ASSERT_NE(connector, nullptr);
    // A constant answer keeps the test independent of the machine's network.
    connector->setOnlineCheck([] { return true; });
    const std::string path = m_dir.path() + "/order.avi";
    {
        QProcess gst;
        gst.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("videotestsrc"),
                   QStringLiteral("num-buffers=600"), QStringLiteral("!"),
                   QStringLiteral("video/x-raw,width=64,height=48,framerate=30/1"),
                   QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("!"),
                   QStringLiteral("avimux"), QStringLiteral("!"), QStringLiteral("filesink"),
                   QStringLiteral("location=%1").arg(QString::fromStdString(path))});
        // The test body returns void, so ASSERT can end it here when the video could not be made.
        // The 600 frames run for 20 seconds, well past the steps below.
        ASSERT_TRUE(gst.waitForFinished(60000));
        ASSERT_EQ(gst.exitCode(), 0);
    }
    // A selected video object: its panel makes this note's connector the active one.
    Orvi::ObjectBase* video = Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE);
    ASSERT_TRUE(setObjectType(video, 12));
    video->SetRect(Orvi::RectF{200, 200, 360, 320}, true);
    video->SetExtraDataString(kavel_test::Str("VideoPath").get(), kavel_test::Str(path).get());
    ASSERT_TRUE(note->getCurrentPageDoc()->AppendObject(video));
    Orvi::ObjectList list;
    ASSERT_TRUE(list.Construct());
    list.Add(video);
    ASSERT_TRUE(note->getCurrentPageDoc()->SelectObject(&list));
    note->updateCanvasView();
    QCoreApplication::processEvents();
    // Held as a raw pointer and used again after the command below, so bringing the object forward
    // must leave this panel open.
    Orvi::OrviControlBase* panel = connector->getPanelManager()->getImagePanel();
    ASSERT_NE(panel, nullptr);
    connector->getPanelManager()->onImageMenuSelected(ObjectPanelTable::kMenuPlay);
    QPointer<CObjectPlayVideoDlg> player = connector->videoPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return player->GetMediaPlayer()->playbackState() == QMediaPlayer::PlayingState; },
        kWaitMs));
    // Starting the web video must not disturb the local one, which the panel's style of 1 confirms
    // just below.
    connector->onPlayYoutube(QStringLiteral("M7lc1UVf-VE"), 0, 0, 100, 100);
    ASSERT_NE(web_, nullptr);
    EXPECT_EQ(panel->GetStyle(), 1);

    form->OnNoteSelectionBringForward();
    // The web player is closed and the video window hidden by the time the command returns. The
    // style is awaited, as it may follow through the event loop.
    EXPECT_EQ(web_->closed, 1);
    EXPECT_FALSE(player->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->GetStyle() == 0; }, kWaitMs));
    EXPECT_EQ(player->GetMediaPlayer()->playbackState(), QMediaPlayer::StoppedState);
}

}  // namespace
