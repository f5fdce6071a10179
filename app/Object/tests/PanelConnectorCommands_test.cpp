// The object menu's own windows over a real note: the image-list choosers and the check
// pop-up, the picture from the webcam, and the voice tag's delete and rename.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <climits>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Common/SemiTRBtn.h"
#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectCheckPopUpDlg.h"
#include "Object/ObjectContainerImageList.h"
#include "Object/ObjectDrawButton.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/TakePictureDlg.h"
#include "Object/VoiceTagRenameDlg.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "SelectOnNote.h"
#include "WebCamTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

namespace panel_commands_test {

using editor_test::EditorTest;
using ObjectPanelTable::PanelKind;
using Kind = Orvi::ObjectBase::Type;
using kavel_test::Str;

// Runs the step once on every modal window that shows while it lives, a new window each time
// (a window at the address of a gone one counts as new).
class Modals {
public:
    // A timer with interval 0 ticks whenever an event loop is idle, including the loop a modal
    // window runs for itself. So the step reaches the window while the call that opened it is
    // still waiting. The object has to exist before that call, and with no loop running nothing is
    // noticed.
    explicit Modals(std::function<void(QWidget*)> step) : m_step(std::move(step)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) return;
            // A QPointer turns null when its widget is destroyed, and modal is not null here, so
            // the entry of a gone window never matches a new one at the same address.
            for (const QPointer<QWidget>& seen : m_seen)
                if (seen == modal) return;
            // Noted before the step runs: a step may leave its window open, and the next tick must
            // then skip that window instead of running the step on it again.
            m_seen.emplace_back(modal);
            ++shown;
            m_step(modal);
        });
        m_timer.start(0);
    }
    // Counts windows, not finished steps: it goes up before the step, so it is right even when an
    // ASSERT leaves the step early. Tests that must know the step ran to its end keep a flag of
    // their own.
    int shown = 0;

private:
    std::function<void(QWidget*)> m_step;
    std::vector<QPointer<QWidget>> m_seen;
    // Declared last so that it is destroyed first: no tick can come once m_step and m_seen are
    // gone.
    QTimer m_timer;
};

// A bitmap of the picture (solid colour), the caller frees it.
Orvi::Bitmap* MakeBitmap(const QString& folder, int width, int height, QColor colour) {
    // The picture goes through a PNG because loadBitmap takes a path. The file name holds the size
    // and the ARGB value in hex, so 30 by 20 in red gives made_30x20_ffff0000.png. The same size
    // and colour overwrite the same file, and a failed save returns null.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path =
        folder +
        QStringLiteral("/made_%1x%2_%3.png").arg(width).arg(height).arg(colour.rgba(), 0, 16);
    if (!image.save(path)) return nullptr;
    return ObjectUtil::loadBitmap(path);
}

// Whether the two bitmaps have the same size and the same pixels on a grid.
bool SamePicture(const Orvi::Bitmap* a, const Orvi::Bitmap* b) {
    // A null on either side counts as different, so a picture that failed to load never passes as
    // equal, not even to another null.
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    // Every seventh pixel is enough for the solid colours used here: a 96 by 96 picture is
    // compared at 14 by 14 points, 0 to 91 on each axis.
    for (int y = 0; y < a->GetHeight(); y += 7)
        for (int x = 0; x < a->GetWidth(); x += 7)
            if (a->GetPixel(x, y) != b->GetPixel(x, y)) return false;
    return true;
}

