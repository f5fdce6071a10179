/*
 * Checks that the native_textboxview_* entry points hand a TextView's answers through and add
 * argument checks and numbered commands of their own. GlueView owns a handle from init to
 * finalize, GlueBox builds the text to lay out, and ListOf packs the arguments of a command. The
 * tests walk a handle through its states: null, made but without layout, constructed, then
 * measured and drawn. In the last state a second TextView, driven directly over the same box,
 * supplies the expected answers. One more test repeats the basics on the built shared library,
 * reached by symbol name. Tests that construct a view register the fonts first.
 */
#include "Glue/TextViewGlue.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Text/FontManager/FontManager.h"
#include "Text/ICUEngine/ICUEngineSwitch.h"
#include "Text/TextDrawing/TextDrawing.h"
#include "Text/TextView/TextView.h"
#include "TextTestFonts.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace {

using Orvi::Error;
using Orvi::List;
using Orvi::ObjectTextBox;
using Orvi::PointF;
using Orvi::RectF;
using Orvi::TextView;

// The view handle of the entry points, finalized at the end of the scope.
struct GlueView {
    GlueView() : view(native_textboxview_init()) {}
    // Finalize answers the handle it was given, so the check also holds when init returned null.
    // It is an EXPECT because googletest's ASSERT forms return from the function and cannot be
    // used in a destructor.
    ~GlueView() { EXPECT_EQ(native_textboxview_finalize(view), view); }
    // A copy would finalize the same handle a second time.
    GlueView(const GlueView&) = delete;
    GlueView& operator=(const GlueView&) = delete;
    TextView* view;
};

// The static initializer runs once per process, and the TempDir inside it is static too, so the
// links stay in place while later tests load faces from them. A failed registration is remembered:
// each later call fails its assertion again instead of retrying. The ASSERT leaves only this
// helper, not the test that called it.
void RegisterGlueFonts() {
    static const bool registered = [] {
        static kavel_test::TempDir dir;
        text_test::LinkPinnedFonts(dir.path());
        return Orvi::FontManager::GetInstance()->AppendFontPath(dir.path().c_str());
    }();
    ASSERT_TRUE(registered);
}

// Builds a box with no margins whose whole text is in DejaVu Sans, so line breaks depend on the
// width alone. The checks are EXPECTs because ASSERT needs a function returning void. Span ends
// are 16 bits wide, so the text must stay below 65536 units; an empty text gives the span 0 to 0,
// which the box is expected to accept.
std::unique_ptr<ObjectTextBox> GlueBox(const std::u16string& text, float width) {
    auto box = std::make_unique<ObjectTextBox>();
    Orvi::String s;
    EXPECT_TRUE(s.Construct(kavel_test::U(text.c_str()), int(text.size())));
    EXPECT_TRUE(box->Construct(&s));
    EXPECT_TRUE(box->SetMargin(0, 0, 0, 0));
    EXPECT_TRUE(box->SetRect(RectF{0, 0, width, 1000}, false));
    ObjectTextBox::TextSpanInfo span;
    span.type = ObjectTextBox::SPAN_TYPE_FONT_NAME;
    span.start = 0;
    span.end = uint16_t(text.size());
    // The string handle has to live until AppendSpan returns, since the span carries only a bare
    // pointer to it.
    auto name = kavel_test::Str(text_test::kSans);
    span.value.name = name.get();
    EXPECT_TRUE(box->AppendSpan(&span));
    return box;
}

// The list receives bare addresses, here often of locals, so the items must outlive its use. A
// null item still counts as an item: ListOf({nullptr}) has one entry and ListOf({}) has none, and
// the commands tell the two apart.
std::unique_ptr<List> ListOf(std::vector<void*> items) {
    auto list = std::make_unique<List>();
    EXPECT_TRUE(list->Construct());
    for (void* item : items) EXPECT_TRUE(list->Add(item));
    return list;
}

// ---- Handles and out-pointers --------------------------------------------------------------

