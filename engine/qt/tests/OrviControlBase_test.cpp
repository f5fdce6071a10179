/*
 * Exercises the control base through a probe subclass that opens protected services and the
 * implementation object behind them. The tests that use a control each build their own and call
 * Construct before relying on it, except where the unconstructed state is itself the subject.
 * Geometry flows from a listener: the control asks it for pan, ratio and frame, checks the answer,
 * stores it in the implementation, and the two conversions between page and view then work from
 * that. The last test needs no control, because it pins vtable positions.
 */
#include "orvi/OrviControlBase.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <limits>
#include <memory>

#include "../../tests/VtableSlot.h"
#include "OrviControlBase/ControlBaseImpl.h"
#include "QuietControlHost.h"
#include "kavel_test/AllocationFailure.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::OrviControlBase;
using Orvi::RectF;

// Opens the protected services of the base to the tests.
class ProbeControl : public OrviControlBase {
public:
    ProbeControl() : OrviControlBase(nullptr) {}
    using OrviControlBase::absoluteCoordinate;
    using OrviControlBase::GetMinResizeRect;
    using OrviControlBase::IsObjectOutlineEnabled;
    using OrviControlBase::relativeCoordinate;
    using OrviControlBase::RequestCoordinateInfo;
    using OrviControlBase::ResizeImage;
    using OrviControlBase::SetMinResizeRect;
    // Lets a test look at state that has no public getter, such as the image cache and the pen
    // factory. The tests call it only once Construct has succeeded.
    Orvi::ControlBaseImpl* Impl() { return M; }
    // Records the choice instead of acting on it, so a test can compare both the ids and how often
    // the call came.
    void OnMenuSelected(int itemId) override { menuChoices.push_back(itemId); }
    std::vector<int> menuChoices;
};

// A host that answers the coordinate request with a fixed geometry.
class GeometryHost : public engine_test::QuietControlHost {
public:
    void OnRequestCoordinateInfo(OrviControlBase::CoordinateInfo* info) override {
        // Counted before the answer is judged, so a request whose answer the control then refuses
        // still counts.
        ++requests;
        *info = answer;
    }

    // Tests change single fields between requests; the next request picks up the change, as the
    // whole struct is copied out each time.
    OrviControlBase::CoordinateInfo answer;
    int requests = 0;
};

// The caller owns the string and must keep it while the raw pointer is in use. EXPECT is used
// because the ASSERT macros return without a value and do not compile in a function that returns
// something.
std::unique_ptr<Orvi::String> ControlName(const char* text) {
    auto s = std::make_unique<Orvi::String>();
    EXPECT_TRUE(s->Construct(text));
    return s;
}

