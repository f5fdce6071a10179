#include "Object/ObjectPanelConnector.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelCommands.h"
#include "Object/PropertyMain.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"
#include "ObjectPanelImageShape/ObjectPanelImageShape.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "SelectOnNote.h"
#include "orvi/List.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new editor_test::EditorEnvironment);

namespace {

using editor_test::EditorTest;
using editor_test::MessageCapture;
using ObjectPanelTable::PanelClass;
using ObjectPanelTable::PanelKind;
using Kind = Orvi::ObjectBase::Type;

// The object dialogs' windows: which commands ran.
struct RecordingCommands : IObjectPanelCommands {
    std::vector<int> available;
    std::vector<const char*> ran;
    bool IsAvailable(int id) const override {
        return std::find(available.begin(), available.end(), id) != available.end();
    }
    void OpenPropertyWindow() override { ran.push_back("properties"); }
    void CropImage() override { ran.push_back("crop"); }
    void ReplaceImageFromFile() override { ran.push_back("file"); }
    void ReplaceImageFromCamera() override { ran.push_back("camera"); }
    void PlayVoiceTag() override { ran.push_back("play voice"); }
    void DeleteVoiceTag() override { ran.push_back("delete voice"); }
    void RenameVoiceTag() override { ran.push_back("rename"); }
    void EditImageList() override { ran.push_back("image list"); }
};

class ObjectPanelConnectorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Nothing to paste unless a test copies.
        QGuiApplication::clipboard()->clear();
        // Properties opens no modal window here.
        CObjectPanelConnector::SetPropertyWindowRunner([](CObjectPropertyMain&) {});
    }
    void TearDown() override {
        CObjectPanelConnector::SetPropertyWindowRunner(nullptr);
        EditorTest::TearDown();
    }
    struct Note {
        editor_test::TestEditView* view = nullptr;
        ControlCore::NoteHelper* helper = nullptr;
        CObjectPanelConnector* connector = nullptr;
        Orvi::PageDoc* Page() const { return helper->getCurrentPageDoc(); }
        ControlCore::CanvasHelper* Canvas() const { return helper->getCanvasHelper(); }
    };
    Note OpenNote(const std::string& name) {
        Note note;
        note.view = Open(name);
        if (!note.view) return note;
        note.helper = note.view->GetNoteHelper();
        note.connector = CObjectPanelConnector::ForView(note.view);
        return note;
    }
    static Orvi::ObjectBase* AddStroke(const Note& note, float x, float y) {
        auto* stroke = new Orvi::ObjectStroke;
        EXPECT_TRUE(stroke->Construct());
        for (int i = 0; i < 6; ++i) stroke->AddPoint({x + 6.0f * i, y + 3.0f * i}, 1, i);
        EXPECT_TRUE(note.Page()->AppendObject(stroke));
        return stroke;
    }
    static Orvi::ObjectBase* AddImage(const Note& note, int type, Orvi::RectF rect) {
        Orvi::ObjectBase* image = Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE);
        EXPECT_TRUE(setObjectType(image, type));
        image->SetRect(rect, true);
        EXPECT_TRUE(note.Page()->AppendObject(image));
        return image;
    }
    // Selects the objects on the page and lets the canvas redraw: the view asks for a control.
    static void SelectOnView(const Note& note, std::initializer_list<Orvi::ObjectBase*> objects) {
        ASSERT_TRUE(note_test::SelectOnNote(note.helper, objects));
    }
    static std::vector<int> MenuIds(const CObjectPanelConnector* connector) {
        std::vector<int> ids;
        for (const Orvi::OrviContextMenuItemInfo* item : connector->menuItems())
            ids.push_back(item->id);
        return ids;
    }
    static bool Enabled(const CObjectPanelConnector* connector, int id) {
        for (const Orvi::OrviContextMenuItemInfo* item : connector->menuItems())
            if (item->id == id) return item->enabled;
        return false;
    }
};

TEST_F(ObjectPanelConnectorTest, ALassoedSelectionGetsTheListPanelAndItsMenu) {
    Note note = OpenNote("lasso.kvx");
    ASSERT_NE(note.connector, nullptr);
    Orvi::ObjectBase* a = AddStroke(note, 100, 100);
    Orvi::ObjectBase* b = AddStroke(note, 200, 150);
    Orvi::ObjectBase* picture = AddImage(note, 2, Orvi::RectF{300, 300, 400, 380});
    SelectOnView(note, {a, b, picture});
    Orvi::OrviControlBase* control = note.Canvas()->getControl();
    ASSERT_NE(control, nullptr);
    auto* list = dynamic_cast<ControlCore::ObjectPanelList*>(control);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(note.connector->currentPanel(PanelKind::List), control);
    EXPECT_EQ(note.connector->getPanelManager()->getListPanel(), control);
    EXPECT_EQ(list->getPanelObjects()->GetCount(), 3);
    EXPECT_FALSE(list->IsClosed());
    EXPECT_TRUE(note.helper->hasSelectedObject());
    // Nothing copied: no Paste.
    EXPECT_EQ(MenuIds(note.connector),
              (std::vector<int>{59400, 59401, 59402, 59416, 59419, 59403}));
    EXPECT_TRUE(Enabled(note.connector, 59403));
    EXPECT_TRUE(Enabled(note.connector, 59402));
    ASSERT_NE(control->GetContextMenu(), nullptr);
    EXPECT_EQ(control->GetContextMenu()->GetCount(), 6);

    // Copy reaches the editor as its copy message; Delete removes all three.
    MessageCapture copies(note.view, CObjectPanelConnector::kCopyObject);
    list->OnMenuSelected(59400);
    QCoreApplication::processEvents();
    EXPECT_EQ(copies.seen.size(), 1u);
    list = dynamic_cast<ControlCore::ObjectPanelList*>(note.Canvas()->getControl());
    ASSERT_NE(list, nullptr);
    list->OnMenuSelected(59402);
    QCoreApplication::processEvents();
    const Orvi::ObjectList* left = note.Page()->GetObjectList(0xF);
    EXPECT_EQ(left ? left->GetCount() : 0, 0);
    EXPECT_EQ(note.connector->currentPanel(PanelKind::List), nullptr);
}

