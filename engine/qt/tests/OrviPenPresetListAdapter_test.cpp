/*
 * Drives the pen preset list with mouse releases and command events, and checks the rows it lays
 * out, the picks it reports and the images it names. PresetRig sets up the plug-in folder, the
 * managers, a parent widget and the list; the tests then add rows through it. A deletion comes
 * from a row's delete key or from an OrviCommandEvent that carries the row's index, and both end
 * in a new layout of the rows. A removed row leaves the layout at once but lives until Qt's
 * deferred deletions are sent, so the tests send these by hand.
 */
#include "orvi/OrviPenPresetListAdapter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "SettingWindowsSupport.h"
#include "orvi/List.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPenPresetInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/OrviPresetListItem.h"
#include "orvi/OrviSettingInfo.h"

namespace {

using Orvi::OrviPenPresetListAdapter;
using Orvi::OrviPresetListItem;

// A release on the delete key of a row 480 wide: the key covers (450, 10)-(480, 30).
const QPoint kDeleteKey(465, 20);

class PresetClicks : public OrviPenPresetListAdapter::OnClickPresetItemListener {
public:
    void OnClickPresetItem(int index) override { picked.push_back(index); }
    std::vector<int> picked;
};

// A preset list 480 x 400 under a parent, over the scratch pens (recording pens for the ink pen
// and the pencil), with the pen list the host would give it.
struct PresetRig {
    explicit PresetRig(const std::string& list = "") {
        // The folder is filled before the managers are constructed, so whatever Construct reads
        // there is already in place.
        for (const char* pen : {"InkPen", "Pencil"}) pens.PutRecording(pen);
        if (!list.empty()) pens.WriteList(list);
        EXPECT_TRUE(hostPlugins.Construct());
        EXPECT_TRUE(hostPens.Construct(&hostPlugins));
        adapter = new OrviPenPresetListAdapter(&hostPlugins, hostPens.GetPenPluginInfoList());
        // The result is kept for the test to assert on, because gtest's fatal assertions cannot be
        // used in a constructor.
        created = adapter->Create(0, Orvi::Rect{0, 0, 480, 400}, &parent, 7);
        adapter->setOnClickPresetItemListener(&clicks);
    }
    void Add(const char* name, float size, int color) {
        Orvi::OrviSettingPenInfo info;
        setting_test::SetPenName(info, name);
        info.size = size;
        info.color = color;
        EXPECT_EQ(adapter->AddItem(info), 0);
    }
    // Each row's top and id, top to bottom.
    std::vector<std::pair<int, int>> Layout() const {
        // Position and id are paired so that one comparison catches both a misplaced row and a
        // stale id.
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < adapter->RowCount(); ++i)
            out.emplace_back(adapter->Row(i)->y(), adapter->Row(i)->getID());
        return out;
    }

    // Members end in reverse order: the parent goes first and takes the list with it, then the
    // listener and the managers the list was given pointers to, and the folder last.
    setting_test::SettingPens pens;
    Orvi::OrviPluginManager hostPlugins;
    Orvi::OrviPenPluginManager hostPens;
    PresetClicks clicks;
    QWidget parent;
    OrviPenPresetListAdapter* adapter = nullptr;
    int created = 0;
};

using RowLayout = std::vector<std::pair<int, int>>;

TEST(OrviPenPresetListAdapter, RowsStackFromTheTopAndADeleteReLaysThem) {
    PresetRig rig;
    ASSERT_EQ(rig.created, 1);
    EXPECT_EQ(rig.adapter->geometry(), QRect(0, 0, 480, 400));
    rig.Add("InkPen", 4.0f, static_cast<int>(0xFF0000FFu));
    rig.Add("Pencil", 6.0f, static_cast<int>(0xFF00FF00u));
    rig.Add("InkPen", 8.0f, static_cast<int>(0x80FF0000u));
    // Rows are 50 high, so row i starts at i * 50: the third row is at 100.
    EXPECT_EQ(rig.Layout(), (RowLayout{{0, 0}, {50, 1}, {100, 2}}));
    EXPECT_EQ(rig.adapter->Row(1)->geometry(), QRect(0, 50, 480, 50));
    // The pointer is kept to show later that the same widget moves up, and is not replaced by a
    // new one.
    OrviPresetListItem* last = rig.adapter->Row(2);
    EXPECT_EQ(last->Info()->getPenSize(), 8.0f);

    // The middle row's delete key removes it; the last moves up and takes id 1.
    QPointer<OrviPresetListItem> middle = rig.adapter->Row(1);
    setting_test::LeftClick(middle, kDeleteKey);
    EXPECT_EQ(rig.Layout(), (RowLayout{{0, 0}, {50, 1}}));
    EXPECT_EQ(rig.adapter->Row(1), last);
    // The row is hidden at once but still exists, since the release that asked for the removal was
    // being handled by that very row.
    EXPECT_FALSE(middle.isNull());
    EXPECT_FALSE(middle->isVisible());
    // No event loop runs in the test, so deferred deletions happen only when they are sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(middle.isNull());
    // A row added now follows the last id.
    rig.Add("Pencil", 2.0f, 0);
    EXPECT_EQ(rig.Layout(), (RowLayout{{0, 0}, {50, 1}, {100, 2}}));
    // Releases on the delete key do not count as picks.
    EXPECT_TRUE(rig.clicks.picked.empty());
}

