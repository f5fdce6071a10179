/*
 * Drives the selection form's outline colour over a real note, with the connector and panel
 * manager the note itself supplies. Two pen strokes are drawn through the view and a bordered
 * photo is appended to the page, then all three are selected together. Colours are changed
 * directly on the objects and read back through the connector, then set through the connector and
 * read back from the objects. The form can only be fetched after the edit mode bar has switched to
 * selection, and the connector is looked up from the open view.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointF>
#include <QTest>
#include <cstdint>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Note/NoteObjectPanelConnector.h"
#include "Note/NoteToolFormSelection.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ToolPaneTestRig.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"

namespace {

using Kind = Orvi::ObjectBase::Type;

constexpr uint32_t kFormRed = 0xFFFF0000u;
constexpr uint32_t kFormBlue = 0xFF0000FFu;

// The selection form over a real note, its real connector and panel manager.
class SelectionFormOnConnectorTest : public tool_pane_test::ToolPaneTest {
protected:
    void SetUp() override {
        ToolPaneTest::SetUp();
        CObjectPanelConnector::Install();
        // The runner only records each palette request and reports nothing back, so a palette
        // request cannot hold up the test. It captures this fixture, which is why TearDown
        // replaces it.
        CNoteToolFormSelection::SetPaletteRunner(
            [this](const CNoteSelectionPaletteRequest& request, INoteSelectionPaletteReports&) {
                requests_.push_back(request);
            });
    }
    void TearDown() override {
        // An empty runner drops the captured fixture pointer before the fixture is destroyed.
        CNoteToolFormSelection::SetPaletteRunner({});
        ToolPaneTest::TearDown();
    }
    // Gives null when the dialog has no form for the selection mode or the form is of another
    // class, so callers check it first.
    CNoteToolFormSelection* Form() const {
        return dynamic_cast<CNoteToolFormSelection*>(
            Dialog()->GetForm(CNoteEditModeBar::kSelection));
    }
    std::vector<CNoteSelectionPaletteRequest> requests_;
};

TEST_F(SelectionFormOnConnectorTest, TheOutlineShowsOneColourOnlyWhileStrokesAndBorderAgree) {
    CNoteEditView* view = Open("forms.kvx", 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    UseThinInkPen(note);
    for (int i = 0; i < 2; ++i) {
        PenStroke(note->getView(), QPointF(80.5, 100.5 + 50 * i), QPointF(200.5, 120.5 + 50 * i));
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(Dialog()->OnEditModeRequest(0, CNoteEditModeBar::kSelection), 1);
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(Form(), nullptr);
    CObjectPanelConnector* connector = CObjectPanelConnector::ForView(view);
    ASSERT_NE(connector, nullptr);
    ASSERT_EQ(CNoteObjectPanelConnection::GetActiveConnector(), connector);

    Orvi::PageDoc* page = note->getCurrentPageDoc();
    auto* photo = static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
    ASSERT_TRUE(setObjectType(photo, 1));
    photo->SetRect({220, 100, 280, 160}, true);
    photo->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(1));
    photo->SetLineBorderColor(kFormRed);
    ASSERT_TRUE(page->AppendObject(photo));
    std::vector<Orvi::ObjectStroke*> strokes;
    // The photo is already on the page, yet a count of two is expected, so mask 1 must list the
    // strokes without it. That is what makes the cast below valid. A null list leaves the vector
    // empty and the size check ends the test.
    const Orvi::ObjectList* all = page->GetObjectList(1);
    for (int i = 0; all && i < all->GetCount(); ++i)
        strokes.push_back(static_cast<Orvi::ObjectStroke*>(all->Get(i)));
    ASSERT_EQ(strokes.size(), 2u);
    for (Orvi::ObjectStroke* s : strokes) s->SetColor(kFormRed);

    // The strokes and the photo selected on the view.
    Orvi::ObjectList chosen;
    ASSERT_TRUE(chosen.Construct());
    for (Orvi::ObjectBase* o :
         {static_cast<Orvi::ObjectBase*>(strokes[0]), static_cast<Orvi::ObjectBase*>(strokes[1]),
          static_cast<Orvi::ObjectBase*>(photo)})
        chosen.Add(o);
    ASSERT_TRUE(page->SelectObject(&chosen));
    note->updateCanvasView();
    QCoreApplication::processEvents();
    ASSERT_TRUE(note->hasSelectedObject());
    ASSERT_NE(connector->getPanelManager()->getListPanel(), nullptr);

    Form()->RefreshControls();
    CColorButton* line = Form()->GetColorButton(CNoteToolFormSelection::kLineColorId);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isEnabled());
    EXPECT_EQ(static_cast<uint32_t>(connector->getLineColor()), kFormRed);

    // The colours change on the objects themselves, with no new selection, so the connector has to
    // read the selected objects afresh at each call. Once all three are blue the answer is blue;
    // turning just the border back to red makes it -1, the value for colours that differ.
    strokes[1]->SetColor(kFormBlue);
    photo->SetLineBorderColor(kFormBlue);
    strokes[0]->SetColor(kFormBlue);
    EXPECT_EQ(static_cast<uint32_t>(connector->getLineColor()), kFormBlue);
    photo->SetLineBorderColor(kFormRed);
    EXPECT_EQ(connector->getLineColor(), -1);

    // A new outline colour recolours the strokes and the photo's border.
    connector->setLineColor(static_cast<int>(0xFF00FF00u));
    // Strokes are compared without their alpha byte, 0xFF00FF00 masked to 0x0000FF00, while the
    // border has to match in full.
    for (Orvi::ObjectStroke* s : strokes) EXPECT_EQ(s->GetColor() & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_EQ(photo->GetLineBorderColor(), 0xFF00FF00u);

    // Bring to front lifts all three above a later object.
    Orvi::ObjectBase* later = Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE);
    ASSERT_TRUE(setObjectType(later, 1));
    later->SetRect({500, 500, 520, 520}, true);
    ASSERT_TRUE(page->AppendObject(later));
    connector->setBringToFront();
    // Mask 15 takes in the images too, and a higher index in this list means nearer the front.
    const Orvi::ObjectList* order = page->GetObjectList(15);
    ASSERT_NE(order, nullptr);
    int laterAt = -1, photoAt = -1;
    for (int i = 0; i < order->GetCount(); ++i) {
        if (order->Get(i) == later) laterAt = i;
        if (order->Get(i) == photo) photoAt = i;
    }
    EXPECT_GT(photoAt, laterAt);
}

}  // namespace