TEST_F(ObjectPanelConnectorTest, SinglesGetTheirPanelOrTheEnginesControl) {
    Note note = OpenNote("single.kvx");
    ASSERT_NE(note.connector, nullptr);
    Orvi::ObjectBase* unknown = AddImage(note, 0, Orvi::RectF{100, 100, 200, 200});
    SelectOnView(note, {unknown});
    Orvi::OrviControlBase* control = note.Canvas()->getControl();
    ASSERT_NE(dynamic_cast<ControlCore::ObjectPanelListUnsupportedObject*>(control), nullptr);
    EXPECT_EQ(control->GetStyle(), 2);
    EXPECT_EQ(MenuIds(note.connector), (std::vector<int>{59400, 59401, 59402, 59416, 59419}));

    // A shape picture gets the shape panel, filed as an image panel.
    Orvi::ObjectBase* picture = AddImage(note, 7, Orvi::RectF{300, 300, 400, 380});
    SelectOnView(note, {picture});
    control = note.Canvas()->getControl();
    ASSERT_NE(control, nullptr);
    EXPECT_NE(dynamic_cast<ControlCore::ObjectPanelImageShape*>(control), nullptr);
    EXPECT_EQ(note.connector->getPanelGenerator()->getCurrentPanel(), control);
    EXPECT_EQ(note.connector->currentPanel(PanelKind::Image), control);
}

TEST_F(ObjectPanelConnectorTest, BadTypeListsAreAnsweredWithoutAPanel) {
    Note note = OpenNote("bad.kvx");
    ASSERT_NE(note.connector, nullptr);
    ControlCore::ObjectListener::PanelUiInterface* ui = note.connector;
    for (const std::vector<int>& types :
         std::vector<std::vector<int>>{{}, {-1}, {4}, {15}, {22}, {29}, {34}, {INT_MAX}}) {
        SCOPED_TRACE(testing::PrintToString(types));
        std::vector<int> values = types;
        Orvi::List list;
        ASSERT_TRUE(list.Construct());
        for (int& v : values) list.Add(&v);
        EXPECT_TRUE(ui->showObjectPanel(&list, nullptr, 0, nullptr));
        list.RemoveAll();
    }
    EXPECT_TRUE(ui->showObjectPanel(nullptr, nullptr, 0, nullptr));
}

TEST_F(ObjectPanelConnectorTest, AvailableCommandsAreEnabledAndRun) {
    Note note = OpenNote("commands.kvx");
    ASSERT_NE(note.connector, nullptr);
    RecordingCommands commands;
    commands.available = {59403};
    note.connector->setCommands(&commands);
    Orvi::ObjectBase* a = AddStroke(note, 100, 100);
    Orvi::ObjectBase* b = AddStroke(note, 200, 150);
    SelectOnView(note, {a, b});
    EXPECT_TRUE(Enabled(note.connector, 59403));
    note.connector->onMenuSelected(59403);
    note.connector->onMenuSelected(59430);  // the connector's own: strokes are not cropped
    EXPECT_EQ(commands.ran, std::vector<const char*>{"properties"});
    note.connector->setCommands(nullptr);
}

TEST_F(ObjectPanelConnectorTest, EachNoteKeepsItsOwnPanels) {
    Note first = OpenNote("first.kvx");
    Note second = OpenNote("second.kvx");
    ASSERT_NE(first.connector, nullptr);
    ASSERT_NE(second.connector, nullptr);
    ASSERT_NE(first.connector, second.connector);
    std::mt19937 random(155);
    std::vector<Orvi::ObjectBase*> objects[2];
    for (int n = 0; n < 2; ++n) {
        const Note& note = n == 0 ? first : second;
        for (int i = 0; i < 4; ++i) objects[n].push_back(AddStroke(note, 50.0f + 60 * i, 80));
        objects[n].push_back(AddImage(note, 0, Orvi::RectF{300, 300, 360, 360}));
    }
    for (int step = 0; step < 1000; ++step) {
        const int n = static_cast<int>(random() % 2);
        const Note& note = n == 0 ? first : second;
        const auto& pool = objects[n];
        switch (random() % 4) {
            case 0:
                SelectOnView(note, {pool[random() % 4], pool[4]});
                break;
            case 1:
                SelectOnView(note, {pool[4]});
                break;
            case 2: {
                static const int kChoices[] = {59417, 59418, 59420, 59421, 59400, 59403, 59416};
                if (auto* c = note.Canvas()->getControl())
                    c->OnMenuSelected(kChoices[random() % std::size(kChoices)]);
                break;
            }
            default:
                note.connector->getPanelManager()->forceCloseObjectPanel();
                break;
        }
        QCoreApplication::processEvents();
        // The other note's panels are its own.
        const Note& other = n == 0 ? second : first;
        Orvi::OrviControlBase* mine = note.connector->currentPanel(PanelKind::List);
        EXPECT_TRUE(mine == nullptr || mine != other.connector->currentPanel(PanelKind::List));
    }
}

}  // namespace
