#include "Common/TemplateGroupList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "AssetRows.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Template/Template.h"

namespace {

struct ListMessage {
    int id;
    intptr_t wParam;
    intptr_t lParam;
    QPoint point;
    bool operator==(const ListMessage& o) const {
        return id == o.id && wParam == o.wParam && lParam == o.lParam && point == o.point;
    }
};
void PrintTo(const ListMessage& m, std::ostream* os) {
    *os << "{" << m.id << ", " << m.wParam << ", " << m.lParam << ", (" << m.point.x() << ", "
        << m.point.y() << ")}";
}

// The wizard's stand-in: records the program messages it receives.
class TemplateListParent : public QWidget {
public:
    std::vector<ListMessage> messages;
    std::vector<ListMessage> Of(int id) const {
        std::vector<ListMessage> found;
        for (const ListMessage& m : messages)
            if (m.id == id) found.push_back(m);
        return found;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == CKavelMessageEvent::EventType()) {
            auto* m = static_cast<CKavelMessageEvent*>(e);
            messages.push_back({m->message, m->wParam, m->lParam, m->payload.toPoint()});
            return true;
        }
        return QWidget::event(e);
    }
};

// A catalogue of the program's first templates, in the program's order.
std::unique_ptr<ControlCore::Template> TemplateCatalogue(int count) {
    auto t = std::make_unique<ControlCore::Template>();
    t->setTranslator([](int id) { return KavelString(id).toStdString(); });
    for (int i = 0; i < count; ++i) {
        const asset_rows::TemplateNoteRow& row =
            asset_rows::kTemplateNotes[static_cast<size_t>(i % 18)];
        t->addTemplate(row.titleStringId, std::string(row.path), row.previewId, row.thumbnailId,
                       row.portrait, i, row.noteResourceId);
    }
    return t;
}

class TemplateListTest : public ::testing::Test {
protected:
    void Show(int orientation = -1, int count = 18) {
        catalogue_ = TemplateCatalogue(count);
        parent_ = std::make_unique<TemplateListParent>();
        list_ = new CTemplateGroupList(catalogue_.get(), parent_.get());
        list_->setGeometry(0, 83, 669, 331);
        if (orientation < 0)
            list_->Construct();
        else
            list_->ConstructFromNote(orientation);
        parent_->resize(674, 455);
        parent_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent_.get()));
        QApplication::processEvents();
        parent_->messages.clear();
    }
    QPoint CentreOf(int item) const { return list_->ItemRect(item).center(); }

    std::unique_ptr<ControlCore::Template> catalogue_;
    std::unique_ptr<TemplateListParent> parent_;
    CTemplateGroupList* list_ = nullptr;
};

TEST_F(TemplateListTest, TheCatalogueShowsInTwoGroups) {
    Show();
    ASSERT_EQ(list_->ItemCount(), 18);
    ASSERT_EQ(list_->GroupCount(), 2);
    EXPECT_EQ(list_->GroupHeaderText(0), QStringLiteral("Portrait templates (13)"));
    EXPECT_EQ(list_->GroupHeaderText(1), QStringLiteral("Landscape templates (5)"));
    EXPECT_TRUE(list_->IsGroupStateEnabled());
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(list_->GetRowGroupId(i), i < 13 ? 0 : 1) << i;
        EXPECT_EQ(list_->IsLandscapeItem(i), i >= 13) << i;
        EXPECT_EQ(list_->CataloguePosition(i), i);
        EXPECT_EQ(list_->ItemPicture(i).size(), QSize(138, 138));
        EXPECT_EQ(list_->ItemText(i).toStdString(), catalogue_->getTemplateTitle(i));
    }
    // Each header spans the list and its group starts a new line under it.
    const QRect portrait = list_->GroupHeaderRect(0);
    const QRect landscape = list_->GroupHeaderRect(1);
    EXPECT_GE(portrait.width(), list_->viewport()->width() - 2);
    EXPECT_LT(portrait.bottom(), list_->ItemRect(0).top() + 1);
    EXPECT_GT(landscape.top(), list_->ItemRect(12).bottom() - 1);
    EXPECT_LT(landscape.bottom(), list_->ItemRect(13).top() + 1);
    EXPECT_EQ(list_->ItemRect(13).left(), list_->ItemRect(0).left());
    EXPECT_EQ(list_->ItemRect(0).size(), QSize(163, 177));
    EXPECT_EQ(list_->GroupHitTest(portrait.center()), 0);
    EXPECT_EQ(list_->GroupHitTest(landscape.center()), 1);
    EXPECT_EQ(list_->GroupHitTest(CentreOf(3)), -1);
    EXPECT_EQ(list_->ItemAt(landscape.center()), -1);
}