// Gives each test an open note, the connector of that note's view and a full set of pictures on
// disk. The Add helpers put objects on the current page, the Select helpers bring up their panel,
// and OnPage, IconShows and TagName read back what a command did.
class PanelConnectorCommandsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(scratch_.isValid());
        note_ = Open("commands.kvx");
        ASSERT_NE(note_, nullptr);
        helper_ = note_->GetNoteHelper();
        connector_ = CObjectPanelConnector::ForView(note_);
        ASSERT_NE(connector_, nullptr);
        // Written anew before each test, because the weather test deletes one of these files and
        // empties another.
        InstallSetPictures();
    }
    // The sets' pictures where the program keeps them: each one colour of its own.
    static void InstallSetPictures() {
        // Shared by all the put calls through the reference capture. The hue moves 37 degrees a
        // picture (0, 37, 74 and so on, wrapping at 360). As 37 and 360 share no factor, the 23
        // pictures all get different hues, and IconShows can tell which one an icon holds.
        int n = 0;
        const auto put = [&n](const QString& path, int side) {
            // Creates the folder when it is missing. An ASSERT in this lambda leaves the lambda
            // alone, so the later pictures are still tried.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QImage image(side, side, QImage::Format_ARGB32);
            image.fill(QColor::fromHsv((n++ * 37) % 360, 200, 220));
            ASSERT_TRUE(image.save(path)) << path.toStdString();
        };
        for (int i = 0; i < 5; ++i) {
            // Two files for each stamp: the large one ends up on the note, the small one is drawn
            // on the chooser's button.
            put(GetWeatherImagePath(i), 96);
            put(GetWeatherPopupImagePath(i), 48);
        }
        for (int i = 0; i < 3; ++i) {
            put(GetAnniversaryImagePath(i), 60);
            put(GetAnniversaryPopupImagePath(i), 40);
            put(GetChecklistImagePath(i), 56);
            put(GetChecklistPopupImagePath(i), 40);
        }
        put(GetPopupPressImagePath(), 100);
    }
    Orvi::PageDoc* Page() const { return helper_->getCurrentPageDoc(); }
    ControlCore::ObjectPanelManager* Panels() const { return connector_->getPanelManager(); }

    // An image-list container (Type 6) of the ListType: an icon picture and a label.
    Orvi::ObjectContainer* AddListContainer(int listType) {
        // The unique_ptr holds the container while it is put together and is released after the
        // page has taken it. Tests get a plain pointer that they must not delete.
        auto container = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(container->Construct());
        // Appended before the label, so it is child 0, which is where IconShows looks for it.
        auto* icon = static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
        // Full magenta matches none of the installed pictures, which have a lower saturation and
        // value, so IconShows is false until a command really changes the icon.
        Orvi::Bitmap* start = MakeBitmap(scratch_.path(), 56, 56, Qt::magenta);
        EXPECT_NE(start, nullptr);
        EXPECT_TRUE(icon->SetImage(start));
        ObjectUtil::destroyBitmap(start);
        icon->SetRect(Orvi::RectF{300, 300, 356, 356}, true);
        EXPECT_TRUE(container->AppendObject(icon));
        auto* label =
            static_cast<Orvi::ObjectTextBox*>(Orvi::PageDoc::CreateObject(Kind::TYPE_TEXT_BOX));
        EXPECT_TRUE(label->SetText(Str("Milk").get()));
        label->SetRect(Orvi::RectF{360, 300, 500, 356}, true);
        EXPECT_TRUE(container->AppendObject(label));
        EXPECT_TRUE(setObjectType(container.get(), 6));
        // Stored as given, without a range check, so that tests can also make items with list
        // types such as -1 or INT_MAX.
        EXPECT_TRUE(container->SetExtraDataInt(Str("ListType").get(), listType));
        EXPECT_TRUE(Page()->AppendObject(container.get()));
        return container.release();
    }
    // A voice tag (Type 23): its body (ID 1) and its name box (ID 3).
    Orvi::ObjectContainer* AddVoiceTag(float x, const char* name) {
        // Built and handed over as in AddListContainer. The body goes in first and the name box
        // second, and TagName relies on that order. A tag is 100 wide, so tags at x 100 and x 400
        // do not overlap.
        auto tag = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(tag->Construct());
        Orvi::ObjectBase* body = Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE);
        body->SetRect(Orvi::RectF{x, 100, x + 100, 196}, true);
        EXPECT_TRUE(body->SetExtraDataInt(Str("ContainerID").get(), 1));
        EXPECT_TRUE(tag->AppendObject(body));
        auto* box =
            static_cast<Orvi::ObjectTextBox*>(Orvi::PageDoc::CreateObject(Kind::TYPE_TEXT_BOX));
        box->SetRect(Orvi::RectF{x + 30, 110, x + 90, 185}, true);
        EXPECT_TRUE(box->SetExtraDataInt(Str("ContainerID").get(), 3));
        EXPECT_TRUE(box->SetText(Str(name).get()));
        EXPECT_TRUE(tag->AppendObject(box));
        EXPECT_TRUE(setObjectType(tag.get(), 23));
        EXPECT_TRUE(Page()->AppendObject(tag.get()));
        return tag.release();
    }
    Orvi::ObjectImage* AddPicture(int width, int height) {
        auto* image =
            static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
        // Made with the wanted pixel size, which is separate from the rectangle on the page below.
        // The camera tests compare the pixel size and the colour, blue at the start.
        Orvi::Bitmap* bitmap = MakeBitmap(scratch_.path(), width, height, Qt::blue);
        EXPECT_NE(bitmap, nullptr);
        EXPECT_TRUE(image->SetImage(bitmap));
        ObjectUtil::destroyBitmap(bitmap);
        EXPECT_TRUE(setObjectType(image, 2));
        image->SetRect(Orvi::RectF{100, 400, 500, 600}, true);
        EXPECT_TRUE(Page()->AppendObject(image));
        return image;
    }
    // Selects the objects on the view; the canvas asks the connector for their panel.
    void Select(std::initializer_list<Orvi::ObjectBase*> objects) {
        // Selecting a single check box runs its pop-up before this returns, so a Modals that
        // closes it has to be alive by then. A failing ASSERT ends this helper, not the test that
        // called it.
        ASSERT_TRUE(note_test::SelectOnNote(helper_, objects));
    }
    // Selects as Select does, but drops the editor's posted requests first: a check box's
    // pop-up then does not open, and the panel does not close after it, so that a test can
    // reach the panel's menu as the user does before the pop-up comes.
    void SelectWithoutPopUp(std::initializer_list<Orvi::ObjectBase*> objects) {
        // The callback takes out queued events of the editor's message type that are addressed to
        // the view; other queued events stay. A message sent directly afterwards is still handled,
        // since it never waits in the queue.
        ASSERT_TRUE(note_test::SelectOnNote(helper_, objects, [this] {
            QCoreApplication::removePostedEvents(note_, CKavelMessageEvent::EventType());
        }));
    }
    bool OnPage(const Orvi::ObjectBase* object) const {
        // Objects are compared by address and the argument is never read through, so a test may
        // ask about an object that a command has already deleted. Without a list the answer is
        // false.
        const Orvi::ObjectList* all = Page()->GetObjectList(0xF);
        for (int i = 0; all && i < all->GetCount(); ++i)
            if (all->Get(i) == object) return true;
        return false;
    }
    bool MenuHas(int id, bool* enabled) const {
        // Writes to enabled only when the id is found, so a caller must check the return value
        // before using it.
        for (const Orvi::OrviContextMenuItemInfo* item : connector_->menuItems())
            if (item->id == id) {
                *enabled = item->enabled;
                return true;
            }
        return false;
    }
    // The icon's picture equals the file's.
    static bool IconShows(Orvi::ObjectContainer* container, const QString& file) {
        // Child 0 is the icon, as AddListContainer appends it.
        auto* icon = static_cast<Orvi::ObjectImage*>(container->GetObjectList()->Get(0));
        Orvi::Bitmap* expected = ObjectUtil::loadBitmap(file);
        const Orvi::Bitmap* shown = icon->GetImage();
        // Compared before ReleaseImage, while the picture obtained from GetImage is still held. A
        // file that does not load gives null and so counts as not shown.
        const bool same = SamePicture(shown, expected);
        // Pairs with GetImage, and is skipped when there was no picture to give back.
        if (shown) icon->ReleaseImage();
        ObjectUtil::destroyBitmap(expected);
        return same;
    }
    static QString TagName(Orvi::ObjectContainer* tag) {
        // Child 1 is the name box, after the body. A box without text reads as an empty name.
        auto* box = static_cast<Orvi::ObjectTextBox*>(tag->GetObjectList()->Get(1));
        return box->GetText() ? QString::fromStdString(kavel_test::Utf8(box->GetText()))
                              : QString();
    }

    // Holds the generated bitmaps and the camera's cache folder; Qt removes the directory with the
    // fixture.
    QTemporaryDir scratch_;
    editor_test::TestEditView* note_ = nullptr;
    ControlCore::NoteHelper* helper_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
};

