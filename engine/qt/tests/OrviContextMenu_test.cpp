/*
 * Exercises a context menu built from caller-owned item records, from construction through showing
 * to the choice reaching a listener. Showing a menu posts a command event to the host widget,
 * which records it and may pop the menu up. Triggering an entry posts another command, numbered id
 * plus one, which the host passes back to the menu; the menu subtracts one, finds the record and
 * tells the listener. Because both steps are posted, tests must flush the host's events before
 * checking results. Further tests cover keys pressed while the popup is open, deletion with a
 * request pending, and malformed lists.
 */
#include "orvi/OrviContextMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "OrviContextMenu/OrviContextMenuImpl.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace {

using Orvi::List;
using Orvi::OrviCommandEvent;
using Orvi::OrviContextMenu;
using Orvi::OrviContextMenuItemInfo;

// Stands in for a canvas view: records the commands it receives, pops a menu up for a show
// request whose menu still exists, and hands menu choices to the menu it is given.
class MenuHostWidget : public QWidget {
public:
    struct ShowRequest {
        int x, y;
        OrviContextMenu* menu;  // null when the menu was gone
        // Turns null by itself once the popup is deleted, so a test can hold on to a request and
        // see whether its popup still exists.
        QPointer<QMenu> popup;
    };
    struct Choice {
        int command;
        bool menuChoice;
    };

    bool event(QEvent* e) override {
        if (e->type() != OrviCommandEvent::EventType()) return QWidget::event(e);
        auto* command = static_cast<OrviCommandEvent*>(e);
        // The command number alone does not identify a show request: a chosen entry whose id plus
        // one equals the message id carries the same number. The menuChoice flag tells them apart.
        if (command->command == OrviContextMenu::CONTEXTMENU_MESSAGE_ID && !command->menuChoice) {
            OrviContextMenu* shown = command->ShownMenu();
            shows.push_back({command->x, command->y, shown, command->popup});
            // The popup is touched only while the menu exists; a request that outlived its menu is
            // recorded and goes no further.
            if (shown && popUp) command->popup->popup(QPoint(command->x, command->y));
        } else {
            choices.push_back({command->command, command->menuChoice});
            // Without a target, choices are recorded but reach no menu, so a test that expects
            // listener calls has to set it before the events are delivered.
            if (command->menuChoice && target) target->handleSelectMenuItem(command->command);
        }
        return true;
    }

    std::vector<ShowRequest> shows;
    std::vector<Choice> choices;
    OrviContextMenu* target = nullptr;
    bool popUp = false;
};

class MenuChoiceRecorder : public Orvi::OrviContextMenuEventListener {
public:
    void OnSelected(int itemId) override { chosen.push_back(itemId); }
    std::vector<int> chosen;
};

// The records and lists of one test, freed at its end (after its menus).
class MenuItems {
public:
    // Each list sits behind its own unique_ptr, so the returned pointer stays valid as more lists
    // are made.
    List* NewList() {
        lists.push_back(std::make_unique<List>());
        EXPECT_TRUE(lists.back()->Construct());
        return lists.back().get();
    }
    // The list keeps the address of the stored record, not of the parameter. A deque leaves
    // existing elements in place on push_back, so those addresses stay valid, and a test may still
    // change a record, such as its subItems, through the returned pointer.
    OrviContextMenuItemInfo* Add(List* list, OrviContextMenuItemInfo record) {
        records.push_back(record);
        list->Add(&records.back());
        return &records.back();
    }
    // Without a text the record gets a null name. A given text is copied into a String that lives
    // as long as this object, since the record holds just a pointer to it.
    OrviContextMenuItemInfo* Item(List* list, int id, const char* text = nullptr,
                                  bool enabled = true, int imageId = -1) {
        Orvi::String* name = nullptr;
        if (text) {
            names.push_back(std::make_unique<Orvi::String>());
            EXPECT_TRUE(names.back()->Construct(text));
            name = names.back().get();
        }
        return Add(list, OrviContextMenuItemInfo(id, imageId, -1, -1, name, enabled));
    }
    OrviContextMenuItemInfo* Separator(List* list) { return Add(list, OrviContextMenuItemInfo()); }

    std::deque<OrviContextMenuItemInfo> records;
    std::deque<std::unique_ptr<List>> lists;
    std::deque<std::unique_ptr<Orvi::String>> names;
};