TEST_F(TemplateListTest, OneOrientationListsHoldItsTemplatesOnly) {
    const struct {
        int orientation;
        int items;
        int firstPosition;
    } cases[] = {{2, 5, 13}, {1, 13, 0}, {0, 0, -1}, {7, 0, -1}, {-3, 0, -1}};
    for (const auto& c : cases) {
        auto catalogue = TemplateCatalogue(18);
        CTemplateGroupList list(catalogue.get());
        list.ConstructFromNote(c.orientation);
        EXPECT_EQ(list.ItemCount(), c.items) << c.orientation;
        EXPECT_EQ(list.GroupCount(), 0);
        EXPECT_FALSE(list.IsGroupStateEnabled());
        EXPECT_EQ(list.ListMode(), c.orientation);
        if (c.items == 0) continue;
        EXPECT_EQ(list.CataloguePosition(0), c.firstPosition);
        for (int i = 0; i < c.items; ++i) {
            EXPECT_EQ(list.IsLandscapeItem(i), c.orientation == 2);
            EXPECT_EQ(list.ItemPicture(i).size(), QSize(138, 148));
            EXPECT_EQ(list.ItemText(i).toStdString(),
                      catalogue->getTemplateTitle(c.firstPosition + i));
        }
        // Catalogue positions back to items; the other orientation's positions are none.
        EXPECT_EQ(list.ItemOfPosition(c.firstPosition + 1), 1);
        EXPECT_EQ(list.ItemOfPosition(c.orientation == 2 ? 3 : 14), -1);
    }
}

TEST_F(TemplateListTest, SmallAndMissingCataloguesGiveShortOrEmptyLists) {
    const struct {
        int templates;
        bool null;
        int items;
    } cases[] = {{0, false, 0}, {1, false, 1}, {18, false, 18}, {0, true, 0}};
    for (const auto& c : cases) {
        auto catalogue = TemplateCatalogue(c.templates);
        CTemplateGroupList list(c.null ? nullptr : catalogue.get());
        list.Construct();
        EXPECT_EQ(list.ItemCount(), c.items) << c.templates;
        EXPECT_EQ(list.GroupCount(), 2);
        list.ConstructFromNote(1);
        EXPECT_EQ(list.ItemCount(), std::min(c.items, 13));
    }
    // A template whose pictures are missing keeps its item, so that positions stay.
    ControlCore::Template t;
    t.addTemplate(3372, "/a.kvx", 999991, 999992, true, 0, 1);
    t.addTemplate(3372, "/b.kvx", 1750, 3373, true, 1, 1);
    CTemplateGroupList list(&t);
    list.Construct();
    ASSERT_EQ(list.ItemCount(), 2);
    EXPECT_EQ(list.ItemPicture(0).size(), QSize(138, 138));
    // Without the small picture only the page shadow lies where it would be: no frame line.
    EXPECT_NE(list.ItemPicture(0), list.ItemPicture(1));
    EXPECT_EQ(list.ItemPicture(0).pixel(20, 60), qRgb(255, 255, 255));
    EXPECT_NE(list.ItemPicture(1).pixel(20, 60), qRgb(255, 255, 255));
}

TEST_F(TemplateListTest, TheItemPictureHasItsGeometry) {
    const QImage portrait = CTemplateGroupList::addIconImage(3373, 1);
    const QImage landscape = CTemplateGroupList::addIconImage(3385, 0);
    ASSERT_EQ(portrait.size(), QSize(138, 138));
    ASSERT_EQ(landscape.size(), QSize(138, 138));
    // The portrait page from x 20, the landscape page from y 20: nothing left or above them.
    EXPECT_EQ(qAlpha(portrait.pixel(10, 60)), 0);
    EXPECT_NE(qAlpha(portrait.pixel(60, 60)), 0);
    EXPECT_EQ(qAlpha(landscape.pixel(60, 10)), 0);
    EXPECT_NE(qAlpha(landscape.pixel(60, 60)), 0);
    EXPECT_EQ(qAlpha(landscape.pixel(60, 125)), 0);
    // No picture at all: the shadow and the badge only.
    const QImage bare = CTemplateGroupList::addIconImage(-1, 1);
    EXPECT_NE(qAlpha(bare.pixel(60, 60)), 0);
}

