/*
 * Tabs, the add-tab button, pin buttons and pane captions are drawn through a CKavelVisualManager
 * and checked by pixel, geometry or picture number. All tests but the last share a fixture whose
 * tab bar comes from a tabbed QMdiArea and wears the fixture's style object. Single tabs are
 * painted straight into images with no window shown, while the button tests expose a window and
 * call PlaceAddTabButton themselves. The last test brings its own style and main frame because it
 * needs two tab groups. Widgets only borrow a style, so it has to outlive them or be taken off
 * first.
 */
#include "KavelVisualManager.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include "Common/CommonUtil.h"
#include "KavelDockablePane.h"
#include "MainFrm.h"
#include "WindowTestSupport.h"
#include "kavel_test/Golden.h"

namespace {

using kavel_app_test::Painted;

// A new QImage holds uninitialised pixels, so the clear is what makes two separately drawn images
// comparable.
QImage Transparent(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

class VisualManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QMdiArea creates its tab bar on entering tabbed view, so findChild can find it only
        // after this call.
        area.setViewMode(QMdiArea::TabbedView);
        area.setTabsClosable(true);
        area.setDocumentMode(true);
        bar = area.findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        bar->setStyle(&look);
    }
    // setStyle takes no ownership; null puts the bar back on the application's style before the
    // fixture's members go.
    void TearDown() override { bar->setStyle(nullptr); }

    // The area owns the returned sub-window, which owns the note widget, so tests keep plain
    // pointers and delete nothing.
    QMdiSubWindow* AddNote(const QString& title) {
        auto* note = new QWidget;
        note->setWindowTitle(title);
        QMdiSubWindow* sub = area.addSubWindow(note);
        sub->show();
        return sub;
    }

    // Paints one tab without laying out the bar: the option carries size, state and label, and the
    // bar supplies the remaining defaults through initFrom. The state assigned afterwards replaces
    // the one read from the bar, so the bar's own hover or focus cannot leak into the image.
    QImage DrawTab(int width, QStyle::State state) {
        QStyleOptionTab tab;
        tab.initFrom(bar);
        tab.rect = QRect(0, 0, width, 29);
        tab.state = QStyle::State_Enabled | state;
        tab.text = QStringLiteral("Lecture notes");
        QPixmap icon(24, 24);
        icon.fill(Qt::darkGreen);
        tab.icon = QIcon(icon);
        tab.iconSize = QSize(24, 24);
        tab.shape = QTabBar::RoundedNorth;
        QImage image = Transparent(tab.rect.size());
        QPainter p(&image);
        look.drawControl(QStyle::CE_TabBarTab, &tab, &p, bar);
        return image;
    }

    // The baseline for comparison: the same rectangle and state go to look's base style, which is
    // asked for the shape alone, hence no text or icon.
    QImage ThemeOnly(int width, QStyle::State state) {
        QStyleOptionTab tab;
        tab.initFrom(bar);
        tab.rect = QRect(0, 0, width, 29);
        tab.state = QStyle::State_Enabled | state;
        tab.shape = QTabBar::RoundedNorth;
        QImage image = Transparent(tab.rect.size());
        QPainter p(&image);
        look.baseStyle()->drawControl(QStyle::CE_TabBarTabShape, &tab, &p, bar);
        return image;
    }

    // Declared before area and so destroyed after it, which keeps the style alive as long as the
    // bar.
    CKavelVisualManager look;
    QMdiArea area;
    QTabBar* bar = nullptr;
};

// The icon is 24 wide, so a 31-pixel tab leaves 7 pixels beside it and shows the base shape alone,
// while 32 leaves 8 and gets the full drawing.
TEST_F(VisualManagerTest, ATabNarrowerThanItsImageWidthAndMarginShowsOnlyTheTheme) {
    EXPECT_EQ(DrawTab(31, QStyle::State_None), ThemeOnly(31, QStyle::State_None));
    const QImage drawn = DrawTab(32, QStyle::State_None);
    EXPECT_NE(drawn, ThemeOnly(32, QStyle::State_None));
    // The normal cap's border and fill, then the strip.
    EXPECT_EQ(drawn.pixel(0, 10), qRgb(160, 172, 184));
    EXPECT_EQ(drawn.pixel(2, 10), qRgb(214, 222, 230));
    // Column 31 is the last of a 32-pixel tab, so the strip has to reach the right edge.
    EXPECT_EQ(drawn.pixel(31, 0), qRgb(160, 172, 184));
    // The active and highlighted pictures.
    EXPECT_EQ(DrawTab(60, QStyle::State_Selected).pixel(2, 3), qRgb(255, 255, 255));
    EXPECT_EQ(DrawTab(60, QStyle::State_MouseOver).pixel(2, 3), qRgb(232, 240, 247));
}