// The popup of a menu, taken from the show request it posts to its host.
QMenu* PopupThroughHost(OrviContextMenu& menu, MenuHostWidget& host) {
    // Counting before and after ensures that the popup belongs to this call. If an earlier show is
    // still pending, two requests arrive and the result is null, so flush older requests first.
    const size_t before = host.shows.size();
    menu.show(1, 2);
    // Delivers just the host's command events, leaving other posted events, such as deferred
    // deletes, in the queue.
    QCoreApplication::sendPostedEvents(&host, OrviCommandEvent::EventType());
    if (host.shows.size() != before + 1) return nullptr;
    return host.shows.back().popup;
}

// Objects released with deleteLater wait for an event loop, which most of these tests do not run,
// so their deletion has to be asked for by event type.
void FlushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ContextMenuTest : public ::testing::Test {
protected:
    // Runs after the test body's local menus are gone but before host, items and listener are
    // destroyed, so popups awaiting deletion go while the host they may refer to still exists.
    ~ContextMenuTest() override { FlushDeferredDeletes(); }
    MenuHostWidget host;
    MenuItems items;
    MenuChoiceRecorder listener;
};

TEST_F(ContextMenuTest, ADefaultRecordIsASeparator) {
    List* list = items.NewList();
    items.Separator(list);
    OrviContextMenu menu(&host, list, &listener);
    QMenu* popup = PopupThroughHost(menu, host);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 1);
    EXPECT_TRUE(popup->actions()[0]->isSeparator());
}

// An entry is inserted at position id + 1, not appended. The separators first take positions 0 and
// 1; Copy with id 0 then goes in at 1 and pushes the second separator to 2.
TEST_F(ContextMenuTest, PlainEntriesGoToPositionIdPlusOne) {
    List* list = items.NewList();
    items.Separator(list);
    items.Separator(list);
    items.Item(list, 0, "Copy");
    OrviContextMenu menu(&host, list, &listener);
    QMenu* popup = PopupThroughHost(menu, host);
    ASSERT_NE(popup, nullptr);
    const auto actions = popup->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Copy"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(menu.getItemEnabled(0), true);
}

TEST_F(ContextMenuTest, EnablingAnEntryOfASubMenuRebuildsTheMenu) {
    List* sub = items.NewList();
    items.Item(sub, 5, "Inner");
    List* list = items.NewList();
    auto* parent = items.Item(list, 4, "More");
    // Set after the record was added but before the menu is constructed, so the submenu is there
    // when the menu is first built.
    parent->subItems = sub;
    OrviContextMenu menu(&host, list, &listener);
    QMenu* popup = PopupThroughHost(menu, host);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 1);
    ASSERT_NE(popup->actions()[0]->menu(), nullptr);
    EXPECT_TRUE(popup->actions()[0]->menu()->actions()[0]->isEnabled());

    menu.setItemEnabled(5, false);
    // Inner was added first, before its parent, so it is records[0].
    EXPECT_FALSE(items.records[0].enabled);  // the caller's record changed in place
    // False is also the answer for an id the top level does not hold, so this line alone says
    // nothing about the nested record; the checks on the record and the rebuilt popup do that.
    EXPECT_FALSE(menu.getItemEnabled(5));    // only the top level is asked
    ASSERT_EQ(popup->actions().size(), 1);
    // Fetched again through the top-level popup, which stays the same object, because a submenu
    // pointer taken before the rebuild may no longer be valid.
    QMenu* rebuilt = popup->actions()[0]->menu();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->actions()[0]->isEnabled());
    EXPECT_EQ(rebuilt->actions()[0]->text(), QStringLiteral("Inner"));

    menu.setItemEnabled(77, false);  // no such record: nothing
    EXPECT_EQ(popup->actions().size(), 1);
}

// Inner is itself enabled, but a disabled parent gets no submenu at all, so there is no way to
// reach it from the popup.
TEST_F(ContextMenuTest, ADisabledRecordWithSubItemsIsOneGreyedEntry) {
    List* sub = items.NewList();
    items.Item(sub, 5, "Inner");
    List* list = items.NewList();
    auto* parent = items.Item(list, 4, "More", /*enabled=*/false);
    parent->subItems = sub;
    OrviContextMenu menu(&host, list, &listener);
    QMenu* popup = PopupThroughHost(menu, host);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 1);
    EXPECT_EQ(popup->actions()[0]->menu(), nullptr);
    EXPECT_FALSE(popup->actions()[0]->isEnabled());
    EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("More"));
}

