#include "Descriptor/Descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/String.h"

namespace {

using Orvi::OrviPluginInfo;
using Orvi::OrviPluginManager;
using Orvi::String;
using Orvi::Descriptor::TextOf;

// The descriptors of a constructed manager for that type.
std::vector<OrviPluginInfo> List(OrviPluginManager& manager, const char* type) {
    std::vector<OrviPluginInfo> out;
    String t;
    EXPECT_TRUE(t.Construct(type));
    manager.GetPluginList(&out, &t);
    return out;
}

std::vector<std::string> ClassNames(const std::vector<OrviPluginInfo>& infos) {
    std::vector<std::string> names;
    for (const auto& info : infos) names.push_back(TextOf(info.className));
    return names;
}

TEST(Descriptor, WithoutListFileTheBuiltInLinesServe) {
    pluginfw_test::ScratchPlugins plugins;
    std::vector<std::string> lines;
    Orvi::Descriptor::ReadDescriptorLines(lines);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0],
              "Pen;1;OrviPenInterface;1;native;0;fountainpen_unselect;fountainpen_select;"
              "pen_preset_pen;extraInfo;uuidInfo;FountainPen;"
              "com.velmora.mobile.sdk.pen.pen.preload;FountainPen");

    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    const auto all = List(manager, "all");
    // Line 12 repeats line 11's class name and is dropped.
    EXPECT_EQ(ClassNames(all),
              (std::vector<std::string>{"FountainPen", "ObliquePen", "InkPen", "Pencil", "Brush",
                                        "Marker", "ChineseBrush", "MagicPen", "Video", "VideoFrame",
                                        "TextRecognitionPlugin", "EquationRecognitionPlugin",
                                        "ShapeRecognitionPlugin", "Signature"}));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].binaryType, i < 8 ? 1 : 0);
        EXPECT_FALSE(all[i].reservedFlag);
        EXPECT_EQ(all[i].version, 1);
        EXPECT_EQ(all[i].interfaceVersion, 1);
    }
    EXPECT_EQ(TextOf(all[8].iconImageUri), "0");   // Video
    EXPECT_EQ(TextOf(all[11].iconImageUri), "1");  // EquationRecognitionPlugin
    EXPECT_EQ(TextOf(all[2].packageName), "com.velmora.mobile.sdk.pen.pen.preload");
    EXPECT_EQ(TextOf(all[2].selectedIconImageUri), "inkpen_select");
    EXPECT_EQ(TextOf(all[2].sourceUrl), "pen_preset_pen");

    EXPECT_EQ(List(manager, "Pen").size(), 8u);
    const auto text = List(manager, "TextRecognition");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(TextOf(text[0].uuid), "VIText");
    EXPECT_TRUE(List(manager, "pen").empty());
}