// ---- The choosers

TEST_F(PanelConnectorCommandsTest, TheWeatherChooserShowsFiveStampsAndASunChangesTheStamp) {
    // ListType 1 is the weather set.
    Orvi::ObjectContainer* stamp = AddListContainer(1);
    Select({stamp});
    bool enabled = false;
    ASSERT_TRUE(MenuHas(59557, &enabled));
    EXPECT_TRUE(enabled);
    // An ASSERT inside the step leaves the step and not the test, so this flag, set near the
    // step's end, proves that all the checks before it were reached.
    bool checked = false;
    Modals modals([&](QWidget* modal) {
        auto* chooser = qobject_cast<CObjectContainerImageList*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), "Edit weather");
        // The width is five cells of 105 (a button of 100 and a gap of 5) plus 13, which makes
        // 538; the three-button sets follow the same rule.
        EXPECT_EQ(chooser->size(), QSize(538, 133));
        ASSERT_EQ(chooser->Buttons().size(), 5u);
        for (int i = 0; i < 5; ++i) {
            // With i = 0 the button has id 10000 and x 5; with i = 4 it has id 50000 and x 425.
            // ImagePath is the small picture drawn on it, while Name is the path of the large one
            // that a click puts on the stamp.
            CObjectDrawButton* b = chooser->Buttons()[static_cast<size_t>(i)];
            EXPECT_EQ(b->ControlId(), 10000 * (i + 1));
            EXPECT_EQ(b->geometry(), QRect(i * 100 + (i + 1) * 5, 5, 100, 95));
            EXPECT_EQ(b->ImagePath(), GetWeatherPopupImagePath(i));
            EXPECT_EQ(b->Name(), GetWeatherImagePath(i));
        }
        // The sun (the first stamp): the stamp changes, the chooser stays.
        chooser->Buttons()[0]->click();
        EXPECT_TRUE(IconShows(stamp, GetWeatherImagePath(0)));
        EXPECT_TRUE(chooser->isVisible());
        chooser->Buttons()[3]->click();
        EXPECT_TRUE(IconShows(stamp, GetWeatherImagePath(3)));
        // Ids that are no button's change nothing.
        for (int id : {9999, 10001, 60000, 70000, INT_MAX, -10000, 0}) chooser->OnCommand(id);
        // The ids above sit around the valid ones: 9999 and 10001 are beside the first button's,
        // 60000 and 70000 are multiples of 10000 past the fifth button, and 0 and -10000 lie below
        // the first.
        EXPECT_TRUE(IconShows(stamp, GetWeatherImagePath(3)));
        // A stamp picture gone or of 0 bytes changes nothing.
        ASSERT_TRUE(QFile::remove(GetWeatherImagePath(1)));
        // Opening with Truncate and closing again leaves a file that exists but has 0 bytes,
        // unlike stamp 1, whose file is gone.
        QFile cut(GetWeatherImagePath(2));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cut.close();
        // Buttons 1 and 2 lead to the missing and the empty file. The icon must keep stamp 3 and
        // not go blank.
        chooser->Buttons()[1]->click();
        chooser->Buttons()[2]->click();
        EXPECT_TRUE(IconShows(stamp, GetWeatherImagePath(3)));
        checked = true;
        // The menu command below waits for the chooser to end, so the step has to close it.
        chooser->reject();
    });
    // Blocks while the chooser is open; the step above runs inside this call.
    connector_->onMenuSelected(59557);
    EXPECT_TRUE(checked);
    EXPECT_EQ(modals.shown, 1);
}

