#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Descriptor/Descriptor.h"
#include "PluginTestSupport.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/OrviPenManager.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::OrviPen;
using Orvi::OrviPenInfo;
using Orvi::OrviPenManager;
using Orvi::String;
using Orvi::Descriptor::TextOf;
using pluginfw_test::CountOf;

int g_window;  // an opaque window
// These tests need nothing but a non-null address here; a null window is refused by Construct, as
// ConstructionAndMisuse checks.
void* const kWindow = &g_window;

struct PenText {
    // String is made in two steps, and this joins them in one declaration. The check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a constructor.
    explicit PenText(const char* utf8) { EXPECT_TRUE(s.Construct(utf8)); }
    String s;
};

TEST(PenManager, AbsentPluginGivesAPenThatIsNotLoaded) {
    pluginfw_test::ScratchPlugins plugins;
    OrviPenManager manager;
    ASSERT_TRUE(manager.Construct(kWindow));
    PenText marker("Marker");
    OrviPen* pen = manager.CreatePen(&marker.s);
    // A listed class whose module is absent still gives a pen. Callers must look at GetPenObject,
    // not at the pointer, to learn whether anything was loaded.
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->GetPenObject(), nullptr);
    kavel_test::LogCapture capture(9);
    // Clears what CreatePen left, so the code checked below can come from GetSize alone.
    Error::SetError(0);
    EXPECT_EQ(pen->GetSize(), 0.0f);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_TRUE(
        kavel_test::LogCapture::Has("Orvi::OrviPen::GetSize E_INVALID_STATE : pen is not loaded"));
    manager.DestroyPen(pen);
}

// A pen line whose binary type is not exactly "native" gives a pen that is not loaded, with the
// load's error, instead of a pen object whose pen was never started.
TEST(PenManager, PenOfALineThatIsNotNativeIsNotLoaded) {
    pluginfw_test::ScratchPlugins plugins;
    // The fifth field is the binary type, and its capital N is all that keeps the line from being
    // accepted.
    plugins.WriteListFile("Pen;1;OrviPenInterface;1;Native;0;;;;;;InkPen;pkg;InkPen\n");
    // The module is present and good, so the refusal can only come from the descriptor line.
    plugins.Put("Good", "OrviInkPen");
    OrviPenManager manager;
    ASSERT_TRUE(manager.Construct(kWindow));
    PenText ink("InkPen");
    kavel_test::LogCapture capture(9);
    OrviPen* pen = manager.CreatePen(&ink.s);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->GetPenObject(), nullptr);
    EXPECT_TRUE(kavel_test::LogCapture::Has("binary type is not \"native\""));
    EXPECT_EQ(CountOf("init"), 0);
    EXPECT_EQ(pen->GetSize(), 0.0f);
    manager.DestroyPen(pen);
}

TEST(PenManager, PensByShortClassName) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviInkPen");
    OrviPenManager manager;
    ASSERT_TRUE(manager.Construct(kWindow));
    OrviPenManager::PenNames names;
    Error::SetError(0);
    // A name no descriptor carries gives null and E_DATA_NOT_FOUND, unlike a known class without a
    // module, which gives a pen that is not loaded.
    EXPECT_EQ(manager.CreatePen(&names.InkPen), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);

    PenText ink("InkPen");
    OrviPen* first = manager.CreatePen(&ink.s);
    OrviPen* second = manager.CreatePen(&ink.s, nullptr);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->GetPenObject() && second->GetPenObject());
    // Two pens of one class share neither the wrapper nor the native pen behind it.
    EXPECT_NE(first->GetPenObject(), second->GetPenObject());
    EXPECT_NE(first->GetPenObject()->getNativeHandle(), second->GetPenObject()->getNativeHandle());

    first->SetSize(6);
    // A different size on the second pen shows that settings are kept per pen: the first must
    // still answer 6.
    second->SetSize(2);
    EXPECT_EQ(first->GetSize(), 6.0f);
    first->SetColor(0x11223344);
    EXPECT_EQ(first->GetColor(), 0x11223344);
    first->EnableCurve(true);
    EXPECT_TRUE(first->IsCurvable());
    EXPECT_EQ(first->GetMinSettingValue(), 1.5f);
    EXPECT_EQ(first->GetMaxSettingValue(), 42.0f);
    EXPECT_TRUE(first->GetPenAttribute(OrviPen::PEN_ATTRIBUTE_COLOR));
    EXPECT_EQ(first->GetAdvancedSetting(), nullptr);

    // Read before the pen is destroyed, since afterwards there is no pen object to ask and the
    // events are looked up by handle.
    const intptr_t handle = first->GetPenObject()->getNativeHandle();
    manager.DestroyPen(first);
    EXPECT_EQ(CountOf("destroy", handle), 1);
    EXPECT_EQ(second->GetSize(), 2.0f);
    manager.DestroyPen(second);
    // Two pens used one library, so ending both gives a single release, and it comes while the
    // manager still lives.
    EXPECT_EQ(CountOf("released"), 1);
}

TEST(PenManager, InfoStringsOutliveListings) {
    pluginfw_test::ScratchPlugins plugins;
    Orvi::List infos;
    ASSERT_TRUE(infos.Construct());
    {
        OrviPenManager manager;
        ASSERT_TRUE(manager.Construct(kWindow));
        manager.GetPenInfoList(&infos);
        manager.GetPenInfoList(&infos);  // frees the descriptors the first listing read
    }
    // Two listings of eight pens: GetPenInfoList appends without looking for records already in
    // the list, so 8 + 8 = 16.
    ASSERT_EQ(infos.GetCount(), 16);
    auto* ink = static_cast<OrviPenInfo*>(infos.Get(2));
    EXPECT_EQ(TextOf(ink->name), "InkPen");
    EXPECT_EQ(TextOf(ink->className), "InkPen");
    EXPECT_EQ(TextOf(ink->iconImageUri), "inkpen_unselect");
    EXPECT_EQ(ink->version, 1);
    // The copy must have strings of its own. A different name pointer shows it, and className is
    // read once more after the originals are deleted.
    OrviPenInfo copy(*ink);
    EXPECT_NE(copy.name, ink->name);
    // The caller owns the listed records and deletes each through its real type.
    for (int i = 0; i < infos.GetCount(); ++i) delete static_cast<OrviPenInfo*>(infos.Get(i));
    EXPECT_EQ(TextOf(copy.className), "InkPen");
}