// What a list file yields: the class names of a list of every type.
TEST(Descriptor, ListFileCases) {
    const std::string ink =
        "Pen;1;OrviPenInterface;1;native;0;i;s;p;e;u;InkPen;com.velmora.mobile.sdk.pen.pen.preload;"
        "InkPen";
    const std::string pencil = "Pen;2;OrviPenInterface;1;native;0;i;s;p;e;u;Pencil;pkg;Pencil";
    const std::string longLine =
        "Pen;1;I;1;native;0;" + std::string(1100, 'x') + ";s;p;e;u;n;pkg;Long";
    const std::string filler = ";" + std::string(1023 - ink.size() - 1, 'y');
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> classes;
    } cases[] = {
        {"one line and a final line feed", ink + "\n", {"InkPen"}},
        {"empty file", "", {}},
        {"only line feeds", "\n\n", {}},
        {"carriage returns before line feeds",
         ink + "\r\n" + pencil + "\r\n",
         {"InkPen", "Pencil"}},
        {"13 fields", "Pen;1;I;1;native;0;i;s;p;e;u;n;pkg", {}},
        {"fields past the 14th ignored", pencil + ";more;fields", {"Pencil"}},
        {"a line over 1023 bytes is skipped whole",
         ink + "\n" + longLine + "\n" + pencil,
         {"InkPen", "Pencil"}},
        {"a line of 1023 bytes is kept", ink + filler, {"InkPen"}},
        {"a line of 1024 bytes is skipped", ink + filler + "z\n" + pencil, {"Pencil"}},
        {"bytes that are not UTF-8", "Pen;1;I;1;native;0;\xff\xfe;\xc3;;;;;pkg;Odd", {"Odd"}},
        {"the same class twice: the first",
         pencil + "\n" + ink + "\n" + pencil,
         {"Pencil", "InkPen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pluginfw_test::ScratchPlugins plugins;
        plugins.WriteListFile(c.text);
        OrviPluginManager manager;
        ASSERT_TRUE(manager.Construct());
        EXPECT_EQ(ClassNames(List(manager, "all")), c.classes);
    }
}

// A list file that is not a regular file is not read (the built-in lines serve) and never holds
// the manager: a FIFO with no writer would block a plain open for good.
TEST(Descriptor, ListFileThatIsNotARegularFile) {
    for (const char* kind : {"FIFO", "folder"}) {
        SCOPED_TRACE(kind);
        pluginfw_test::ScratchPlugins plugins;
        const std::string list = plugins.ListFile();
        ASSERT_EQ(kind[0] == 'F' ? ::mkfifo(list.c_str(), 0600) : ::mkdir(list.c_str(), 0700), 0);
        kavel_test::LogCapture capture(9);
        auto made = std::async(std::launch::async, [] {
            OrviPluginManager manager;
            EXPECT_TRUE(manager.Construct());
            return List(manager, "all").size();
        });
        if (made.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the manager waits on the list file";
            // A writer that comes and goes lets a blocked reader see the end of the file.
            const int writer = ::open(list.c_str(), O_WRONLY);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_EQ(made.get(), 14u);
        EXPECT_TRUE(kavel_test::LogCapture::Has("not a regular file, not read"));
    }
}

// A list file is read up to 1 MiB and 4,096 lines; what lies past is ignored, never a line cut
// short.
TEST(Descriptor, ListFileBounds) {
    pluginfw_test::ScratchPlugins plugins;
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "Pen;1;I;1;native;0;;;;;;;pkg;C" + std::to_string(i) + "\n";
    plugins.WriteListFile(many);
    {
        OrviPluginManager manager;
        ASSERT_TRUE(manager.Construct());
        const auto all = List(manager, "all");
        ASSERT_EQ(all.size(), 4096u);
        EXPECT_EQ(TextOf(all.back().className), "C4095");
    }
    const std::string first = "Pen;1;I;1;native;0;;;;;;;pkg;First\n";
    const std::string cut = "Pen;1;I;1;native;0;;;;;;;pkg;Cut";
    // The last line straddles the 1 MiB mark: its first part would read as class "Cu".
    const size_t filler = (1 << 20) - first.size() - 1 - (cut.size() - 1);
    plugins.WriteListFile(first + std::string(filler, 'x') + "\n" + cut + "\n");
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    EXPECT_EQ(ClassNames(List(manager, "all")), std::vector<std::string>{"First"});
}

TEST(Descriptor, LongLineIsLogged) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.WriteListFile(std::string(5000, ';') + "\n");
    kavel_test::LogCapture capture(9);
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    EXPECT_TRUE(kavel_test::LogCapture::Has("line 1 has 5000 bytes (at most 1023), skipped"));
    EXPECT_TRUE(List(manager, "all").empty());
}

TEST(Descriptor, FieldsAreTakenAsTheyStand) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.WriteListFile(
        " Pen;7x;I;-3;Native;2;;;;;;;pkg;Spaced\n"
        "Pen;abc;I;99999999999;NATIVE;0;;;;;;;pkg;Upper\n"
        "Pen;+4;I; 5;native;x;;;;;;;pkg;Native\n");
    OrviPluginManager manager;
    ASSERT_TRUE(manager.Construct());
    EXPECT_EQ(ClassNames(List(manager, "Pen")), (std::vector<std::string>{"Upper", "Native"}));
    const auto all = List(manager, "all");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(TextOf(all[0].type), " Pen");
    EXPECT_EQ(all[0].version, 7);
    EXPECT_EQ(all[0].interfaceVersion, -3);
    EXPECT_EQ(all[0].binaryType, 0);
    EXPECT_TRUE(all[0].reservedFlag);
    EXPECT_TRUE(all[0].iconImageUri && all[0].iconImageUri->IsEmpty());
    EXPECT_EQ(all[1].version, 0);
    EXPECT_EQ(all[1].interfaceVersion, INT_MAX);
    EXPECT_EQ(all[1].binaryType, 0);
    EXPECT_EQ(all[2].version, 4);
    EXPECT_EQ(all[2].interfaceVersion, 5);
    EXPECT_EQ(all[2].binaryType, 1);
    EXPECT_FALSE(all[2].reservedFlag);
}

TEST(Descriptor, SplitLines) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"a\n", {"a", ""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r", {"a\rb\r"}},
        {"\n\n", {"", "", ""}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3), ""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        Orvi::Descriptor::SplitLines(c.text, lines);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(Descriptor, RecordsCopyTheirStrings) {
    OrviPluginInfo a;
    ASSERT_TRUE(Orvi::Descriptor::Parse("Pen;3;I;4;native;1;a;b;c;d;e;f;g;h", a));
    OrviPluginInfo b(a);
    OrviPluginInfo c;
    c = a;
    c = c;  // itself: unchanged
    a.className->Set("changed");
    for (const OrviPluginInfo* r : {&b, &c}) {
        EXPECT_NE(r->className, a.className);
        EXPECT_EQ(TextOf(r->className), "h");
        EXPECT_EQ(TextOf(r->nameUri), "f");
        EXPECT_EQ(r->version, 3);
        EXPECT_EQ(r->interfaceVersion, 4);
        EXPECT_EQ(r->binaryType, 1);
        EXPECT_TRUE(r->reservedFlag);
    }
}

TEST(Descriptor, PluginInfoHandle) {
    Orvi::PluginInfo info;
    Orvi::Error::SetError(0);
    EXPECT_EQ(info.GetClassName(), nullptr);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    ASSERT_TRUE(info.Construct());
    EXPECT_FALSE(info.Construct());
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
    EXPECT_TRUE(info.GetClassName()->IsEmpty());
    EXPECT_EQ(info.GetVersion(), 0);

    String name;
    ASSERT_TRUE(name.Construct("InkPen"));
    EXPECT_TRUE(info.SetClassName(&name));
    name.Set("other");
    EXPECT_EQ(TextOf(info.GetClassName()), "InkPen");
    EXPECT_FALSE(info.SetClassName(nullptr));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
    EXPECT_TRUE(info.SetBinaryType(Orvi::PluginInfo::BINARY_TYPE_NATIVE));
    EXPECT_EQ(info.GetBinaryType(), Orvi::PluginInfo::BINARY_TYPE_NATIVE);
}

}  // namespace