TEST_F(PanelConnectorCommandsTest, TheCardAndCheckSetsAndOtherListTypes) {
    // A list type outside the three known sets gives a chooser without caption or buttons. Its
    // chooserPath can stay null because the loop over the buttons then never calls it.
    struct Case {
        int listType;
        const char* caption;
        size_t buttons;
        QString (*chooserPath)(int);
    };
    const std::vector<Case> cases = {
        {0, "Edit card", 3, GetAnniversaryPopupImagePath},
        {3, "Properties", 3, GetChecklistPopupImagePath},
        {-1, "", 0, nullptr},
        {2, "", 0, nullptr},
        {4, "", 0, nullptr},
        {INT_MAX, "", 0, nullptr},
    };
    // Each round adds its item to the same page and leaves the earlier ones there; the selection
    // decides which one the chooser works on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listType);
        Orvi::ObjectContainer* item = AddListContainer(c.listType);
        // Opened as "Edit card" would open it, whatever the item is.
        // A check box opens its pop-up by itself: closed here.
        Modals popUps([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        Select({item});
        EXPECT_EQ(popUps.shown, c.listType == 3 ? 1 : 0);
        // The pop-up over a check box closes its panel as it ends: selected again, before
        // the pop-up comes.
        if (c.listType == 3) {
            // A chooser needs the container's panel, and it is gone here, hence the second
            // selection.
            EXPECT_EQ(Panels()->getContainerPanel(), nullptr);
            SelectWithoutPopUp({item});
        }
        CObjectContainerImageList chooser(note_);
        // The chooser is built by hand instead of through the menu, so both managers must be set
        // before OnInitDialog, which finds the list type of the selected item.
        chooser.setObjectManager(Panels()->getObjectManager());
        chooser.setPanelManager(Panels());
        ASSERT_TRUE(chooser.OnInitDialog());
        EXPECT_EQ(chooser.ListType(), c.listType);
        EXPECT_EQ(chooser.windowTitle(), c.caption);
        ASSERT_EQ(chooser.Buttons().size(), c.buttons);
        for (size_t i = 0; i < c.buttons; ++i)
            EXPECT_EQ(chooser.Buttons()[i]->ImagePath(), c.chooserPath(static_cast<int>(i)));
        if (c.buttons == 3) {
            EXPECT_EQ(chooser.size(), QSize(3 * 105 + 13, 133));
        }
        // Nothing to choose: the commands change nothing.
        chooser.OnCommand(10000);
        chooser.OnCommand(30000);
        // In the check set 30000 is the third button, which deletes the item, so for list type 3
        // it may be off the page. The items of the other list types must still be there.
        EXPECT_TRUE(OnPage(item) || c.listType == 3);
    }
}

// "Edit card" on a check list opens the check set.
TEST_F(PanelConnectorCommandsTest, TheCheckSetThroughTheMenuChecksAndItsThirdButtonDeletes) {
    // The menu id is the one for cards, yet the item's ListType of 3 decides which set the chooser
    // shows.
    Orvi::ObjectContainer* box = AddListContainer(3);
    int result = 0;
    bool chose = false;
    QPointer<CObjectContainerImageList> chooser;
    Modals modals([&](QWidget* modal) {
        // The pop-up that opens on selecting a check box is closed at once here.
        if (auto* p = qobject_cast<CObjectCheckPopUpDlg*>(modal)) {
            // 33022 closes the pop-up and leaves the box as it is, so the box is still there for
            // the chooser.
            p->OnCommand(33022);
            return;
        }
        chooser = qobject_cast<CObjectContainerImageList*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), "Properties");
        ASSERT_EQ(chooser->Buttons().size(), 3u);
        // Connected before any click, because the third button ends the chooser within its own
        // click and the result has to be caught at that moment.
        QObject::connect(chooser.data(), &QDialog::finished, [&](int r) { result = r; });
        chooser->Buttons()[0]->click();
        EXPECT_TRUE(IconShows(box, GetChecklistImagePath(0)));
        chooser->Buttons()[1]->click();
        EXPECT_TRUE(IconShows(box, GetChecklistImagePath(1)));
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_TRUE(OnPage(box));
        // Set before the last click: that click deletes the box and ends the chooser, so the step
        // touches neither afterwards.
        chose = true;
        chooser->Buttons()[2]->click();
    });
    Select({box});
    EXPECT_EQ(modals.shown, 1);
    // The pop-up's end closed the panel; the menu is the panel's before the pop-up comes.
    EXPECT_EQ(Panels()->getContainerPanel(), nullptr);
    SelectWithoutPopUp({box});
    connector_->onMenuSelected(59556);
    // One window was the pop-up of the first selection and the second is the chooser;
    // SelectWithoutPopUp added none.
    EXPECT_EQ(modals.shown, 2);
    EXPECT_TRUE(chose);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(OnPage(box));
    EXPECT_EQ(Panels()->getContainerPanel(), nullptr);
}