// Every entry point answers a null view with its neutral value and E_INVALID_ARG, the two
// "always true" queries included.
TEST(TextViewGlue, NullViewGivesTheNeutralAnswer) {
    // The start values differ from every neutral answer, so a write through an out-pointer would
    // show in the checks after the loop.
    PointF point{5, 5};
    RectF rect{1, 2, 3, 4};
    auto box = GlueBox(u"abc", 100);
    int display = 1080;
    auto args = ListOf({&display});
    // The entry points return bool, int, float or a pointer. Turning each result into a double
    // lets one table hold them all; the pointer of setpan is first reduced to whether it is
    // non-null.
    struct Case {
        const char* name;
        std::function<double()> call;
        double neutral;
    };
    const Case cases[] = {
        {"construct", [] { return double(native_textboxview_construct(nullptr)); }, 0},
        {"setbitmap", [] { return double(native_textboxview_setbitmap(nullptr, nullptr)); }, 0},
        {"measure", [] { return double(native_textboxview_measure(nullptr, 100)); }, 0},
        {"getlinecount", [] { return double(native_textboxview_getlinecount(nullptr)); }, 0},
        {"getheight", [] { return double(native_textboxview_getheight(nullptr)); }, 0},
        {"getlineposition",
         [&] { return double(native_textboxview_getlineposition(nullptr, 0, &point)); }, 0},
        {"gettextrect", [&] { return double(native_textboxview_gettextrect(nullptr, 0, &rect)); },
         0},
        {"getlinestartindex",
         [] { return double(native_textboxview_getlinestartindex(nullptr, 1)); }, 0},
        {"getlineendindex", [] { return double(native_textboxview_getlineendindex(nullptr, 1)); },
         0},
        {"setobjecttext",
         [&] { return double(native_textboxview_setobjecttext(nullptr, box.get())); }, 0},
        {"update", [] { return double(native_textboxview_update(nullptr)); }, 0},
        {"gethinttextwidth", [] { return double(native_textboxview_gethinttextwidth(nullptr)); },
         0},
        {"setpan", [] { return double(native_textboxview_setpan(nullptr, 3) != nullptr); }, 0},
        {"getpan", [] { return double(native_textboxview_getpan(nullptr)); }, 0},
        {"command 1", [&] { return double(native_textboxview_command(nullptr, 1, args.get())); },
         0},
        {"command 7", [] { return double(native_textboxview_command(nullptr, 7, nullptr)); }, 0},
    };
    // The error is reset before each call, otherwise E_INVALID_ARG left by one case would satisfy
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error::SetError(0);
        EXPECT_EQ(c.call(), c.neutral);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
    // Nothing was written through the out-pointers.
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(rect.right, 3);
    // Finalizing null does nothing and answers its argument.
    EXPECT_EQ(native_textboxview_finalize(nullptr), nullptr);
}

