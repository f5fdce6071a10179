#include "PenWrapper/PenWrapper.h"

#include <gtest/gtest.h>

#include <memory>

#include "PluginTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/PenEvent.h"
#include "orvi/PluginInterfaceVersion.h"
#include "orvi/String.h"

namespace {

using Orvi::Error;
using Orvi::PenWrapper;
using pluginfw_test::CountOf;
using pluginfw_test::IndexOf;

std::unique_ptr<PenWrapper> Make(const char* className) {
    return std::unique_ptr<PenWrapper>(Orvi::CreateWrapper(className));
}

TEST(PenWrapper, UndeliveredPensStayUnbound) {
    pluginfw_test::ScratchPlugins plugins;
    for (const char* name : {"FountainPen", "Marker", "ObliquePen"}) {
        SCOPED_TRACE(name);
        Error::SetError(0);
        auto wrapper = Make(name);
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_FOUND);
        EXPECT_EQ(wrapper->getNativeHandle(), 0);
        // Nothing is called; every answer is empty.
        wrapper->setSize(3);
        wrapper->onLoad(nullptr);
        EXPECT_EQ(wrapper->getSize(), 0.0f);
        EXPECT_EQ(wrapper->getColor(), 0);
        EXPECT_FALSE(wrapper->getPenAttribute(2));
        EXPECT_EQ(wrapper->getAdvancedSetting(), nullptr);
        Orvi::String setting;
        ASSERT_TRUE(setting.Construct());
        const Orvi::RectF r =
            wrapper->getStrokeRect(nullptr, nullptr, nullptr, 0, 1, false, setting);
        EXPECT_EQ(r.right, 0.0f);
    }
    EXPECT_TRUE(pluginfw_test::Events().empty());
    EXPECT_EQ(Orvi::CreateWrapper("Video"), nullptr);
    EXPECT_EQ(Orvi::CreateWrapper("inkpen"), nullptr);
}

TEST(PenWrapper, TwoWrappersShareOneLibrary) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviInkPen");
    auto first = Make("InkPen");
    auto second = Make("InkPen");
    ASSERT_NE(first->getNativeHandle(), 0);
    ASSERT_NE(second->getNativeHandle(), 0);
    EXPECT_NE(first->getNativeHandle(), second->getNativeHandle());
    EXPECT_EQ(CountOf("init"), 2);

    first->setSize(5);
    second->setSize(9);
    const intptr_t firstHandle = first->getNativeHandle();
    first.reset();  // ends its own pen only; the library stays for the other
    EXPECT_EQ(CountOf("finalize", firstHandle), 1);
    EXPECT_EQ(CountOf("released"), 0);
    EXPECT_EQ(second->getSize(), 9.0f);
    second.reset();
    EXPECT_EQ(CountOf("released"), 1);
}

TEST(PenWrapper, ForwardsToTheEntryPoints) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviBrush");
    auto pen = Make("Brush");
    const intptr_t h = pen->getNativeHandle();
    ASSERT_NE(h, 0);

    // getBitmap answers what was given, without asking the plug-in.
    auto* bitmap = reinterpret_cast<Orvi::Bitmap*>(0x1234);
    pen->setBitmap(bitmap);
    EXPECT_EQ(pen->getBitmap(), bitmap);
    EXPECT_EQ(CountOf("setBitmap", h), 1);

    pen->redrawPen(nullptr, nullptr);
    const auto events = pluginfw_test::Events();
    const int redraw = IndexOf("redraw", h);
    ASSERT_GE(redraw, 0);
    EXPECT_EQ(events[redraw].value, 1);  // the fourth argument is always 1

    int context = 0;
    pen->onLoad(&context);
    const int onLoad = IndexOf("native_onLoad", h);
    ASSERT_GE(onLoad, 0);  // called with the handle only
    pen->onUnload();
    EXPECT_EQ(CountOf("native_onUnload", h), 1);

    pen->setSize(4.5f);
    EXPECT_EQ(pen->getSize(), 4.5f);
    EXPECT_EQ(pen->getMinSettingValue(), 1.5f);
    EXPECT_EQ(pen->getMaxSettingValue(), 42.0f);
    pen->setColor(0x7f102030);
    EXPECT_EQ(pen->getColor(), 0x7f102030);
    pen->setCurveEnabled(true);
    EXPECT_TRUE(pen->isCurveEnabled());
    EXPECT_TRUE(pen->getPenAttribute(Orvi::OrviPenInterface::PEN_ATTRIBUTE_COLOR));
    EXPECT_FALSE(pen->getPenAttribute(Orvi::OrviPenInterface::PEN_ATTRIBUTE_CURVE));
    Orvi::String setting;
    ASSERT_TRUE(setting.Construct("soft"));
    pen->setAdvancedSetting(setting);
    EXPECT_EQ(pen->getAdvancedSetting(), &setting);
    Orvi::PointF points[3] = {{7, 1}, {8, 2}, {9, 3}};
    const Orvi::RectF r = pen->getStrokeRect(points, nullptr, nullptr, 3, 6, true, setting);
    EXPECT_EQ(r.left, 7.0f);
    EXPECT_EQ(r.right, 3.0f);
    EXPECT_EQ(r.bottom, 6.0f);
    pen->showAdvancedSetting(nullptr, nullptr, nullptr);
    pen->hideAdvancedSetting();

    EXPECT_EQ(Orvi::DoubleClassLoaderProxyBuilder::build(static_cast<void*>(pen.get())), pen.get());
    int other = 0;
    EXPECT_EQ(Orvi::DoubleClassLoaderProxyBuilder::build(static_cast<void*>(&other)), nullptr);
}