TEST_F(VisualManagerTest, TheLabelStartsBesideTheImageRoom) {
    const QImage drawn = DrawTab(200, QStyle::State_Selected);
    // A selected tab has a white fill, so any other colour counts as ink. Rows 0 and 1 are left
    // out, and the column range is half-open: (5, 30) looks at columns 5 to 29.
    auto inkInColumns = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (drawn.pixel(x, y) != qRgb(255, 255, 255) && y > 1) return true;
            }
        }
        return false;
    };
    // The option also carries a dark green icon, so blank columns here mean that neither the label
    // nor that icon is painted in them.
    EXPECT_FALSE(inkInColumns(5, 24 + 6));
    EXPECT_TRUE(inkInColumns(24 + 6, 120));
}

TEST_F(VisualManagerTest, TheAddTabButtonFollowsTheLastTabWhileThereIsRoom) {
    // isVisible() is true only when every ancestor is shown too, so the area must be on screen
    // before the button is checked.
    area.resize(600, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    AddNote(QStringLiteral("A"));
    QMdiSubWindow* second = AddNote(QStringLiteral("B"));
    look.PlaceAddTabButton(bar);
    CKavelAddTabButton* button = look.GetAddTabButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), bar);
    EXPECT_EQ(button->GetCtrlId(), CKavelAddTabButton::kId);
    EXPECT_EQ(button->toolTip(), QStringLiteral("New Note"));
    const QRect last = bar->tabRect(1);
    // A last tab at x 100 and 80 wide would put the button at 182, with its right edge at 212.
    EXPECT_EQ(button->geometry(),
              QRect(last.x() + last.width() + 2, last.y(), 30, last.height() - 1));
    EXPECT_TRUE(button->isVisible());

    // The note window narrowed until the button's right edge plus 20 reaches its width.
    const int buttonRight = button->geometry().x() + button->geometry().width();
    // The limit concerns the contents width, so the frame's share is added back. With a right edge
    // of 212, contents 233 wide keep the button and 232 hide it.
    const int border = second->width() - second->contentsRect().width();
    second->resize(buttonRight + 20 + border + 1, second->height());
    look.PlaceAddTabButton(bar);
    EXPECT_TRUE(button->isVisible());
    second->resize(buttonRight + 20 + border, second->height());
    look.PlaceAddTabButton(bar);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(VisualManagerTest, HoveringTheAddTabButtonShowsNewNoteOnWhite) {
    area.resize(600, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    AddNote(QStringLiteral("A"));
    look.PlaceAddTabButton(bar);
    CKavelAddTabButton* button = look.GetAddTabButton();
    ASSERT_NE(button, nullptr);
    // Taken before the event, so that the later comparison shows the white belongs to this one tip
    // and not to the application-wide tooltip palette.
    const QPalette before = QToolTip::palette();
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(button, &help);
    QWidget* tip = nullptr;
    // QToolTip gives out no pointer to its label, so the visible one is looked up by class name.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("New Note"));
    EXPECT_EQ(tip->palette().color(QPalette::ToolTipBase), QColor(Qt::white));
    EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), QColor(Qt::black));
    EXPECT_EQ(QToolTip::palette(), before);
    QToolTip::hideText();
}

