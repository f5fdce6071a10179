#pragma once

// What the panel tests share: an open note on a real view with an object manager, the panel
// manager and generator of the note, helpers that put objects on the page and select them, and
// a recorder of what reaches the UI.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <initializer_list>
#include <memory>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "InsertionTestRig.h"
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"
#include "ObjectPanelListener/ObjectPanelListener.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviView.h"

namespace panel_test {

namespace PL = ControlCore::ObjectPanelListener;

struct UiRecorder : PL::ObjectPanelOnMenuSelected, PL::ObjectPanelOnCotrolSizeChanged {
    std::vector<int> ids;
    std::vector<Orvi::RectF> sizes;
    std::function<void(int)> then;
    void onMenuSelected(int id) override {
        ids.push_back(id);
        if (then) then(id);
    }
    void onControlSizeChanged(float l, float t, float r, float b) override {
        sizes.push_back({l, t, r, b});
    }
};

// What the panels tell the manager, by the panel kind that sent it.
struct PanelRecorder : PL::OnMenuSelected, PL::OnControlSizeChanged {
    std::vector<int> image, text, stroke, list, container, paste;
    int sizes = 0;
    void onImageMenuSelected(int id) override { image.push_back(id); }
    void onTextMenuSelected(int id) override { text.push_back(id); }
    void onStrokeMenuSelected(int id) override { stroke.push_back(id); }
    void onListMenuSelected(int id) override { list.push_back(id); }
    void onContainerMenuSelected(int id) override { container.push_back(id); }
    void onPasteMenuSelected(int id) override { paste.push_back(id); }
    void onControlSizeChanged(Orvi::RectF) override { ++sizes; }
    // Picks that reached any kind but the one named.
    size_t othersThan(const std::vector<int>& kind) const {
        size_t n = 0;
        for (const auto* v : {&image, &text, &stroke, &list, &container, &paste})
            if (v != &kind) n += v->size();
        return n;
    }
};

// A type list of int*, owned here.
struct Types {
    explicit Types(std::initializer_list<int> types) : values(types) {
        list.Construct();
        for (int& v : values) list.Add(&v);
    }
    ~Types() { list.RemoveAll(); }
    std::vector<int> values;
    Orvi::List list;
};

class PanelTest : public insertion_test::InsertionTest {
protected:
    void SetUp() override {
        InsertionTest::SetUp();
        note_.setZoom(0, 0, 1.0f);
        note_.setPan(Orvi::PointF{0, 0});
        panels_ = std::make_unique<ControlCore::ObjectPanelManager>(&note_);
        ASSERT_TRUE(panels_->construct());
        panels_->setObjectManager(&manager_);
        panels_->setOnSelectedContextMenu(&ui_);
        panels_->setOnControlSizeChangeListener(&ui_);
        generator_ = std::make_unique<ControlCore::ObjectPanelGenerator>(&note_);
        ASSERT_TRUE(generator_->construct(Canvas()->getView()));
    }
    void TearDown() override {
        generator_.reset();
        panels_.reset();
        QCoreApplication::sendPostedEvents();
        InsertionTest::TearDown();
    }

    ControlCore::CanvasHelper* Canvas() { return note_.getCanvasHelper(); }
    Orvi::ObjectBase* AddStroke(float x, float y) {
        auto* stroke = new Orvi::ObjectStroke;
        EXPECT_TRUE(stroke->Construct());
        for (int i = 0; i < 6; ++i) stroke->AddPoint({x + 6.0f * i, y + 3.0f * i}, 1, i);
        EXPECT_TRUE(setObjectType(stroke, 26));
        EXPECT_TRUE(Page()->AppendObject(stroke));
        return stroke;
    }
    // Makes the objects the object manager's current ones (the selection a panel is asked for).
    void Select(std::initializer_list<Orvi::ObjectBase*> objects) {
        Orvi::ObjectList list;
        ASSERT_TRUE(list.Construct());
        for (Orvi::ObjectBase* o : objects) list.Add(o);
        manager_.setCurrentObject(&list);
    }
    // The panel for the types over the current selection, registered as the connector does.
    Orvi::OrviControlBase* Create(std::initializer_list<int> types, int pressType = 0) {
        Types list(types);
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, pressType, panels_.get(), &manager_);
        if (panel) panels_->setListObjectPanel(panel);
        return panel;
    }
    // Deletes what waits for the next turn.
    void NextTurn() { QCoreApplication::sendPostedEvents(); }

    UiRecorder ui_;
    std::unique_ptr<ControlCore::ObjectPanelManager> panels_;
    std::unique_ptr<ControlCore::ObjectPanelGenerator> generator_;
};

}  // namespace panel_test