TEST_F(ContextMenuTest, HandleSelectMenuItemSeeksCommandMinusOne) {
    List* list = items.NewList();
    items.Item(list, 3);
    OrviContextMenu menu(&host, list, &listener);
    menu.handleSelectMenuItem(0);  // seeks -1: no such record
    // Subtracting one from INT_MIN does not fit in an int, so this input has to be handled without
    // overflowing and must find nothing.
    menu.handleSelectMenuItem(INT_MIN);
    EXPECT_TRUE(listener.chosen.empty());
    // Command 4 stands for id 4 - 1 = 3.
    menu.handleSelectMenuItem(4);
    EXPECT_EQ(listener.chosen, std::vector<int>{3});

    List* withMinusOne = items.NewList();
    items.Item(withMinusOne, -1);
    OrviContextMenu other(&host, withMinusOne, &listener);
    // Command 0 is not rejected as such: it seeks id -1, and here a record has that id.
    other.handleSelectMenuItem(0);
    EXPECT_EQ(listener.chosen, (std::vector<int>{3, -1}));

    OrviContextMenu noListener(&host, list, nullptr);
    noListener.handleSelectMenuItem(4);
    EXPECT_EQ(listener.chosen.size(), 2u);
}

TEST_F(ContextMenuTest, ShowPostsTheRequestAndHideClosesThePopup) {
    List* list = items.NewList();
    items.Item(list, 0, "Cut");
    OrviContextMenu menu(&host, list, &listener);
    EXPECT_TRUE(menu.isShowing());  // before any show, as callers expect
    // The one-argument form does not use its value as a position; its request arrives below with x
    // and y both 0.
    menu.show(123);
    menu.show(40, 50);
    EXPECT_TRUE(host.shows.empty());  // posted, not sent
    QCoreApplication::sendPostedEvents(&host, OrviCommandEvent::EventType());
    ASSERT_EQ(host.shows.size(), 2u);
    EXPECT_EQ(host.shows[0].x, 0);
    EXPECT_EQ(host.shows[0].y, 0);
    EXPECT_EQ(host.shows[1].x, 40);
    EXPECT_EQ(host.shows[1].y, 50);
    EXPECT_EQ(host.shows[1].menu, &menu);

    // A host pops it up; hide takes it down and it can be shown again.
    host.popUp = true;
    QMenu* popup = PopupThroughHost(menu, host);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    menu.hide();
    EXPECT_FALSE(popup->isVisible());
    // Closing a menu that is already hidden still returns true.
    EXPECT_TRUE(menu.close());
    ASSERT_NE(PopupThroughHost(menu, host), nullptr);
    EXPECT_TRUE(popup->isVisible());
    menu.hide();

    // Without a parent nothing is posted anywhere.
    OrviContextMenu orphan(nullptr, list, &listener);
    orphan.show(1, 1);
    orphan.hide();
    // Flushes every receiver, not just the host, so a request posted to anything would be
    // delivered here. The count of 4 is the two shows at the start plus the two made through
    // PopupThroughHost.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(host.shows.size(), 4u);
}

// A window's focused editor: records the keys it is given and claims the ones it edits with, as
// a shortcut override.
class KeyRecorder : public QWidget {
public:
    explicit KeyRecorder(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    bool event(QEvent* e) override {
        // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut.
        // Accepting it makes Qt deliver the key as an ordinary KeyPress instead, so no shortcut
        // runs.
        if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == claimed) {
            e->accept();
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            pressed.push_back(QKeyCombination(key->modifiers(), static_cast<Qt::Key>(key->key())));
            return true;
        }
        return QWidget::event(e);
    }
    // The default claims no real key, so a plain recorder leaves shortcuts to the window's
    // actions.
    int claimed = Qt::Key_unknown;
    std::vector<QKeyCombination> pressed;
};

// Runs the event loop until the condition holds or a few seconds pass; whether it held.
bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more because the last batch of events may have met the condition just as the time
    // ran out.
    return done();
}