TEST(OrviControlBaseTest, AnUnconstructedControlAnswersNeutrally) {
    ProbeControl control;
    // Clears the error first, so the E_INVALID_STATE read below can only come from GetStyle.
    Error::SetError(0);
    EXPECT_EQ(control.GetStyle(), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(control.GetObjectList(), nullptr);
    EXPECT_EQ(control.GetControlType(), -1);
    EXPECT_FALSE(control.SetControlType(1));
    EXPECT_FALSE(control.IsVisible());
    EXPECT_FALSE(control.IsTouchEnabled());
    EXPECT_FALSE(control.IsMoved());
    EXPECT_FALSE(control.RequestCoordinateInfo());
    auto name = ControlName("handler_icon");
    EXPECT_EQ(control.GetDrawableImage(name.get()), nullptr);
    EXPECT_EQ(control.GetMinResizeRect(), nullptr);
    // These setters have nothing to store into yet. They must return quietly rather than touch an
    // implementation that does not exist.
    control.SetStyle(1);
    control.SetListener(nullptr);
    control.SetParentWnd(nullptr);
    control.SetMinResizeRect({0, 0, 5, 5});
    control.Show();
    EXPECT_EQ(control.GetParentWnd(), nullptr);
    // What the base keeps outside its implementation answers as usual.
    EXPECT_TRUE(control.IsCustomControl());
    EXPECT_FALSE(control.IsClosed());
    EXPECT_EQ(control.GetPixel(3, 4), 0);
}

TEST(OrviControlBaseTest, ConstructOnceAndOnAllocationFailure) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    EXPECT_FALSE(control.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    // The refused second Construct leaves the first one's state in place: style is still 0, not
    // the -1 of an unconstructed control.
    EXPECT_EQ(control.GetStyle(), 0);

    // Each allocation of Construct failing in turn leaves the control unconstructed.
    for (size_t n = 1;; ++n) {
        // A new control for each n, because a control that was constructed once would refuse with
        // E_ALREADY_INIT and never reach the allocation under test.
        ProbeControl fresh;
        bool made;
        {
            // The failure is confined to this block. The assertions after it allocate memory
            // themselves and must not be hit by it.
            kavel_test::FailAllocationNumber fail(n);
            made = fresh.Construct();
        }
        if (made) {
            // The loop ends at the first n beyond the allocations Construct makes. Ending above 5
            // shows that at least five of them were made to fail, so the loop did not pass
            // trivially.
            EXPECT_GT(n, 5u);
            EXPECT_EQ(fresh.GetStyle(), 0);
            break;
        }
        SCOPED_TRACE(n);
        EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
        EXPECT_EQ(fresh.GetStyle(), -1);
        ASSERT_TRUE(fresh.Construct());  // and can be constructed afterwards
        // Bounds the loop: without it, a Construct that went on failing for larger and larger n
        // would keep the test running forever.
        ASSERT_LT(n, 100u);
    }
}

TEST(OrviControlBaseTest, ConstructedDefaults) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    EXPECT_TRUE(control.IsCustomControl());
    EXPECT_TRUE(control.IsVisible());
    EXPECT_TRUE(control.IsTouchEnabled());
    EXPECT_FALSE(control.IsDimEnabled());
    EXPECT_FALSE(control.IsContextmenuShown());
    EXPECT_TRUE(control.IsObjectOutlineEnabled());
    EXPECT_EQ(control.GetControlType(), 0);
    // The control is its own menu listener. That link is what carries the OnSelected call further
    // down to OnMenuSelected.
    EXPECT_EQ(control.Impl()->mMenuListener, &control);
    ASSERT_NE(control.GetMinResizeRect(), nullptr);
    EXPECT_EQ(control.GetMinResizeRect()->right, 0);
    control.SetMinResizeRect({0, 0, 30, 40});
    EXPECT_EQ(control.GetMinResizeRect()->bottom, 40);
    control.Hide();
    EXPECT_FALSE(control.IsVisible());
    EXPECT_TRUE(control.SetControlType(7));
    EXPECT_EQ(control.GetControlType(), 7);

    QWidget window;
    control.SetParentWnd(&window);
    EXPECT_EQ(control.GetParentWnd(), &window);
    // A menu choice reaches OnMenuSelected.
    control.OnSelected(12);
    EXPECT_EQ(control.menuChoices, std::vector<int>{12});
}

TEST(OrviControlBaseTest, ParentWindowIsForgottenWhenItGoes) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    auto window = std::make_unique<QWidget>();
    control.SetParentWnd(window.get());
    // Only the control still knows the window now. It has to drop the pointer by itself, or
    // GetParentWnd would hand out a deleted widget.
    window.reset();
    EXPECT_EQ(control.GetParentWnd(), nullptr);
}

TEST(OrviControlBaseTest, StyleTakesZeroToTwoOnly) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    const struct {
        int set;
        int expected;
    } steps[] = {{2, 2}, {3, 2}, {-1, 2}, {1, 1}, {0, 0}, {100, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.set);
        control.SetStyle(s.set);
        EXPECT_EQ(control.GetStyle(), s.expected);
        // The handle zones carry their own copy of the style, which must follow accepted values
        // and ignore refused ones just as the getter does.
        EXPECT_EQ(control.Impl()->mHandleZones.style, s.expected);
    }
}