TEST_F(PanelConnectorCommandsTest, SelectingACheckBoxOpensItsPopUpWhichChecksAndDeletes) {
    Orvi::ObjectContainer* box = AddListContainer(3);
    bool checked = false;
    Modals popUps([&](QWidget* modal) {
        auto* popUp = qobject_cast<CObjectCheckPopUpDlg*>(modal);
        ASSERT_NE(popUp, nullptr);
        // The title picture of 99 by 22 sits above three buttons of 33 by 34: 3 times 33 is 99,
        // and 22 plus 34 is 56.
        EXPECT_EQ(popUp->size(), QSize(99, 56));
        EXPECT_FALSE(popUp->TitleImage().isNull());
        EXPECT_EQ(popUp->TitleImage().size(), QSize(99, 22));
        struct Place {
            int id;
            QRect rect;
        };
        // The first three buttons stand side by side below the title. The fourth, 33022, is the
        // small close button inside the title band, at x 83 to 91 and y 6 to 14.
        for (const Place& p :
             {Place{33019, QRect(0, 22, 33, 34)}, Place{33020, QRect(33, 22, 33, 34)},
              Place{33021, QRect(66, 22, 33, 34)}, Place{33022, QRect(83, 6, 9, 9)}}) {
            ASSERT_NE(popUp->Button(p.id), nullptr);
            EXPECT_EQ(popUp->Button(p.id)->geometry(), p.rect);
            EXPECT_TRUE(popUp->Button(p.id)->HasPicture(CSelectButton::kSlotNormal));
            EXPECT_NE(popUp->Button(p.id)->Picture(CSelectButton::kSlotNormal), nullptr);
        }
        // 33019 puts the first check picture on the box and 33020 the second. Both leave the
        // pop-up open, so the choice can be changed.
        popUp->Button(33019)->click();
        EXPECT_TRUE(IconShows(box, GetChecklistImagePath(0)));
        popUp->Button(33020)->click();
        EXPECT_TRUE(IconShows(box, GetChecklistImagePath(1)));
        EXPECT_TRUE(popUp->isVisible());

        // Only the top band moves it: a press below it, outside the buttons, does nothing.
        const QPoint start = popUp->pos();
        // y 40 is below the 22 pixel band, so the press starts no drag and the later move has
        // nothing to continue.
        QTest::mousePress(popUp, Qt::LeftButton, {}, QPoint(50, 40));
        QTest::mouseMove(popUp, QPoint(70, 50));
        QTest::mouseRelease(popUp, Qt::LeftButton, {}, QPoint(70, 50));
        EXPECT_EQ(popUp->pos(), start);
        // Column 0, row 0 and row 22 are outside the band, while column 98, the last one of the
        // 99, still belongs to it.
        for (QPoint edge : {QPoint(0, 10), QPoint(50, 0), QPoint(50, 22), QPoint(98, 10)})
            EXPECT_EQ(popUp->InMoveBand(edge), edge == QPoint(98, 10))
                << edge.x() << "," << edge.y();
        // Set first, because 33021 deletes the box and ends the pop-up.
        checked = true;
        popUp->Button(33021)->click();
    });
    Select({box});
    EXPECT_TRUE(checked);
    EXPECT_EQ(popUps.shown, 1);
    EXPECT_FALSE(OnPage(box));
    EXPECT_EQ(Panels()->getContainerPanel(), nullptr);
}

// The editor's request comes posted: by then the selection may be no check box.
TEST_F(PanelConnectorCommandsTest, ThePopUpOpensOnlyOverACheckBox) {
    Modals any([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Sent, not posted, so it is handled before the next line. Nothing is selected yet, so there
    // is no panel to work on.
    SendKavelMessage(note_, CObjectPanelConnector::kCheckPopupDialog, 0, 0);
    Orvi::ObjectContainer* stamp = AddListContainer(1);
    Select({stamp});
    SendKavelMessage(note_, CObjectPanelConnector::kCheckPopupDialog, 0, 0);
    Orvi::ObjectContainer* a = AddListContainer(3);
    Orvi::ObjectContainer* b = AddListContainer(3);
    // Two check boxes selected together are not a single check box: neither the selection nor the
    // request after it may open the pop-up.
    Select({a, b});
    SendKavelMessage(note_, CObjectPanelConnector::kCheckPopupDialog, 0, 0);
    // Lets queued requests arrive and the Modals timer tick, so that a count of 0 means no window
    // came and not that nobody looked.
    QCoreApplication::processEvents();
    EXPECT_EQ(any.shown, 0);
    // Over one check box it opens, from the selection, and its end closes the panel: a request
    // after that opens nothing until the box is selected again.
    Select({a});
    EXPECT_EQ(any.shown, 1);
    EXPECT_EQ(Panels()->getContainerPanel(), nullptr);
    // The box is still on the page, but its panel is closed, and the request needs the panel.
    SendKavelMessage(note_, CObjectPanelConnector::kCheckPopupDialog, 0, 0);
    EXPECT_EQ(any.shown, 1);
    // From the editor's message while the panel is up.
    SelectWithoutPopUp({a});
    // SelectWithoutPopUp dropped the queued request and left the panel up, so this direct message
    // is what opens the second pop-up.
    SendKavelMessage(note_, CObjectPanelConnector::kCheckPopupDialog, 0, 0);
    EXPECT_EQ(any.shown, 2);
}

TEST_F(PanelConnectorCommandsTest, ThePopUpMovesByItsTopBand) {
    CObjectCheckPopUpDlg popUp;
    ASSERT_TRUE(popUp.OnInitDialog());
    popUp.move(200, 200);
    popUp.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popUp));
    // Read after the window is exposed, since showing it may still change its position.
    const QPoint start = popUp.pos();
    // The events are built by hand so that each one carries the exact local and global position
    // and the state of the buttons.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 10), popUp.mapToGlobal(QPointF(40, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&popUp, &press);
    // Worked out before the window moves. In local terms the drag goes to (70, 25), which is below
    // the band: only the press has to be inside it, and the drag then goes on.
    const QPointF to = popUp.mapToGlobal(QPointF(40, 10)) + QPointF(30, 15);
    // In a move event no button changes, hence NoButton, while the list of held buttons still has
    // the left one.
    QMouseEvent drag(QEvent::MouseMove, popUp.mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&popUp, &drag);
    // The window has followed the drag by now, so the same global point maps back to the local
    // (40, 10).
    QMouseEvent release(QEvent::MouseButtonRelease, popUp.mapFromGlobal(to), to, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&popUp, &release);
    EXPECT_EQ(popUp.pos(), start + QPoint(30, 15));
    // Without a panel the buttons change nothing and close as they should.
    popUp.OnCommand(33019);
    // With no managers set there is no item to check; 33019 must cope with that and leave the
    // pop-up open, while 33022 still closes it.
    EXPECT_TRUE(popUp.isVisible());
    popUp.OnCommand(33022);
    EXPECT_FALSE(popUp.isVisible());
}