TEST(PenManager, PensOutlivingTheirManagerCallNothing) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviPencil");
    OrviPen* pen = nullptr;
    {
        OrviPenManager manager;
        ASSERT_TRUE(manager.Construct(kWindow));
        PenText pencil("Pencil");
        pen = manager.CreatePen(&pencil.s);
        ASSERT_TRUE(pen && pen->GetPenObject());
    }
    EXPECT_EQ(CountOf("released"), 1);  // the library is gone
    Error::SetError(0);
    EXPECT_EQ(pen->GetSize(), 0.0f);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    // With the library released, a call passed on would jump into code that is no longer mapped,
    // so the setter and Draw must stop in OrviPen.
    pen->SetColor(1);
    pen->Draw(nullptr, nullptr);
    EXPECT_EQ(pen->GetBitmap(), nullptr);
    // Its manager is gone, so the pen is deleted directly instead of through DestroyPen.
    delete pen;
}

TEST(PenManager, ConstructionAndMisuse) {
    pluginfw_test::ScratchPlugins plugins;
    OrviPenManager manager;
    PenText ink("InkPen");
    Error::SetError(0);
    EXPECT_EQ(manager.CreatePen(&ink.s), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(manager.Construct(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // The refused null window left the manager unconstructed, so this call succeeds, and the next
    // one is refused for coming second.
    ASSERT_TRUE(manager.Construct(kWindow));
    EXPECT_FALSE(manager.Construct(kWindow));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    manager.Close();
    OrviPen* pen = manager.CreatePen(&ink.s);  // no window, no library: still a pen
    ASSERT_NE(pen, nullptr);
    manager.DestroyPen(nullptr);
    manager.DestroyPen(pen);
}

class Changes : public Orvi::OrviPenInterface::ChangedEventListener {
public:
    // Keeps the text itself, not the pointer, so the record does not depend on the caller's
    // String.
    void onChanged(String* s) override { seen.push_back(TextOf(s)); }
    std::vector<std::string> seen;
};

TEST(PenManager, AdvancedSettingAndListener) {
    OrviPen pen;
    Error::SetError(0);
    EXPECT_EQ(pen.GetAdvancedSetting(), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    ASSERT_TRUE(pen.Construct(kWindow, nullptr));
    // A true result means that the pen object was made; whether it loaded shows in the error code.
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);  // made, but not loaded
    Error::SetError(0);
    EXPECT_FALSE(pen.Construct(kWindow, nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    kavel_test::LogCapture capture(9);
    pen.ShowAdvancedSetting(nullptr, nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(kavel_test::LogCapture::Has("parameter 'listener' is null"));
    PenText text("soft");
    pen.onChanged(&text.s);  // nobody stored: nothing happens

    Changes changes;
    pen.ShowAdvancedSetting(&changes, nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);  // stored, though not loaded
    // Storing the listener does not depend on the module, so a change is delivered even after the
    // E_INVALID_STATE above.
    pen.onChanged(&text.s);
    EXPECT_EQ(changes.seen, std::vector<std::string>{"soft"});
    pen.SetAdvancedSetting(nullptr);
    pen.HideAdvancedSetting();
}

}  // namespace

// Running out of memory at any allocation of a pen's life is reported, never thrown, and what
// succeeds works.
TEST(PenManager, EveryAllocationFailureIsReported) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviInkPen");
    // One descriptor line keeps the number of allocations, and so of rounds, small.
    plugins.WriteListFile(std::string(Orvi::Descriptor::kBuiltInLines[2]) + "\n");
    PenText ink("InkPen");
    // Round n makes allocation n fail, and the loop ends at the first round in which none failed.
    // If a run made 40 allocations, rounds 1 to 40 would each lose one and round 41 would run
    // through and stop.
    for (size_t n = 1;; ++n) {
        // Placed before the failure is armed, so that an allocation made for the trace is not the
        // one that fails.
        SCOPED_TRACE(n);
        bool failed = false;
        {
            kavel_test::FailAllocationNumber fail(n);
            {
                OrviPenManager manager;
                if (manager.Construct(kWindow)) {
                    OrviPen* pen = manager.CreatePen(&ink.s);
                    // Under a failure the pen may be null or not loaded. Only a loaded one has to
                    // keep its size.
                    if (pen && pen->GetPenObject()) {
                        pen->SetSize(3);
                        EXPECT_EQ(pen->GetSize(), 3.0f);
                    }
                    Orvi::List infos;
                    if (infos.Construct()) {
                        manager.GetPenInfoList(&infos);
                        for (int i = 0; i < infos.GetCount(); ++i)
                            delete static_cast<OrviPenInfo*>(infos.Get(i));
                    }
                    // The pen may be null here, which DestroyPen accepts.
                    manager.DestroyPen(pen);
                }
            }
            // Read after the manager's block has closed, so allocations made while it is torn down
            // count too, and before fail itself goes.
            failed = fail.Failed();
        }
        if (!failed) break;
        // Ends the test if every round keeps reporting a failure, where the loop would otherwise
        // have no end.
        ASSERT_LT(n, 5000u);
    }
}