TEST(OrviPenPresetListAdapter, ACommandThatIsNoRowRemovesNothingButReLaysFromThere) {
    PresetRig rig;
    for (int i = 0; i < 3; ++i) rig.Add("InkPen", 5.0f, 0);
    // Rows moved out of place by hand go back from the command's index on.
    rig.adapter->Row(1)->move(0, 300);
    rig.adapter->Row(1)->setID(9);
    rig.adapter->Row(2)->setID(9);
    // With three rows, 3 is one past the last. The low word of -1 is 65535, so the last two
    // commands name the same row number.
    for (int command : {3, 65535, -1}) {
        Orvi::OrviCommandEvent e(command, 0);
        QCoreApplication::sendEvent(rig.adapter, &e);
        EXPECT_EQ(rig.adapter->RowCount(), 3) << command;
    }
    // The new layout starts at the command's index, which lies past the last row here, so the row
    // moved by hand stays at 300.
    EXPECT_EQ(rig.adapter->Row(1)->y(), 300);
    // A command naming a row removes it and lays the rest out again.
    Orvi::OrviCommandEvent removeFirst(0, 0);
    QCoreApplication::sendEvent(rig.adapter, &removeFirst);
    // The rows from index 0 on are laid out again: the two left lose their 300 and their id 9 and
    // get tops 0 and 50 with ids 0 and 1.
    EXPECT_EQ(rig.Layout(), (RowLayout{{0, 0}, {50, 1}}));
    // The low word of a command is the row: 65,536 + 1 removes row 1.
    Orvi::OrviCommandEvent high(65536 + 1, 0);
    QCoreApplication::sendEvent(rig.adapter, &high);
    EXPECT_EQ(rig.Layout(), (RowLayout{{0, 0}}));
}

TEST(OrviPenPresetListAdapter, AReleaseOffTheDeleteKeyPicksTheRow) {
    PresetRig rig;
    rig.Add("InkPen", 5.0f, 0);
    rig.Add("Pencil", 5.0f, 0);
    // Both points lie left of x 450, where the delete key begins.
    setting_test::LeftClick(rig.adapter->Row(1), QPoint(100, 25));
    setting_test::LeftClick(rig.adapter->Row(0), QPoint(5, 5));
    // A release outside the row picks nothing.
    setting_test::LeftPress(rig.adapter->Row(0), QPoint(100, 25));
    // Points are in the row's own coordinates: y 75 is below its height of 50. Row 1 lies at that
    // place in the list, yet it is not picked either.
    setting_test::LeftRelease(rig.adapter->Row(0), QPoint(100, 75));
    EXPECT_EQ(rig.clicks.picked, (std::vector<int>{1, 0}));
    rig.adapter->setOnClickPresetItemListener(nullptr);
    setting_test::LeftClick(rig.adapter->Row(1), QPoint(100, 25));
    EXPECT_EQ(rig.clicks.picked, (std::vector<int>{1, 0}));
    EXPECT_EQ(rig.adapter->RowCount(), 2);
}

TEST(OrviPenPresetListAdapter, AnUnloadablePensRowDrawsNoStrokeButKeepsItsDeleteKey) {
    PresetRig rig;
    rig.Add("Marker", 5.0f, static_cast<int>(0xFFFF0000u));  // no library for the marker
    rig.Add("NoSuchPen", 5.0f, static_cast<int>(0xFFFF0000u));
    rig.Add("InkPen", 5.0f, static_cast<int>(0xFFFF0000u));
    rig.parent.show();
    for (int i = 0; i < 3; ++i) {
        const QImage image = setting_test::Rendered(rig.adapter->Row(i));
        ASSERT_EQ(image.size(), QSize(480, 50));
        // The delete key's picture sits at the top right, over white.
        EXPECT_NE(image.pixel(465, 20), qRgb(255, 255, 255)) << i;
    }
    // The same index is clicked twice on purpose: after the first removal the next row has moved
    // up to index 0, so both rows without a pen go and the InkPen row stays.
    setting_test::LeftClick(rig.adapter->Row(0), kDeleteKey);
    setting_test::LeftClick(rig.adapter->Row(0), kDeleteKey);
    EXPECT_EQ(rig.adapter->RowCount(), 1);
    EXPECT_EQ(rig.adapter->Row(0)->Info()->getPenName() != nullptr, true);
}