// Libraries the wrapper refuses: each leaves it unbound with a code and a line naming the file.
TEST(PenWrapper, RefusedLibraries) {
    const struct {
        const char* name;
        const char* variant;  // null: the file holds the bytes below
        const char* bytes;
        uint32_t code;
        const char* log;
    } cases[] = {
        {"missing file", nullptr, nullptr, Error::E_LIBRARY_NOT_FOUND, "not loaded"},
        {"not an ELF file", nullptr, "plain text, not a library\n", Error::E_LIBRARY_NOT_FOUND,
         "not loaded"},
        {"an entry point missing", "MissingEntry", nullptr, Error::E_LIBRARY_NOT_FOUND,
         "entry point native_getPenAttribute missing"},
        {"an entry point found only in a dependency", "OnLoadElsewhere", nullptr,
         Error::E_LIBRARY_NOT_FOUND, "entry point native_onLoad is not a function of the library"},
        {"an older interface version", "OldVersion", nullptr, Error::E_LIBRARY_NOT_FOUND,
         "found 0 (PenEvent"},
        {"no interface version", "NoVersion", nullptr, Error::E_LIBRARY_NOT_FOUND, "found none"},
        {"native_init makes no pen", "NullInit", nullptr, Error::E_INVALID_STATE,
         "native_init made no pen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pluginfw_test::ScratchPlugins plugins;
        if (c.variant) plugins.Put(c.variant, "OrviPencil");
        if (c.bytes) plugins.PutBytes(c.bytes, "OrviPencil");
        kavel_test::LogCapture capture(9);
        Error::SetError(0);
        auto wrapper = Make("Pencil");
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(Error::GetError(), c.code);
        EXPECT_EQ(wrapper->getNativeHandle(), 0);
        EXPECT_TRUE(kavel_test::LogCapture::Has(c.log));
        EXPECT_TRUE(kavel_test::LogCapture::Has(plugins.File("OrviPencil")));
        // Nothing but native_init was ever called, and the library is released again.
        for (const auto& e : pluginfw_test::Events())
            EXPECT_TRUE(e.event == "init" || e.event == "released") << e.event;
        wrapper->setSize(2);
        EXPECT_EQ(wrapper->getSize(), 0.0f);
    }
}

TEST(PenWrapper, RefusedVersionNamesExpectedAndFound) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("OldVersion", "OrviMagicPen");
    kavel_test::LogCapture capture(9);
    auto wrapper = Make("MagicPen");
    const std::string expected = "interface version expected " +
                                 std::to_string(kOrviPluginInterfaceVersion) + " (PenEvent " +
                                 std::to_string(sizeof(Orvi::PenEvent)) + ", RectF 16), found " +
                                 std::to_string(kOrviPluginInterfaceVersion - 1);
    EXPECT_TRUE(kavel_test::LogCapture::Has(expected));
    EXPECT_EQ(pluginfw_test::CountOf("released"), 1);
}

}  // namespace