TEST_F(PanelConnectorCommandsTest, MissingOrEmptyPicturesChangeNothing) {
    QFile empty(scratch_.path() + "/empty.png");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const QString& path :
         {QString(), scratch_.path() + "/none.png", empty.fileName(), scratch_.path()}) {
        // The four inputs are no path at all, a file that does not exist, one of 0 bytes, and a
        // folder. Each must give null both with and without a wanted size.
        EXPECT_EQ(LoadContainerPicture(path), nullptr) << path.toStdString();
        EXPECT_EQ(LoadContainerPicture(path, 10, 10), nullptr) << path.toStdString();
    }
    // A real picture loads at its size or the one asked.
    Orvi::Bitmap* made = MakeBitmap(scratch_.path(), 30, 20, Qt::red);
    ASSERT_NE(made, nullptr);
    // The bitmap was made for the file it leaves behind. It is freed at once, and the path is put
    // together again below by MakeBitmap's naming rule.
    ObjectUtil::destroyBitmap(made);
    const QString file =
        scratch_.path() + QStringLiteral("/made_30x20_%1.png").arg(QColor(Qt::red).rgba(), 0, 16);
    // From 30 by 20 to 60 by 10 the width doubles and the height halves, so the asked size is met
    // exactly and the proportions are not kept.
    Orvi::Bitmap* scaled = LoadContainerPicture(file, 60, 10);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetWidth(), 60);
    EXPECT_EQ(scaled->GetHeight(), 10);
    ObjectUtil::destroyBitmap(scaled);
}

// ---- The webcam

class CameraTest : public PanelConnectorCommandsTest {
protected:
    void SetUp() override {
        // Must come first: it sets connector_ and checks scratch_, and both are used below.
        PanelConnectorCommandsTest::SetUp();
        camera_ = std::make_shared<webcam_test::FakeCamState>();
        // The maker runs when the connector needs a dialog, not here. A test can therefore still
        // change camera_ and removeShot_ after SetUp, as long as it does so before calling
        // replaceImageFromCamera.
        connector_->setPictureDialogMaker([this](QWidget* parent) {
            auto dialog =
                std::make_unique<CTakePictureDlg>(parent, webcam_test::FakeBackends(camera_));
            // Keeps the shots inside the scratch directory, so they vanish with it.
            dialog->SetCacheFolder(scratch_.path() + "/Camcorder_Cache");
            if (removeShot_) {
                CTakePictureDlg* d = dialog.get();
                // The file is deleted as the dialog finishes, before the connector gets to read
                // the shot. The dialog is also the connection's context, so the lambda cannot run
                // after it is gone.
                QObject::connect(d, &QDialog::finished, d,
                                 [d] { QFile::remove(d->GetPicturePath()); });
            }
            return dialog;
        });
    }
    void TearDown() override {
        // The maker captures this fixture, so it is taken out of the connector before the base
        // class tears the rest down.
        connector_->setPictureDialogMaker({});
        PanelConnectorCommandsTest::TearDown();
    }
    // The picture's pixel size and colour at its middle.
    static std::pair<QSize, int> Shown(Orvi::ObjectImage* image) {
        const Orvi::Bitmap* b = image->GetImage();
        // No picture gives an invalid size and 0, which cannot equal the result for a real
        // picture.
        if (!b) return {QSize(), 0};
        const std::pair<QSize, int> r{QSize(b->GetWidth(), b->GetHeight()),
                                      b->GetPixel(b->GetWidth() / 2, b->GetHeight() / 2)};
        // The size and the pixel are copied into r first, because the bitmap may not be used after
        // it is released.
        image->ReleaseImage();
        return r;
    }
    // Takes the shot and answers OK.
    static void Shoot(CTakePictureDlg* dialog) {
        // The shutter's click is posted with the button's pointer as its argument, so nothing has
        // happened when this returns. Deliver has to run before OK, or OK would come before the
        // shot.
        PostKavelMessage(dialog, CSemiTRBtn::UM_SEMI_CLICK,
                         reinterpret_cast<intptr_t>(dialog->ShutterButton()), 0);
        webcam_test::Deliver(dialog);
        dialog->OkButton()->click();
    }
    // Shared with the fake back ends of the dialogs, so a test can change the number of devices
    // from outside.
    std::shared_ptr<webcam_test::FakeCamState> camera_;
    bool removeShot_ = false;
};