// A key that is not the menu's own closes the popup and is then handled as if the window had
// received it: an enabled shortcut runs, otherwise the focused editor gets the press. For Ctrl+S
// this means one save and no press, for Ctrl+Q no save and one press.
TEST_F(ContextMenuTest, TheWindowsKeysCloseTheMenuAndReachTheWindow) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool saves;         // the window's Ctrl+S action runs
        bool editorGetsIt;  // the focused editor gets the key as a press
    };
    const Case cases[] = {
        {"a window shortcut", Qt::Key_S, Qt::ControlModifier, true, false},
        {"a key the editor claims", Qt::Key_Delete, Qt::NoModifier, false, true},
        {"a Ctrl key no action has", Qt::Key_Q, Qt::ControlModifier, false, true},
        {"a function key", Qt::Key_F3, Qt::NoModifier, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case so that focus, counters and recorded keys do not carry over.
        // The frame owns the view, editor and actions as its children, and the menu, declared
        // later, is destroyed before them.
        QWidget frame;
        auto* view = new MenuHostWidget;
        view->setParent(&frame);
        view->popUp = true;
        auto* editor = new KeyRecorder(&frame);
        editor->claimed = Qt::Key_Delete;
        int saved = 0, deleted = 0;
        auto* save = new QAction(&frame);
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        save->setShortcutContext(Qt::WindowShortcut);
        frame.addAction(save);
        QObject::connect(save, &QAction::triggered, [&] { ++saved; });
        auto* remove = new QAction(&frame);
        // Delete is both this action's shortcut and the key the editor claims, so the case shows
        // that the editor's claim wins.
        remove->setShortcut(QKeySequence(Qt::Key_Delete));
        QObject::connect(remove, &QAction::triggered, [&] { ++deleted; });
        frame.show();
        editor->setFocus();

        List* list = items.NewList();
        items.Item(list, 0, "Cut");
        OrviContextMenu menu(view, list, &listener);
        QMenu* popup = PopupThroughHost(menu, *view);
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
        // Sent straight to the popup, as a key pressed while the menu is open would be.
        QApplication::sendEvent(popup, &press);
        EXPECT_FALSE(popup->isVisible()) << "the menu closes";
        const size_t presses = c.editorGetsIt ? 1 : 0;
        // The key may reach the window some time after the menu closes, so the test waits for the
        // expected counts instead of checking at once.
        EXPECT_TRUE(Eventually([&] {
            return saved == (c.saves ? 1 : 0) && editor->pressed.size() == presses;
        })) << "saved "
            << saved << ", deleted " << deleted << ", presses " << editor->pressed.size();
        // One more pass lets a late second delivery arrive; the exact checks below would then
        // catch a key handled twice.
        QCoreApplication::processEvents();
        EXPECT_EQ(saved, c.saves ? 1 : 0);
        EXPECT_EQ(deleted, 0) << "a key the editor claims is not also a shortcut";
        ASSERT_EQ(editor->pressed.size(), presses);
        if (presses == 1) {
            EXPECT_EQ(editor->pressed[0], QKeyCombination(c.mods, c.key));
        }
    }
}

// The same Ctrl+S runs the save action in the test above. With the action disabled the key must
// not be swallowed, and the editor receives it as a press.
TEST_F(ContextMenuTest, AShortcutOfADisabledActionGoesToTheEditor) {
    QWidget frame;
    auto* view = new MenuHostWidget;
    view->setParent(&frame);
    view->popUp = true;
    auto* editor = new KeyRecorder(&frame);
    int saved = 0;
    auto* save = new QAction(&frame);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setEnabled(false);
    QObject::connect(save, &QAction::triggered, [&] { ++saved; });
    frame.show();
    editor->setFocus();
    List* list = items.NewList();
    items.Item(list, 0, "Cut");
    OrviContextMenu menu(view, list, &listener);
    QMenu* popup = PopupThroughHost(menu, *view);
    ASSERT_NE(popup, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(popup, &press);
    EXPECT_TRUE(Eventually([&] { return editor->pressed.size() == 1; }));
    EXPECT_EQ(saved, 0);
}

TEST_F(ContextMenuTest, TheMenusOwnKeysStayWithTheMenu) {
    // Navigation keys, a plain letter, a lone modifier and F10 belong to the menu, whereas F3
    // closes it in the test above. A change to which keys are passed on has to keep this split.
    const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_A, Qt::Key_Control, Qt::Key_F10};
    QWidget frame;
    auto* view = new MenuHostWidget;
    view->setParent(&frame);
    view->popUp = true;
    auto* editor = new KeyRecorder(&frame);
    frame.show();
    editor->setFocus();
    List* list = items.NewList();
    items.Item(list, 0, "Cut");
    items.Item(list, 1, "Copy");
    OrviContextMenu menu(view, list, &listener);
    QMenu* popup = PopupThroughHost(menu, *view);
    ASSERT_NE(popup, nullptr);
    for (Qt::Key key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(popup, &press);
        // Lets any delayed forwarding happen before the next key, so that the editor check after
        // the loop would see it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(popup->isVisible()) << "after key " << key;
    }
    EXPECT_TRUE(editor->pressed.empty());
    menu.hide();
}

