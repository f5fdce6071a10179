/*
 * Runs the registry that links windows to message numbers: test objects subscribe, a message is
 * sent at once or posted through the event loop, and recorders show what arrived. The registry is
 * shared by the whole process, so the fixture empties it around each test. The last test turns to
 * two other global lists, the watcher ignore lists, which it empties itself.
 */
#include "Common/RegisteredWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "Common/CommonUtil.h"
#include "MainFrameFakes.h"

namespace {

using kavel_frame_fakes::Recorder;
using Subscriber = Recorder<QObject>;

class RegisteredWindowTest : public ::testing::Test {
protected:
    // Entries left from outside the test would change the window counts checked below.
    void SetUp() override { ClearSubscriptionRegistry(); }
    void TearDown() override { ClearSubscriptionRegistry(); }
};

TEST_F(RegisteredWindowTest, AWindowSubscribedTwiceHearsOnce) {
    Subscriber pane, form;
    SubscribeWindowMessage(&pane, 1201);
    SubscribeWindowMessage(&pane, 1201);
    SubscribeWindowMessage(&form, 1201);
    SubscribeWindowMessage(&form, 1322);
    SubscribeWindowMessage(nullptr, 1201);
    // The count is of windows, not of subscriptions: pane's repeat, form's second message and the
    // null window add nothing, which leaves pane and form.
    EXPECT_EQ(SubscribedWindowCount(), 2);

    SendToSubscribedWindows(1201, 3, 4);
    ASSERT_EQ(pane.received.size(), 1u);
    ASSERT_EQ(form.received.size(), 1u);
    EXPECT_EQ(pane.received[0].lParam, 4);  // send passes lParam on
    EXPECT_EQ(pane.received[0].wParam, 3);

    // Post always carries lParam 0.
    PostToSubscribedWindows(1322, 9);
    // A post waits in Qt's event queue, so the loop must turn before the recorder has it.
    QCoreApplication::processEvents();
    ASSERT_EQ(form.received.size(), 2u);
    EXPECT_EQ(form.received[1].message, 1322);
    EXPECT_EQ(form.received[1].wParam, 9);
    EXPECT_EQ(form.received[1].lParam, 0);
    EXPECT_EQ(pane.received.size(), 1u);

    // Nobody subscribed: nothing happens.
    PostToSubscribedWindows(1999, 1);
    SendToSubscribedWindows(-1, 1, 1);
    QCoreApplication::processEvents();
    // Still pane's one message and form's two from above.
    EXPECT_EQ(pane.received.size() + form.received.size(), 3u);
}

TEST_F(RegisteredWindowTest, AWindowAtADeletedOnesAddressHearsOnlyItsOwn) {
    auto first = std::make_unique<Subscriber>();
    const void* address = first.get();
    SubscribeWindowMessage(first.get(), 1275);
    first.reset();
    // Deleting a window takes it out of the registry; nothing here unsubscribes it.
    EXPECT_EQ(SubscribedWindowCount(), 0);
    // The allocator usually hands the same block to the next object of the same size.
    auto second = std::make_unique<Subscriber>();
    const bool sameAddress = second.get() == address;
    SubscribeWindowMessage(second.get(), 1276);
    SendToSubscribedWindows(1275, 0, 0);
    SendToSubscribedWindows(1276, 0, 0);
    // A stale entry for 1275 would show here as a second message if the address was reused. The
    // test passes either way, so a failure prints whether it was.
    ASSERT_EQ(second->received.size(), 1u) << "same address: " << sameAddress;
    EXPECT_EQ(second->received[0].message, 1276);
}

TEST_F(RegisteredWindowTest, AReceiverThatDeletesAnotherStopsNothing) {
    auto victim = std::make_unique<Subscriber>();
    class Killer : public QObject {
    public:
        std::unique_ptr<Subscriber>* target = nullptr;
        int heard = 0;
        bool event(QEvent* e) override {
            if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
            ++heard;
            target->reset();
            return true;
        }
    } killer;
    killer.target = &victim;
    // The killer subscribes before its victim, so the registry holds both when the send begins.
    SubscribeWindowMessage(&killer, 1277);
    SubscribeWindowMessage(victim.get(), 1277);
    SendToSubscribedWindows(1277, 0, 0);
    EXPECT_EQ(killer.heard, 1);
    EXPECT_EQ(SubscribedWindowCount(), 1);
    // A post to a window deleted before delivery goes with it.
    auto late = std::make_unique<Subscriber>();
    SubscribeWindowMessage(late.get(), 1278);
    PostToSubscribedWindows(1278, 0);
    late.reset();
    // Qt drops events still queued for a destroyed QObject, so this must simply run through.
    QCoreApplication::processEvents();
}

TEST_F(RegisteredWindowTest, TheIgnoreListenerFillsTheRightList) {
    ClearWatcherIgnoreList();
    ClearSyncWatcherIgnoreList();
    std::unique_ptr<ControlCore::AddIgnoreWatcherListListener> listener =
        std::make_unique<CAddIgnoreWatcherListener>();
    listener->addIgnorePath("/Notes/A.kvx");
    EXPECT_EQ(WatcherIgnoreList().Text(), QStringLiteral("/notes/a.kvx</||/>"));
    EXPECT_EQ(SyncWatcherIgnoreList().Text(), QString());
    // The entry is kept in lower case, also outside ASCII: Ü becomes ü. Each path is followed by
    // the separator.
    listener->addSyncIgnorePath("/Notes/Ünï.KVX");
    EXPECT_EQ(SyncWatcherIgnoreList().Text(), QStringLiteral("/notes/ünï.kvx</||/>"));
    EXPECT_EQ(WatcherIgnoreList().Text(), QStringLiteral("/notes/a.kvx</||/>"));
    ClearWatcherIgnoreList();
    ClearSyncWatcherIgnoreList();
}

}  // namespace