TEST_F(TemplateListTest, AHeaderClickLeavesNoSelectionAndDisablesDone) {
    Show();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, CentreOf(4));
    ASSERT_EQ(list_->SelectedItem(), 4);
    EXPECT_EQ(parent_->Of(UM_ENABLE_DONE).back(), (ListMessage{UM_ENABLE_DONE, 4, -1, {}}));
    parent_->messages.clear();
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, list_->GroupHeaderRect(1).center());
    EXPECT_EQ(list_->SelectedItem(), -1);
    EXPECT_EQ(parent_->Of(UM_ENABLE_DONE), (std::vector<ListMessage>{{UM_ENABLE_DONE, -1, 1, {}}}));
    // The next click on an item selects it as usual.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, CentreOf(0));
    EXPECT_EQ(list_->SelectedItem(), 0);
    EXPECT_EQ(parent_->Of(UM_ENABLE_DONE).back(), (ListMessage{UM_ENABLE_DONE, 0, -1, {}}));
}

TEST_F(TemplateListTest, RestingOnAnItemAsksForItsPreviewAndAMoveHidesIt) {
    Show(2);
    QTimer& timer = list_->HoverTimer();
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 1000);
    QTest::mouseMove(list_->viewport(), CentreOf(0));
    ASSERT_TRUE(timer.isActive());
    EXPECT_EQ(list_->HoveredItem(), 0);
    EXPECT_EQ(parent_->Of(UM_TEMPLATE_PREVIEW),
              (std::vector<ListMessage>{{UM_TEMPLATE_PREVIEW, -1, 0, {}}}));
    parent_->messages.clear();
    timer.start(0);  // the second has passed
    ASSERT_TRUE(QTest::qWaitFor([&] { return !parent_->messages.empty(); }, 2000));
    EXPECT_EQ(
        parent_->messages,
        (std::vector<ListMessage>{{UM_TEMPLATE_PREVIEW, 13, 0, list_->ItemRect(0).topLeft()}}));
    // The same point again: nothing at all.
    parent_->messages.clear();
    QTest::mouseMove(list_->viewport(), CentreOf(0));
    EXPECT_TRUE(parent_->messages.empty());
    EXPECT_FALSE(timer.isActive());
    // Any other point hides it; on empty space no timer runs.
    const QPoint empty(list_->viewport()->width() - 3, list_->viewport()->height() - 3);
    ASSERT_EQ(list_->ItemAt(empty), -1);
    QTest::mouseMove(list_->viewport(), empty);
    EXPECT_EQ(parent_->messages, (std::vector<ListMessage>{{UM_TEMPLATE_PREVIEW, -1, 0, {}}}));
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(list_->HoveredItem(), -1);
}

TEST_F(TemplateListTest, ADoubleClickOnATemplateChoosesIt) {
    Show();
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, CentreOf(14));
    EXPECT_EQ(list_->SelectedItem(), 14);
    ASSERT_FALSE(parent_->Of(UM_CLICKED_DONE).empty());
    EXPECT_EQ(parent_->Of(UM_CLICKED_DONE).back(), (ListMessage{UM_CLICKED_DONE, 0, -1, {}}));
    // On a header nothing is chosen.
    parent_->messages.clear();
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, list_->GroupHeaderRect(0).center());
    EXPECT_TRUE(parent_->Of(UM_CLICKED_DONE).empty());
}

TEST_F(TemplateListTest, ADoubleClickInAOneOrientationListSendsTheItem) {
    Show(2);
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, CentreOf(3));
    EXPECT_EQ(parent_->Of(UM_CLICKED_DONE),
              (std::vector<ListMessage>{{UM_CLICKED_DONE, 3, -1, {}}}));
    parent_->messages.clear();
    const QPoint empty(list_->viewport()->width() - 3, list_->viewport()->height() - 3);
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_TRUE(parent_->Of(UM_CLICKED_DONE).empty());
}

TEST_F(TemplateListTest, ThePreviewTellsItsOwnerToCloseIt) {
    TemplateListParent owner;
    CTemplatePreviewDialog preview;
    preview.SetOwner(&owner);
    preview.SetPosition(14);
    preview.resize(215, 150);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // The first move is where the mouse came in; the same point again changes nothing.
    QTest::mouseMove(&preview, QPoint(20, 20));
    QTest::mouseMove(&preview, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_TRUE(owner.messages.empty());
    QTest::mouseMove(&preview, QPoint(21, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.messages.size() == 1u; }, 2000));
    EXPECT_EQ(owner.messages[0], (ListMessage{UM_TEMPLATE_PREVIEW_CLOSED, 0, 0, {}}));
    owner.messages.clear();
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(21, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.messages.size() == 1u; }, 2000));
    EXPECT_EQ(owner.messages[0], (ListMessage{UM_TEMPLATE_PREVIEW_CLOSED, 1, 14, {}}));
    owner.messages.clear();
    QTest::keyClick(&preview, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return owner.messages.size() == 1u; }, 2000));
    EXPECT_EQ(owner.messages[0], (ListMessage{UM_TEMPLATE_PREVIEW_CLOSED, 0, 0, {}}));
}

}  // namespace