// Enabling searches submenus in list order, so id 9 is first met as Inner, inside the submenu of
// entry 1, and Later stays enabled. Asking looks at the top level alone and therefore answers for
// Later, which is why setting and then getting the same id can disagree.
TEST_F(ContextMenuTest, DuplicateIdsFindTheFirstDepthFirst) {
    List* sub = items.NewList();
    auto* inner = items.Item(sub, 9, "Inner");
    List* list = items.NewList();
    items.Item(list, 1, "Sub")->subItems = sub;
    auto* later = items.Item(list, 9, "Later");
    OrviContextMenu menu(&host, list, &listener);
    menu.setItemEnabled(9, false);
    EXPECT_FALSE(inner->enabled);
    EXPECT_TRUE(later->enabled);
    EXPECT_TRUE(menu.getItemEnabled(9));  // the top level's own record
}

TEST_F(ContextMenuTest, EveryIdReachesTheListenerOnceThroughTheHost) {
    // Ids spread across the range, including one above 65535, so a command cut to 16 bits would
    // not find its record. 70000 stands before 59400 to show that list order is kept rather than
    // sorted by id.
    const int ids[] = {0, 9997, 9998, 70000, 59400};
    List* list = items.NewList();
    for (int id : ids) items.Item(list, id, "entry");
    // A command is the id plus one, which for INT_MAX does not fit in an int, so such a record
    // gets no entry.
    items.Item(list, INT_MAX, "no command");
    OrviContextMenu menu(&host, list, &listener);
    host.target = &menu;
    QMenu* popup = PopupThroughHost(menu, host);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 5);  // INT_MAX left out
    // Triggers the entries directly, without popping the menu up; each one posts its own choice to
    // the host.
    for (QAction* action : popup->actions()) action->trigger();
    EXPECT_TRUE(listener.chosen.empty());  // posted: the popup is never re-entered
    QCoreApplication::sendPostedEvents(&host, OrviCommandEvent::EventType());
    ASSERT_EQ(host.choices.size(), 5u);
    for (const auto& choice : host.choices) EXPECT_TRUE(choice.menuChoice);
    // 9998 here is id 9997 plus one.
    EXPECT_EQ(host.choices[1].command, 9998);  // a choice, not the view's own 9998
    EXPECT_EQ(listener.chosen, (std::vector<int>{0, 9997, 9998, 70000, 59400}));
}

// An image id without a picture leaves the entry in the menu with a null icon; it is not dropped.
// The ids 4242 and 0 both show this, while 5027 yields an icon.
TEST_F(ContextMenuTest, PicturesKeepTransparency) {
    List* list = items.NewList();
    items.Item(list, 0, "with picture", true, 5027);
    items.Item(list, 1, "unknown picture", true, 4242);
    items.Item(list, 2, "field by field", true, 0);
    OrviContextMenu menu(&host, list, &listener);
    QMenu* popup = PopupThroughHost(menu, host);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 3);
    const QIcon icon = popup->actions()[0]->icon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(QSize(66, 66)).toImage();
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the corner stays see-through
    EXPECT_TRUE(popup->actions()[1]->icon().isNull());
    EXPECT_TRUE(popup->actions()[2]->icon().isNull());
}