TEST_F(CameraTest, TheShotReplacesThePictureAtItsOldPixelSize) {
    Orvi::ObjectImage* picture = AddPicture(400, 200);
    Select({picture});
    const auto before = Shown(picture);
    // Makes sure the starting size is known, since the check at the end is for this same size.
    ASSERT_EQ(before.first, QSize(400, 200));
    Modals shots([&](QWidget* modal) {
        auto* dialog = qobject_cast<CTakePictureDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        Shoot(dialog);
    });
    connector_->replaceImageFromCamera();
    EXPECT_EQ(shots.shown, 1);
    const auto after = Shown(picture);
    // The picture keeps its 400 by 200 pixels, and the different colour in the middle shows that
    // the content did change.
    EXPECT_EQ(after.first, QSize(400, 200));
    EXPECT_NE(after.second, before.second);
}

TEST_F(CameraTest, NoCameraShowsTheMessageAndCancelOrALostShotChangeNothing) {
    Orvi::ObjectImage* picture = AddPicture(400, 200);
    Select({picture});
    const auto before = Shown(picture);
    // No camera: the message, nothing else.
    camera_->devices = 0;
    QString message;
    {
        // Each Modals has a block of its own: two alive at once would both act on the same window,
        // and the count would no longer belong to one call.
        Modals boxes([&](QWidget* modal) {
            auto* box = qobject_cast<COneButtonDialog*>(modal);
            ASSERT_NE(box, nullptr);
            message = box->m_strMessage;
            box->GetButton()->click();
        });
        connector_->replaceImageFromCamera();
        EXPECT_EQ(boxes.shown, 1);
    }
    EXPECT_EQ(message, KavelString(59576));
    EXPECT_TRUE(message.startsWith("The program could not detect any capture devices."));
    // Brings the camera back; otherwise the two cases below would end at the message and not reach
    // the dialog.
    camera_->devices = 1;
    // Cancel: nothing.
    {
        Modals cancel([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        connector_->replaceImageFromCamera();
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(Shown(picture), before);
    // The shot's file gone before it is read: nothing, and no message.
    removeShot_ = true;
    {
        Modals shots([&](QWidget* modal) {
            auto* dialog = qobject_cast<CTakePictureDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            Shoot(dialog);
        });
        connector_->replaceImageFromCamera();
        // The count of 1 covers the dialog itself, so it also shows that no message followed the
        // lost shot.
        EXPECT_EQ(shots.shown, 1);
    }
    EXPECT_EQ(Shown(picture), before);
}

TEST_F(CameraTest, WithoutAPictureToReplaceTheShotChangesNothing) {
    Orvi::ObjectContainer* stamp = AddListContainer(1);
    Select({stamp});
    Modals shots([&](QWidget* modal) {
        auto* dialog = qobject_cast<CTakePictureDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        Shoot(dialog);
    });
    // An image-list item hands out no picture to replace.
    connector_->replaceImageFromCamera();
    // The dialog opens and the shot is taken all the same; it is just not put anywhere.
    EXPECT_EQ(shots.shown, 1);
    EXPECT_FALSE(IconShows(stamp, GetWeatherImagePath(0)));
    EXPECT_TRUE(OnPage(stamp));
}

// ---- The voice tag

TEST_F(PanelConnectorCommandsTest, DeletingAVoiceTagAsksAndOkRemovesItAndClosesItsPanel) {
    Orvi::ObjectContainer* tag = AddVoiceTag(100, "Voice_1");
    // A second tag that is not selected, to show that the command removes the selected one and not
    // every voice tag.
    Orvi::ObjectContainer* other = AddVoiceTag(400, "Voice_2");
    Select({tag});
    bool enabled = false;
    // 59507 is the menu's delete and 59491 its rename; both must be enabled for a single tag.
    ASSERT_TRUE(MenuHas(59507, &enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(MenuHas(59491, &enabled));
    EXPECT_TRUE(enabled);
    ASSERT_NE(Panels()->getContainerPanel(), nullptr);
    QString asked;
    {
        Modals cancel([&](QWidget* modal) {
            auto* box = qobject_cast<CYesNoDialog*>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->m_strMessage;
            // Cancel must leave the tag and its panel as they were, which is why the second
            // attempt needs no new selection.
            box->GetCancelButton()->click();
        });
        connector_->onMenuSelected(59507);
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(asked, "This voice tag will be deleted.");
    EXPECT_TRUE(OnPage(tag));
    {
        Modals ok(
            [](QWidget* modal) { qobject_cast<CYesNoDialog*>(modal)->GetOkButton()->click(); });
        // Uses the selection made before the cancelled attempt.
        connector_->onMenuSelected(59507);
        EXPECT_EQ(ok.shown, 1);
    }
    EXPECT_FALSE(OnPage(tag));
    EXPECT_TRUE(OnPage(other));
    EXPECT_EQ(Panels()->getContainerPanel(), nullptr);
}

TEST_F(PanelConnectorCommandsTest, TwoVoiceTagsOrNoneAskNothing) {
    Orvi::ObjectContainer* a = AddVoiceTag(100, "Voice_1");
    Orvi::ObjectContainer* b = AddVoiceTag(400, "Voice_2");
    Modals any([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Called directly, not through the menu, and with nothing selected: both commands have to
    // return without a question.
    connector_->deleteVoiceTag();
    connector_->renameVoiceTag();
    Select({a, b});
    connector_->deleteVoiceTag();
    connector_->renameVoiceTag();
    // Gives the timer a chance to tick, so that a window left open would be seen before the count
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(any.shown, 0);
    EXPECT_TRUE(OnPage(a));
    EXPECT_TRUE(OnPage(b));
}

// The rename dialog's edit, by what is typed or pasted.
TEST_F(PanelConnectorCommandsTest, TheRenameEditTakesOneLineOfTwentyThreeUnits) {
    struct Case {
        QString typed;
        QString kept;
        bool ok;
    };
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5");  // one character, two units
    // The limit counts UTF-16 units. After 22 letters a pair would need 24, so it is dropped whole
    // and not cut in half; after 21 letters it fits exactly. Text ends at the first line break, so
    // a leading break leaves nothing. Blanks alone become empty, but blanks beside a letter stay.
    const std::vector<Case> cases = {
        {QString(23, 'a'), QString(23, 'a'), true},
        {QString(24, 'b'), QString(23, 'b'), true},
        {"   ", "", false},
        {"\t\t", "", false},
        {" \t ", "", false},
        {" x", " x", true},
        {"a b", "a b", true},
        {QString(22, 'c') + pair, QString(22, 'c'), true},
        {QString(21, 'd') + pair, QString(21, 'd') + pair, true},
        {"first\nsecond", "first", true},
        {"one\r\ntwo", "one", true},
        {"\nsecond", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        CVoiceTagRenameDlg dialog;
        // Set before OnInitDialog, which puts the name into the edit.
        dialog.setName("Voice_1");
        ASSERT_TRUE(dialog.OnInitDialog());
        EXPECT_EQ(dialog.Edit()->text(), "Voice_1");
        // OK starts disabled although the old name is valid; it becomes enabled once the edit is
        // changed to text that is not empty.
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.windowTitle(), "Rename");
        EXPECT_EQ(dialog.OkButton()->text(), "OK");
        EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
        // Selecting all makes the insert replace the old name, and insert passes through the
        // edit's limits as typing or pasting does.
        dialog.Edit()->selectAll();
        dialog.Edit()->insert(c.typed);
        EXPECT_EQ(dialog.Edit()->text(), c.kept);
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.ok);
    }
}

TEST_F(PanelConnectorCommandsTest, ANameWithASpaceShowsTheMessageAndTheDialogAgain) {
    Orvi::ObjectContainer* tag = AddVoiceTag(100, "Voice_1");
    Select({tag});
    ASSERT_NE(Panels()->getContainerPanel(), nullptr);
    // Keeps the text of each window in the order they come, so the comparison at the end checks
    // the sequence as well as the words.
    std::vector<QString> seen;
    int dialogs = 0;
    {
        Modals steps([&](QWidget* modal) {
            if (auto* rename = qobject_cast<CVoiceTagRenameDlg*>(modal)) {
                ++dialogs;
                seen.push_back(rename->Edit()->text());
                // The flag is 1 while the rename dialog is up and must be back at 0 when the
                // command has ended.
                EXPECT_EQ(DialogShownFlag(), 1);
                EXPECT_TRUE(rename->Edit()->hasSelectedText() || rename->Edit()->text().isEmpty());
                if (dialogs == 1) {
                    // The edit itself accepts a space inside a name, so OK is enabled; the refusal
                    // comes after OK is clicked.
                    rename->Edit()->setText("a b");
                    rename->OkButton()->click();
                } else if (dialogs == 2) {
                    rename->Edit()->setText("ab");
                    rename->OkButton()->click();
                }
            } else if (auto* box = qobject_cast<COneButtonDialog*>(modal)) {
                seen.push_back(box->m_strTitle + "|" + box->m_strMessage + "|" +
                               box->m_strButtonText);
                box->GetButton()->click();
            }
        });
        // Returns after the whole chain of three windows: the dialog, the message and the dialog
        // again.
        connector_->onMenuSelected(59491);
    }
    // The last entry shows that the second dialog opens with the refused text, not with the tag's
    // old name, so the user can correct it.
    EXPECT_EQ(seen, (std::vector<QString>{
                        "Voice_1", "Rename|Voice tag name cannot contain spaces.|Close", "a b"}));
    EXPECT_EQ(TagName(tag), "ab");
    EXPECT_EQ(DialogShownFlag(), 0);
    // Cancel keeps the name.
    {
        Modals cancel([](QWidget* modal) {
            auto* rename = qobject_cast<CVoiceTagRenameDlg*>(modal);
            ASSERT_NE(rename, nullptr);
            rename->Edit()->setText("other");
            rename->CancelButton()->click();
        });
        // The tag is still selected after the first rename, so the command can be called again
        // straight away.
        connector_->renameVoiceTag();
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(TagName(tag), "ab");
}

}  // namespace panel_commands_test