TEST_F(VisualManagerTest, ThePinsChangePictureOnHoverAndPress) {
    CKavelPinButton pin;
    pin.setStyle(&look);
    pin.show();
    // Press outranks hover: the third row has both and expects 3885, not 3884.
    const struct {
        bool pinned, hovered, pressed;
        unsigned picture;
    } cases[] = {{false, false, false, 3883}, {false, true, false, 3884},
                 {false, true, true, 3885},   {true, false, false, 3880},
                 {true, true, false, 3881},   {true, false, true, 3882}};
    for (const auto& c : cases) {
        pin.setChecked(c.pinned);
        // One button serves every row, so hover left by the row before is cleared first; the
        // unhovered fourth row follows a hovered one.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&pin, &leave);
        if (c.hovered) {
            QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
            QApplication::sendEvent(&pin, &enter);
        }
        pin.setDown(c.pressed);
        EXPECT_EQ(CKavelVisualManager::PinPicture(pin.PinState()), c.picture);
        QImage expected = Transparent(pin.size());
        {
            // The inner scope ends this painter before the image is compared.
            QPainter p(&expected);
            p.drawImage(0, 0, LoadPngResourceImage(c.picture));
        }
        EXPECT_EQ(Painted(&pin), expected) << c.picture;
    }
    pin.setStyle(nullptr);
}

TEST_F(VisualManagerTest, CaptionsShowNoText) {
    CKavelDockablePane pane(QStringLiteral("Toolbox with a long caption"));
    pane.resize(220, 200);
    QWidget* caption = pane.titleBarWidget();
    ASSERT_NE(caption, nullptr);
    caption->setStyle(&look);
    // A style set on a widget does not pass to its children, so the pin button needs its own call.
    pane.GetPinButton()->setStyle(&look);
    pane.show();
    const QImage image = Painted(caption);
    const QRect pin = pane.GetPinButton()->geometry();
    // ASSERT stops at the first wrong pixel instead of reporting one failure for each.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < pin.left(); ++x)
            ASSERT_EQ(image.pixel(x, y), CKavelVisualManager::kCaptionColor) << x << ", " << y;
    }
    kavel_test::ExpectGolden(kavel_test::kGoldenDir, "kavel_app", "pane_caption",
                             kavel_test::PictureOf(image.constBits(), image.width(), image.height(),
                                                   static_cast<int>(image.bytesPerLine())));
    pane.GetPinButton()->setStyle(nullptr);
    caption->setStyle(nullptr);
}

TEST(VisualManagerGroupsTest, TheAddTabButtonShowsOnlyInTheActiveGroup) {
    // Declared before the frame, so the tab bars are gone before their style is.
    CKavelVisualManager look;
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QMdiArea* first = frame.GetTabGroups()[0];
    auto add = [](QMdiArea* group, const QString& title) {
        auto* note = new QWidget;
        note->setWindowTitle(title);
        QMdiSubWindow* sub = group->addSubWindow(note);
        sub->show();
        return sub;
    };
    add(first, QStringLiteral("A"));
    QMdiSubWindow* b = add(first, QStringLiteral("B"));
    QMdiArea* second = frame.MoveTabToGroup(b, 1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(frame.GetMdiClient(), second);
    QTabBar* firstBar = first->findChild<QTabBar*>();
    QTabBar* secondBar = second->findChild<QTabBar*>();
    firstBar->setStyle(&look);
    secondBar->setStyle(&look);
    // The button must follow the active group, not the latest call: the final call names the
    // inactive first bar, yet the button has to stay on the second.
    look.PlaceAddTabButton(firstBar);
    look.PlaceAddTabButton(secondBar);
    look.PlaceAddTabButton(firstBar);
    ASSERT_NE(look.GetAddTabButton(), nullptr);
    EXPECT_EQ(look.GetAddTabButton()->parentWidget(), secondBar);

    QMdiSubWindow* c = add(first, QStringLiteral("C"));
    first->setActiveSubWindow(c);
    ASSERT_EQ(frame.GetMdiClient(), first);
    look.PlaceAddTabButton(secondBar);
    look.PlaceAddTabButton(firstBar);
    EXPECT_EQ(look.GetAddTabButton()->parentWidget(), firstBar);
    look.PlaceAddTabButton(secondBar);
    EXPECT_EQ(look.GetAddTabButton()->parentWidget(), firstBar);
    // A single button moves between the bars, so none may be left behind on the second.
    EXPECT_EQ(secondBar->findChild<CKavelAddTabButton*>(), nullptr);
    firstBar->setStyle(nullptr);
    secondBar->setStyle(nullptr);
    frame.close();
}

}  // namespace