TEST_F(ContextMenuTest, AMenuDeletedWithItsRequestPendingIsSkipped) {
    List* list = items.NewList();
    items.Item(list, 0, "Cut");
    host.popUp = true;
    auto menu = std::make_unique<OrviContextMenu>(&host, list, &listener);
    OrviContextMenu* gone = menu.get();
    menu->show(10, 10);
    // The request is still in the host's queue when its menu is destroyed, so the event must not
    // rely on a bare pointer to the menu.
    menu.reset();
    // A new menu may take the old one's address; the old request still finds nothing.
    auto next = std::make_unique<OrviContextMenu>(&host, list, &listener);
    QCoreApplication::sendPostedEvents(&host, OrviCommandEvent::EventType());
    ASSERT_EQ(host.shows.size(), 1u);
    // With no menu found the host skips the popup, even though popUp is set.
    EXPECT_EQ(host.shows[0].menu, nullptr);
    (void)gone;
    // The old popup is deleted later rather than together with its menu, so the QPointer turns
    // null after this flush.
    FlushDeferredDeletes();
    EXPECT_TRUE(host.shows[0].popup.isNull());  // the old popup is gone for good

    // A request of the new menu is handled.
    ASSERT_NE(PopupThroughHost(*next, host), nullptr);
    EXPECT_EQ(host.shows.back().menu, next.get());
    next->hide();
}

TEST_F(ContextMenuTest, OddListsBuildWithoutCrashing) {
    // Null entries, a list holding itself, a thousand levels, no list at all.
    List* list = items.NewList();
    items.Item(list, 1, "one");
    list->Add(static_cast<void*>(nullptr));
    items.Item(list, 2, "after the null");
    OrviContextMenu nulls(&host, list, &listener);
    QMenu* popup = PopupThroughHost(nulls, host);
    ASSERT_NE(popup, nullptr);
    // Building stops at the null entry: "one" is there, the entry after it is not.
    EXPECT_EQ(popup->actions().size(), 1);

    List* loop = items.NewList();
    items.Item(loop, 1, "one");
    // The list becomes its own submenu, so any walk that follows subItems without a limit or a
    // check for visited lists would not end.
    items.Item(loop, 2, "loop")->subItems = loop;
    OrviContextMenu looping(&host, loop, &listener);
    looping.setItemEnabled(1, false);
    // Command 3 seeks id 2, the record that opens the submenu, and the listener hears nothing.
    looping.handleSelectMenuItem(3);
    EXPECT_TRUE(listener.chosen.empty());

    List* top = items.NewList();
    List* level = top;
    // Each pass hangs a new list under the previous one, with ids 10000 to 10999, so the record
    // with id 42 lies below a thousand submenus.
    for (int depth = 0; depth < 1000; ++depth) {
        List* next = items.NewList();
        items.Item(level, 10000 + depth, "level")->subItems = next;
        level = next;
    }
    items.Item(level, 42, "deepest");
    OrviContextMenu deep(&host, top, &listener);
    deep.setItemEnabled(42, false);
    // The record is still found at that depth, and the choice is reported even after the call to
    // disable it.
    deep.handleSelectMenuItem(43);
    EXPECT_EQ(listener.chosen, std::vector<int>{42});

    // A null list behaves as an empty one: lookups find nothing, and a show still yields a popup,
    // just without entries.
    OrviContextMenu empty(&host, nullptr, &listener);
    empty.setItemEnabled(1, true);
    EXPECT_FALSE(empty.getItemEnabled(1));
    empty.handleSelectMenuItem(2);
    QMenu* emptyPopup = PopupThroughHost(empty, host);
    ASSERT_NE(emptyPopup, nullptr);
    EXPECT_TRUE(emptyPopup->actions().isEmpty());
}

TEST_F(ContextMenuTest, RectAndType) {
    OrviContextMenu menu(&host, nullptr, nullptr);
    EXPECT_EQ(menu.getRect().right, 0);
    menu.setRect({1, 2, 3, 4});
    EXPECT_EQ(menu.getRect().bottom, 4);
    EXPECT_EQ(OrviContextMenu::getType(), OrviContextMenu::TYPE_DEFAULT);
    OrviContextMenu::setType(OrviContextMenu::TYPE_WIDE);
    EXPECT_EQ(OrviContextMenu::getType(), 1);
    // The type is static and shared by all menus in the process, so it is put back for the tests
    // that run after this one.
    OrviContextMenu::setType(OrviContextMenu::TYPE_DEFAULT);
}

}  // namespace