TEST(OrviPenPresetListAdapter, PresetImagesComeFromThePenList) {
    const std::string placeholder =
        "Pen;1;OrviPenInterface;1;native;0;brush_unselect;selectedIconImageURI;u;extraInfo;uuid;"
        "Brush;com.velmora.mobile.sdk.pen.pen.preload;Brush\n";
    {
        // Each rig has its own block, so its managers and folder end before the next rig is built.
        PresetRig rig(setting_test::SettingPens::Line("InkPen") +
                      setting_test::SettingPens::Line("Pencil"));
        EXPECT_EQ(rig.adapter->getPresetImage("Pencil").toStdString(), "pencil_select");
        EXPECT_EQ(rig.adapter->getPresetImage("InkPen").toStdString(), "inkpen_select");
        EXPECT_EQ(rig.adapter->getPresetImage("Unknown").toStdString(), "");
        EXPECT_EQ(rig.adapter->getPresetImage("").toStdString(), "");
    }
    {
        // An entry with the placeholder URI decides for every name after the entries before it.
        PresetRig rig(setting_test::SettingPens::Line("InkPen") + placeholder +
                      setting_test::SettingPens::Line("Pencil"));
        EXPECT_EQ(rig.adapter->getPresetImage("InkPen").toStdString(), "inkpen_select");
        // The search runs from the front: InkPen is found before the placeholder entry, while
        // Pencil stands behind it and is answered by the placeholder, as is a name that is nowhere
        // in the list.
        EXPECT_EQ(rig.adapter->getPresetImage("Pencil").toStdString(), "brush_select");
        EXPECT_EQ(rig.adapter->getPresetImage("Unknown").toStdString(), "brush_select");
    }
    Orvi::List list;
    ASSERT_TRUE(list.Construct());
    // This adapter has no window, as Create is not called: the lookup needs only the list. An
    // empty list, a null entry and a null list all give an empty name.
    OrviPenPresetListAdapter empty(nullptr, &list);
    EXPECT_EQ(empty.getPresetImage("InkPen").toStdString(), "");
    list.Add(static_cast<void*>(nullptr));
    EXPECT_EQ(empty.getPresetImage("InkPen").toStdString(), "");
    OrviPenPresetListAdapter none(nullptr, nullptr);
    EXPECT_EQ(none.getPresetImage("InkPen").toStdString(), "");
}

TEST(OrviPenPresetListAdapter, AThousandPresetsAddedAndDeletedAtRandom) {
    PresetRig rig;
    std::mt19937 random(80);
    // Marker has no library here and the empty string names no pen; their rows must be counted and
    // laid out like the others.
    const char* names[] = {"InkPen", "Pencil", "Marker", ""};
    int expected = 0;
    for (int step = 0; step < 1000; ++step) {
        if (expected > 0 && random() % 3 == 0) {
            // Gives -1 to expected, one step beyond the rows on both sides: with 3 rows, the
            // remainders 0 to 4 become -1 to 3.
            const int index = static_cast<int>(random() % (expected + 2)) - 1;
            // Only an existing row has a key to click, so indexes out of range go through the
            // command event.
            if (random() % 2 == 0 && index >= 0 && index < expected) {
                setting_test::LeftClick(rig.adapter->Row(index), kDeleteKey);
            } else {
                Orvi::OrviCommandEvent e(index, 0);
                QCoreApplication::sendEvent(rig.adapter, &e);
            }
            if (index >= 0 && index < expected) --expected;
        } else {
            rig.Add(names[random() % 4], static_cast<float>(random() % 40),
                    static_cast<int>(random()));
            ++expected;
        }
        // Deletions are sent only every 100 steps, so that removed rows pile up while others are
        // added and deleted.
        if (step % 100 == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_EQ(rig.adapter->RowCount(), expected);
    for (int i = 0; i < expected; ++i) {
        EXPECT_EQ(rig.adapter->Row(i)->getID(), i);
        EXPECT_EQ(rig.adapter->Row(i)->y(), i * 50);
    }
    // The list ends with rows still waiting for their deletion: they go with it.
    if (expected > 0) setting_test::LeftClick(rig.adapter->Row(0), kDeleteKey);
    // Deleting a child takes it out of its parent's list, so the parent does not delete it again
    // when the rig ends.
    delete rig.adapter;
    rig.adapter = nullptr;
}

}  // namespace