// Runs the same null out-pointer through a view that was only made and one that was constructed,
// so the refusal cannot depend on whether a layout engine exists.
TEST(TextViewGlue, NullOutPointerIsRefusedWithAndWithoutLayout) {
    RegisterGlueFonts();
    GlueView bare;
    GlueView built;
    ASSERT_NE(bare.view, nullptr);
    ASSERT_TRUE(native_textboxview_construct(built.view));
    for (TextView* view : {bare.view, built.view}) {
        Error::SetError(0);
        EXPECT_FALSE(native_textboxview_getlineposition(view, 0, nullptr));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        Error::SetError(0);
        EXPECT_FALSE(native_textboxview_gettextrect(view, 0, nullptr));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
}

// ---- A view without layout -------------------------------------------------------------------

TEST(TextViewGlue, WithoutLayoutTheViewsAnswersPassThrough) {
    // Init alone gives a usable handle, but until construct succeeds there is no engine behind it.
    // Setters and measuring then answer false, counts and sizes answer 0, and the two queries with
    // out-pointers still answer true after writing zeros.
    GlueView v;
    ASSERT_NE(v.view, nullptr);
    // The line position of a view without layout is the view's empty point, and still true.
    PointF point{7, 7};
    EXPECT_TRUE(native_textboxview_getlineposition(v.view, 0, &point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    point = PointF{7, 7};
    // Without layout even line -1 gives (0, 0). The (-1, -1) answer for a line out of range
    // belongs to views that have a layout.
    EXPECT_TRUE(native_textboxview_getlineposition(v.view, -1, &point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    RectF rect{1, 2, 3, 4};
    EXPECT_TRUE(native_textboxview_gettextrect(v.view, 0, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);
    auto box = GlueBox(u"abc", 100);
    EXPECT_FALSE(native_textboxview_setobjecttext(v.view, box.get()));
    EXPECT_FALSE(native_textboxview_measure(v.view, 100));
    EXPECT_FALSE(native_textboxview_update(v.view));
    EXPECT_EQ(native_textboxview_getlinecount(v.view), 0);
    EXPECT_EQ(native_textboxview_getheight(v.view), 0);
    EXPECT_EQ(native_textboxview_getlinestartindex(v.view, 0), 0);
    EXPECT_EQ(native_textboxview_getlineendindex(v.view, 0), 0);
    EXPECT_EQ(native_textboxview_gethinttextwidth(v.view), 0);
    // The returned handle does not mean the pan was stored: setpan answers the view itself, while
    // getpan below still reads 0.
    EXPECT_EQ(native_textboxview_setpan(v.view, 12), v.view);
    EXPECT_EQ(native_textboxview_getpan(v.view), 0);
}

TEST(TextViewGlue, AFailedConstructLeavesTheViewInert) {
    RegisterGlueFonts();
    GlueView v;
    {
        // ICU is taken away only while this object lives. The block has to close before the
        // construct at the end of the test, which needs the tables back.
        Orvi::ICUTablesEmptiedForTest withoutIcu;
        EXPECT_FALSE(native_textboxview_construct(v.view));
    }
    auto box = GlueBox(u"abc def", 300);
    EXPECT_FALSE(native_textboxview_setobjecttext(v.view, box.get()));
    EXPECT_FALSE(native_textboxview_measure(v.view, 300));
    EXPECT_EQ(native_textboxview_getlinecount(v.view), 0);
    EXPECT_EQ(native_textboxview_getheight(v.view), 0);
    EXPECT_EQ(native_textboxview_getpan(v.view), 0);
    // Constructed once ICU is there, and only once.
    EXPECT_TRUE(native_textboxview_construct(v.view));
    // The failed attempt above did not use up the one allowed construct, but the successful one
    // did. The error is read straight after this call, before another call can change it.
    EXPECT_FALSE(native_textboxview_construct(v.view));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

// ---- Numbered commands ---------------------------------------------------------------------

TEST(TextViewGlue, CommandZeroMarksATextBoxEditedExactlyWhenItHasText) {
    // The mark after the command depends on the text alone, not on the mark before it. Each box
    // therefore starts once from true and once from false, which would expose a command that does
    // nothing or only ever sets the mark.
    GlueView v;
    auto empty = GlueBox(u"", 100);
    auto full = GlueBox(u"note", 100);
    struct Case {
        ObjectTextBox* box;
        bool before;
        bool after;
    };
    const Case cases[] = {
        {empty.get(), true, false},
        {empty.get(), false, false},
        {full.get(), false, true},
        {full.get(), true, true},
    };
    for (const Case& c : cases) {
        c.box->SetTextBoxEdited(c.before);
        auto args = ListOf({c.box});
        EXPECT_TRUE(native_textboxview_command(v.view, 0, args.get()));
        EXPECT_EQ(c.box->IsEdited(), c.after);
    }
    // Removing the text marks the box not edited on the next command.
    full->SetTextBoxEdited(true);
    // The mark was just set to true, so the false read below can only come from the command seeing
    // the emptied text.
    ASSERT_TRUE(full->RemoveAllText());
    auto args = ListOf({full.get()});
    EXPECT_TRUE(native_textboxview_command(v.view, 0, args.get()));
    EXPECT_FALSE(full->IsEdited());
}

TEST(TextViewGlue, CommandZeroLeavesOtherObjectsAlone) {
    GlueView v;
    Orvi::ObjectImage image;
    ASSERT_TRUE(image.Construct());
    // The flag is read after Construct and compared later, so the test does not depend on which
    // value a fresh image starts with.
    const bool changedBefore = image.IsChanged();
    auto args = ListOf({&image});
    EXPECT_TRUE(native_textboxview_command(v.view, 0, args.get()));
    EXPECT_EQ(image.GetType(), Orvi::ObjectBase::TYPE_IMAGE);
    EXPECT_EQ(image.IsChanged(), changedBefore);
}

// Pins how each command treats its list. Commands 0 and 1 accept a null list as nothing to do, but
// a list that is present must hold exactly one item. A null item is refused by command 0 and
// accepted without effect by command 1. The other ids tried here answer true whatever the list
// holds.
TEST(TextViewGlue, CommandArgumentLists) {
    RegisterGlueFonts();
    GlueView v;
    ASSERT_TRUE(native_textboxview_construct(v.view));
    // The drawing belongs to the view and is read directly because no entry point used here
    // returns the display value.
    Orvi::TextDrawing* drawing = v.view->GetTextDrawing();
    ASSERT_NE(drawing, nullptr);
    auto a = GlueBox(u"a", 100);
    auto b = GlueBox(u"b", 100);
    a->SetTextBoxEdited(false);
    b->SetTextBoxEdited(false);
    int display = 1080;
    int other = 720;
    auto none = ListOf({});
    auto twoBoxes = ListOf({a.get(), b.get()});
    auto nullItem = ListOf({nullptr});
    auto oneInt = ListOf({&display});
    auto twoInts = ListOf({&display, &other});
    struct Case {
        const char* name;
        int id;
        List* args;
        bool result;
    };
    const Case cases[] = {
        {"0 with two objects", 0, twoBoxes.get(), false},
        {"0 with none", 0, none.get(), false},
        {"0 with a null item", 0, nullItem.get(), false},
        {"0 with a null list", 0, nullptr, true},
        {"1 with two items", 1, twoInts.get(), false},
        {"1 with none", 1, none.get(), false},
        {"1 with a null item", 1, nullItem.get(), true},
        {"1 with a null list", 1, nullptr, true},
        {"7 with a list", 7, twoBoxes.get(), true},
        {"7 with a null list", 7, nullptr, true},
        {"-1", -1, oneInt.get(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(native_textboxview_command(v.view, c.id, c.args), c.result);
    }
    // None of them marked a box or set the display value.
    EXPECT_FALSE(a->IsEdited());
    EXPECT_FALSE(b->IsEdited());
    // Read after the whole table has run. Had the two-item list or id -1 been taken as a valid
    // command 1, the value would already be 1080, and the step below would prove nothing.
    const int untouched = drawing->GetDisplayInfo();
    EXPECT_NE(untouched, display);
    // One int sets it.
    EXPECT_TRUE(native_textboxview_command(v.view, 1, oneInt.get()));
    EXPECT_EQ(drawing->GetDisplayInfo(), display);
    // A value the view refuses leaves it as it was; the command still answers true.
    int refused = -5;
    auto bad = ListOf({&refused});
    // The result says that the command was well formed, not that the value was taken: -5 is
    // refused and the drawing keeps 1080.
    EXPECT_TRUE(native_textboxview_command(v.view, 1, bad.get()));
    EXPECT_EQ(drawing->GetDisplayInfo(), display);
}

// The view has no drawing to hold the value, yet the command reports true, just as it does for a
// value that the view refuses.
TEST(TextViewGlue, CommandOneWithoutLayoutStillAnswersTrue) {
    GlueView v;
    int display = 1080;
    auto args = ListOf({&display});
    EXPECT_TRUE(native_textboxview_command(v.view, 1, args.get()));
}

// ---- A view with layout ----------------------------------------------------------------------

// The editor's calling order gives the same answers as the text view driven directly.
TEST(TextViewGlue, EditorCallingOrderMatchesTheView) {
    RegisterGlueFonts();
    const int width = 120;
    const int height = 200;
    // The bitmap draws into this buffer, so the vector is declared first and is destroyed after
    // it. A row takes 120 * 4 = 480 bytes, the stride passed to Construct.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    Orvi::Bitmap bitmap;
    ASSERT_TRUE(bitmap.Construct(pixels.data(), width, height, width * 4,
                                 Orvi::Bitmap::FORMAT_ARGB32, true, false));
    auto box = GlueBox(u"one two three four five six", float(width));

    GlueView v;
    ASSERT_TRUE(native_textboxview_construct(v.view));
    int display = 800;
    auto args = ListOf({&display});
    // The display value, text and bitmap are all in place before measure, and update comes last,
    // once there is a layout to draw.
    ASSERT_TRUE(native_textboxview_command(v.view, 1, args.get()));
    ASSERT_TRUE(native_textboxview_setobjecttext(v.view, box.get()));
    ASSERT_TRUE(native_textboxview_setbitmap(v.view, &bitmap));
    ASSERT_TRUE(native_textboxview_measure(v.view, width));

    // This second view gets no bitmap because it is only measured and queried, never updated.
    TextView direct;
    ASSERT_TRUE(direct.Construct());
    ASSERT_TRUE(direct.SetDisplayInfo(display));
    ASSERT_TRUE(direct.SetObjectText(box.get()));
    ASSERT_TRUE(direct.Measure(width, false));

    const int lines = native_textboxview_getlinecount(v.view);
    // The width has to force at least one wrap, or the comparison line by line would cover a
    // single line.
    EXPECT_GT(lines, 1);
    EXPECT_EQ(lines, direct.GetLineCount());
    EXPECT_EQ(native_textboxview_getheight(v.view), direct.GetHeight());
    // The loop runs one line past each end on purpose, so the answers for lines out of range are
    // compared as well.
    for (int line = -1; line <= lines; ++line) {
        SCOPED_TRACE(line);
        PointF point;
        EXPECT_TRUE(native_textboxview_getlineposition(v.view, line, &point));
        EXPECT_EQ(point.x, direct.GetLinePosition(line).x);
        EXPECT_EQ(point.y, direct.GetLinePosition(line).y);
        EXPECT_EQ(native_textboxview_getlinestartindex(v.view, line),
                  direct.GetLineStartIndex(line));
        EXPECT_EQ(native_textboxview_getlineendindex(v.view, line), direct.GetLineEndIndex(line));
    }
    // A line outside the layout is (-1, -1), still true.
    PointF outside;
    EXPECT_TRUE(native_textboxview_getlineposition(v.view, -1, &outside));
    EXPECT_EQ(outside.x, -1);
    EXPECT_EQ(outside.y, -1);
    // A character's rectangle; the index equal to the text length gives all zeros.
    const int length = box->GetText()->GetLength();
    RectF first;
    EXPECT_TRUE(native_textboxview_gettextrect(v.view, 0, &first));
    EXPECT_GT(first.right, first.left);
    RectF past{9, 9, 9, 9};
    EXPECT_TRUE(native_textboxview_gettextrect(v.view, length, &past));
    EXPECT_EQ(past.left, 0);
    EXPECT_EQ(past.top, 0);
    EXPECT_EQ(past.right, 0);
    EXPECT_EQ(past.bottom, 0);

    native_textboxview_setpan(v.view, 4.5f);
    // 4.5 has an exact float value, so the comparison needs no tolerance.
    EXPECT_EQ(native_textboxview_getpan(v.view), 4.5f);
    ASSERT_TRUE(native_textboxview_update(v.view));
    bool inked = false;
    // The fourth byte of each pixel is its alpha, so the scan starts at 3 and steps by 4. One
    // nonzero alpha shows that update reached the bitmap.
    for (size_t i = 3; i < pixels.size() && !inked; i += 4) inked = pixels[i] != 0;
    EXPECT_TRUE(inked);
}

// The converter and the editor bind the entry points by name in the shipped library.
TEST(TextViewGlue, ShippedLibraryExportsEveryEntryPoint) {
    // RTLD_NOW resolves the library's functions at load time, so an unresolved one fails here with
    // a dlerror text rather than at a later call. RTLD_LOCAL keeps its symbols out of the global
    // lookup, and the returned handle makes dlsym search this library instead of the test program.
    void* engine = dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr) << dlerror();
    for (const char* name :
         {"native_textboxview_init", "native_textboxview_finalize", "native_textboxview_construct",
          "native_textboxview_setbitmap", "native_textboxview_measure",
          "native_textboxview_getlinecount", "native_textboxview_getheight",
          "native_textboxview_getlineposition", "native_textboxview_gettextrect",
          "native_textboxview_getlinestartindex", "native_textboxview_getlineendindex",
          "native_textboxview_setobjecttext", "native_textboxview_update",
          "native_textboxview_gethinttextwidth", "native_textboxview_setpan",
          "native_textboxview_getpan", "native_textboxview_command"}) {
        EXPECT_NE(dlsym(engine, name), nullptr) << name;
    }
    // A view made and queried through the library's own names.
    using Init = TextView* (*)();
    using Finalize = TextView* (*)(TextView*);
    using LinePosition = bool (*)(TextView*, int, PointF*);
    // The compiler cannot check these casts against the library, so the aliases above must match
    // the signatures of the entry points by hand.
    auto init = reinterpret_cast<Init>(dlsym(engine, "native_textboxview_init"));
    auto finalize = reinterpret_cast<Finalize>(dlsym(engine, "native_textboxview_finalize"));
    auto position =
        reinterpret_cast<LinePosition>(dlsym(engine, "native_textboxview_getlineposition"));
    ASSERT_TRUE(init && finalize && position);
    TextView* view = init();
    ASSERT_NE(view, nullptr);
    PointF point{3, 3};
    EXPECT_TRUE(position(view, 2, &point));
    EXPECT_EQ(point.x, 0);
    EXPECT_FALSE(position(nullptr, 2, &point));
    // The view goes back to the library that made it, and this has to happen before dlclose, after
    // which the function pointers must not be called.
    EXPECT_EQ(finalize(view), view);
    dlclose(engine);
}

}  // namespace