TEST(OrviControlBaseTest, HandlePictures) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    auto border = ControlName(OrviControlBase::DEFAULT_BORDER_POINT);
    auto other = ControlName("anything else");
    auto rotate = ControlName(OrviControlBase::DEFAULT_ROTATE_POINT_BORDER);

    const QImage* a = control.GetDrawableImage(border.get());
    // An unknown name is not an error. It gets the border point's picture, but is cached under its
    // own name.
    const QImage* b = control.GetDrawableImage(other.get());
    const QImage* r = control.GetDrawableImage(rotate.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(a->size(), QSize(66, 66));
    EXPECT_NE(a, b);    // two entries ...
    EXPECT_EQ(*a, *b);  // ... of the same picture
    EXPECT_EQ(r->size(), QSize(23, 23));
    EXPECT_EQ(control.Impl()->mImageCache.size(), 3u);
    // The same pointer comes back, so the picture belongs to the cache and callers must not delete
    // it.
    EXPECT_EQ(control.GetDrawableImage(border.get()), a);   // cached
    EXPECT_NE(control.GetDrawableImage(nullptr), nullptr);  // no name: the resize handle
    // The null name takes an entry of its own: three names before, four entries now.
    EXPECT_EQ(control.Impl()->mImageCache.size(), 4u);

    // A stretched copy belongs to the caller.
    std::unique_ptr<QImage> small(control.ResizeImage(a, 33, 20));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->size(), QSize(33, 20));
    EXPECT_EQ(a->size(), QSize(66, 66));
    // A zero width or a missing source gives null, so callers have to check before drawing.
    EXPECT_EQ(control.ResizeImage(a, 0, 20), nullptr);
    EXPECT_EQ(control.ResizeImage(nullptr, 10, 10), nullptr);
}

TEST(OrviControlBaseTest, PensAreMadeAfresh) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    const QPen first = control.Impl()->mPenFactory.GetPen(0);
    EXPECT_EQ(first.widthF(), 2.5);
    // The value is laid out as alpha, red, green, blue: 0x64 is alpha 100 of 255, followed by pure
    // blue.
    EXPECT_EQ(first.color().rgba(), 0x640000FFu);
    const QPen dashed = control.Impl()->mPenFactory.GetPen(2);
    EXPECT_EQ(dashed.widthF(), 4.0);
    EXPECT_EQ(dashed.style(), Qt::DashLine);
    EXPECT_EQ(dashed.color().rgba(), 0x64048CFFu);
    const QPen round = control.Impl()->mPenFactory.GetPen(6);
    EXPECT_EQ(round.joinStyle(), Qt::RoundJoin);
    EXPECT_EQ(round.capStyle(), Qt::RoundCap);
    // Index 7 comes after the dashed pen was fetched and is still solid, so no style is carried
    // over from one pen to the next.
    EXPECT_EQ(control.Impl()->mPenFactory.GetPen(7).style(), Qt::SolidLine);
}

TEST(OrviControlBaseTest, DimFillOnlyWhenEnabled) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const RectF rect{5, 5, 15, 15};
    {
        // The block ends the painter before the pixels are read and before the second painter
        // opens, since an image takes only one active painter at a time.
        QPainter painter(&image);
        control.Impl()->DimFill(&painter, &rect);
    }
    EXPECT_EQ(image.pixel(10, 10), 0u);
    control.SetDimEnabled(true);
    {
        QPainter painter(&image);
        control.Impl()->DimFill(&painter, &rect);
    }
    // On a transparent image the pixel's alpha is the fill's own, 0x40 or about a quarter. The
    // point 2,2 lies outside the rectangle and stays clear.
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0x40);
    EXPECT_EQ(image.pixel(2, 2), 0u);
}

TEST(OrviControlBaseTest, CoordinatesWithoutAndWithAHost) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    // A reference, not a copy: the checks below see what each later request stored.
    auto& info = control.Impl()->mCoordinateInfo;

    // No listener: view and canvas coincide.
    EXPECT_TRUE(control.RequestCoordinateInfo());
    RectF view;
    const RectF page{10, 20, 60, 45};
    control.relativeCoordinate(&view, &page, &info);
    EXPECT_EQ(view.left, 10);
    EXPECT_EQ(view.bottom, 45);

    GeometryHost host;
    host.answer.panX = 10;
    host.answer.panY = 20;
    host.answer.ratio = 2;
    host.answer.frame = {100, 50, 900, 650};
    control.SetListener(&host);
    EXPECT_TRUE(control.RequestCoordinateInfo());
    EXPECT_EQ(host.requests, 1);
    control.relativeCoordinate(&view, &page, &info);
    // View is (page - pan) * ratio + frame origin. Left is (10 - 10) * 2 + 100 = 100, right is (60
    // - 10) * 2 + 100 = 200, and bottom is (45 - 20) * 2 + 50 = 100.
    EXPECT_EQ(view.left, 100);
    EXPECT_EQ(view.top, 50);
    EXPECT_EQ(view.right, 200);
    EXPECT_EQ(view.bottom, 100);
    RectF back;
    control.absoluteCoordinate(&back, &view, &info);
    // The inverse, (view - frame origin) / ratio + pan: right is (200 - 100) / 2 + 10 = 60, the
    // page value again.
    EXPECT_EQ(back.left, 10);
    EXPECT_EQ(back.top, 20);
    EXPECT_EQ(back.right, 60);
    EXPECT_EQ(back.bottom, 45);
    // A null target or a null source must make the conversion return without touching memory.
    control.relativeCoordinate(nullptr, &page, &info);
    control.absoluteCoordinate(&back, nullptr, &info);

    // An answer that cannot convert is no answer: reported, defaults kept.
    host.answer.ratio = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(control.RequestCoordinateInfo());
    // The good answer stored earlier, ratio 2 and pan 10, is gone too. A refused answer puts the
    // defaults back rather than leaving the last usable geometry.
    EXPECT_EQ(info.ratio, 1.0f);
    EXPECT_EQ(info.panX, 0);
    host.answer.ratio = 0;
    EXPECT_FALSE(control.RequestCoordinateInfo());
    host.answer.ratio = 2;
    host.answer.frame.left = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(control.RequestCoordinateInfo());
    EXPECT_EQ(info.frame.left, 0);

    control.SetListener(nullptr);
    EXPECT_TRUE(control.RequestCoordinateInfo());
    // One good answer and three refused ones make 4. The requests without a listener succeed on
    // defaults and reach no host.
    EXPECT_EQ(host.requests, 4);
}

TEST(OrviControlBaseTest, AControlWithoutObjectsAnswersNeutrally) {
    ProbeControl control;
    ASSERT_TRUE(control.Construct());
    EXPECT_FALSE(control.OnTouchEvent(nullptr));
    EXPECT_FALSE(control.OnHoverEvent(nullptr));
    EXPECT_FALSE(control.IsSameContextMenu(nullptr));
    EXPECT_FALSE(control.ShowContextMenu(1, 1));
    // The list itself exists right after Construct and is merely empty, so callers may read its
    // count without a null check.
    ASSERT_NE(control.GetRectList(), nullptr);
    EXPECT_EQ(control.GetRectList()->GetCount(), 0);
    EXPECT_EQ(control.GetRect().right, 0);
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    control.OnPrepareDraw(&painter);
    control.OnDraw(&painter);
    // Ends painting before the pixel is read; the point must still be transparent because there
    // was nothing to draw.
    painter.end();
    EXPECT_EQ(image.pixel(4, 4), 0u);
}

// The host and the program call these through the vtable: their order is the engine's
// interface. Slots 0 and 1 are the destructor, 2 the menu listener's OnSelected.
TEST(OrviControlBaseTest, VirtualOperationsInOrder) {
    using B = OrviControlBase;
    EXPECT_EQ(VtableSlot(&B::OnSelected), 2);
    EXPECT_EQ(VtableSlot(&B::UpdateContextMenu), 3);
    EXPECT_EQ(VtableSlot(&B::DrawHighlightObject), 4);
    // The checked operations are spread over the table. A virtual inserted between slots 4 and 15,
    // for example, moves this one to 16 and shifts the later ones with it.
    EXPECT_EQ(VtableSlot(&B::GetDrawableImage), 15);
    EXPECT_EQ(VtableSlot(&B::OnCheckTouchPosition), 19);
    EXPECT_EQ(VtableSlot(&B::Draw4Points), 28);
    EXPECT_EQ(VtableSlot(&B::Construct), 29);
    EXPECT_EQ(VtableSlot(&B::OnMenuSelected), 31);
    EXPECT_EQ(VtableSlot(&B::OnTouchEvent), 35);
    EXPECT_EQ(VtableSlot(&B::IsSameContextMenu), 38);
    EXPECT_EQ(VtableSlot(&B::SetListener), 41);
    EXPECT_EQ(VtableSlot(&B::handleSelectMenuItem), 43);
    EXPECT_EQ(VtableSlot(&B::ShowContextMenu), 45);
    EXPECT_EQ(VtableSlot(&B::OnZoom), 47);

    using L = OrviControlBase::ActionEventListener;
    // The listener's table also starts with two destructor slots, so its first operation is 2 and
    // its ninth, OnRequestScroll, is 10.
    EXPECT_EQ(VtableSlot(&L::OnMenuSelected), 2);
    EXPECT_EQ(VtableSlot(&L::OnRequestCoordinateInfo), 8);
    EXPECT_EQ(VtableSlot(&L::OnRequestScroll), 10);
}

}  // namespace
