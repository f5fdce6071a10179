/*
 * Checks how a pen wrapper binds to its module file, forwards calls to it and lets it go, and
 * which files it refuses. A test puts a file under a pen's module name in a scratch folder, makes
 * the wrapper through CreateWrapper, and reads the outcome from the native handle (0 means
 * unbound), the Error code, the captured log and the events the module records. A refused file
 * still gives a wrapper, one that answers with empty values. Damaged files are made by editing a
 * copy of the good module's bytes at offsets taken from its own ELF headers, and go both to
 * PenModuleFile::Check directly and through a wrapper.
 */
#include "PenWrapper/PenWrapper.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "PenWrapper/PenModuleFile.h"
#include "PluginTestSupport.h"
#include "kavel_test/LogCapture.h"
#include "kavel_test/TempDir.h"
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
    // Takes ownership of the raw pointer, so a test can end a pen at a chosen moment with reset().
    // For a class name CreateWrapper does not know, the result is an empty pointer.
    return std::unique_ptr<PenWrapper>(Orvi::CreateWrapper(className));
}

TEST(PenWrapper, UndeliveredPensStayUnbound) {
    pluginfw_test::ScratchPlugins plugins;
    // These names are known to CreateWrapper, but no module is put in the folder for them.
    for (const char* name : {"FountainPen", "Marker", "ObliquePen"}) {
        SCOPED_TRACE(name);
        Error::SetError(0);
        auto wrapper = Make(name);
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_FOUND);
        EXPECT_EQ(wrapper->getNativeHandle(), 0);
        // Nothing is called; every answer is empty.
        wrapper->setSize(3);
        // Harmless on an unbound wrapper, even with a null context.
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
    // Nothing was recorded over all three names, so no module code ran.
    EXPECT_TRUE(pluginfw_test::Events().empty());
    // An unknown class gives null rather than an unbound wrapper. The match is case-sensitive:
    // "inkpen" is not "InkPen".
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
    // The library is shared but native_init runs once per wrapper, which is why the two handles
    // differ.
    EXPECT_EQ(CountOf("init"), 2);

    first->setSize(5);
    second->setSize(9);
    // Kept because the wrapper is about to go and its events are found by handle.
    const intptr_t firstHandle = first->getNativeHandle();
    first.reset();  // ends its own pen only; the library stays for the other
    EXPECT_EQ(CountOf("finalize", firstHandle), 1);
    EXPECT_EQ(CountOf("released"), 0);
    // The size set on the second pen survives the end of the first, so neither the library nor its
    // state was torn down with it.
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
    // The made-up address has only to come back unchanged, while the module records a single
    // setBitmap.
    pen->setBitmap(bitmap);
    EXPECT_EQ(pen->getBitmap(), bitmap);
    EXPECT_EQ(CountOf("setBitmap", h), 1);

    pen->redrawPen(nullptr, nullptr);
    // The events are copied before the index is looked up. The index fits the copy because nothing
    // enters the module between the two lines.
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
    // The test module claims the colour attribute and denies the curve one, so a wrapper that gave
    // one fixed answer would fail one of the two checks.
    EXPECT_TRUE(pen->getPenAttribute(Orvi::OrviPenInterface::PEN_ATTRIBUTE_COLOR));
    EXPECT_FALSE(pen->getPenAttribute(Orvi::OrviPenInterface::PEN_ATTRIBUTE_CURVE));
    Orvi::String setting;
    ASSERT_TRUE(setting.Construct("soft"));
    pen->setAdvancedSetting(setting);
    // The answer is the address of the very String passed in, not of a copy, so that String has to
    // stay alive for as long as the setting may be asked for.
    EXPECT_EQ(pen->getAdvancedSetting(), &setting);
    Orvi::PointF points[3] = {{7, 1}, {8, 2}, {9, 3}};
    // The test module echoes its arguments in the rectangle: left is the first point's 7, right
    // the fourth argument, 3, and bottom the fifth, 6. Arguments passed in the wrong order would
    // change these numbers.
    const Orvi::RectF r = pen->getStrokeRect(points, nullptr, nullptr, 3, 6, true, setting);
    EXPECT_EQ(r.left, 7.0f);
    EXPECT_EQ(r.right, 3.0f);
    EXPECT_EQ(r.bottom, 6.0f);
    pen->showAdvancedSetting(nullptr, nullptr, nullptr);
    pen->hideAdvancedSetting();

    // A void pointer that is a wrapper comes back as that wrapper, and the address of anything
    // else gives null.
    EXPECT_EQ(Orvi::DoubleClassLoaderProxyBuilder::build(static_cast<void*>(pen.get())), pen.get());
    int other = 0;
    EXPECT_EQ(Orvi::DoubleClassLoaderProxyBuilder::build(static_cast<void*>(&other)), nullptr);
}

// Libraries the wrapper refuses: each leaves it unbound with a code and a line naming the file.
TEST(PenWrapper, RefusedLibraries) {
    // A case with neither variant nor bytes puts no file in the folder. NullInit is the one row
    // with E_INVALID_STATE: its library was accepted and failed only when asked for a pen, while
    // the other rows are refused as libraries.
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
        // Made anew for each case, so that no file of the case before is found under the same
        // name.
        pluginfw_test::ScratchPlugins plugins;
        if (c.variant) plugins.Put(c.variant, "OrviPencil");
        if (c.bytes) plugins.PutBytes(c.bytes, "OrviPencil");
        // The capture must exist before Make, because the wrapper binds, and logs its refusal,
        // while it is being created.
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
        // A refused wrapper can still be called: the size is dropped and reads back as 0, not 2.
        wrapper->setSize(2);
        EXPECT_EQ(wrapper->getSize(), 0.0f);
    }
}

TEST(PenWrapper, RefusedVersionNamesExpectedAndFound) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("OldVersion", "OrviMagicPen");
    kavel_test::LogCapture capture(9);
    auto wrapper = Make("MagicPen");
    // Built from the constants this test was compiled with, so a new version or PenEvent size
    // changes the expected text too. The old module reports one less than the current version: the
    // table above expects "found 0", which makes the current version 1. The sizes of PenEvent and
    // RectF appear beside the version in the same text.
    const std::string expected = "interface version expected " +
                                 std::to_string(kOrviPluginInterfaceVersion) + " (PenEvent " +
                                 std::to_string(sizeof(Orvi::PenEvent)) + ", RectF 16), found " +
                                 std::to_string(kOrviPluginInterfaceVersion - 1);
    EXPECT_TRUE(kavel_test::LogCapture::Has(expected));
    // The version can be read only from a loaded library, so the refusal has to release it again.
    EXPECT_EQ(pluginfw_test::CountOf("released"), 1);
}

// The bytes of the good test pen, and its headers read field by field.
struct GoodModule {
    using Ehdr = ElfW(Ehdr);
    using Phdr = ElfW(Phdr);
    using Dyn = ElfW(Dyn);

    GoodModule() {
        // Opened as binary, and read whole, because the offsets used below are positions in the
        // file.
        std::ifstream in(std::string(PLUGINFW_TEST_MODULES) + "/libTestPenGood.so",
                         std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        EXPECT_GT(bytes.size(), sizeof(Ehdr));
    }
    template <class T>
    static T Get(const std::string& b, size_t at) {
        // Copied with memcpy because an offset into a string need not be aligned for T. Neither
        // Get nor Set checks its range: at + sizeof(T) must lie within b.
        T v{};
        std::memcpy(&v, b.data() + at, sizeof v);
        return v;
    }
    template <class T>
    static void Set(std::string& b, size_t at, const T& v) {
        std::memcpy(b.data() + at, &v, sizeof v);
    }
    Ehdr Header() const { return Get<Ehdr>(bytes, 0); }
    // With e_phoff 64 and program headers of 56 bytes, the header at index 2 starts at 64 + 2 * 56
    // = 176.
    size_t HeaderAt(int i) const { return Header().e_phoff + sizeof(Phdr) * i; }
    Phdr Segment(int i) const { return Get<Phdr>(bytes, HeaderAt(i)); }
    // The first program header of the type.
    int Find(uint32_t type) const {
        for (int i = 0; i < Header().e_phnum; ++i)
            if (Segment(i).p_type == type) return i;
        // Marks the test as failed but returns a usable index, so the caller carries on instead of
        // reading outside the headers.
        ADD_FAILURE() << "no segment of type " << type;
        return 0;
    }
    // The end of the last loaded segment's file bytes.
    size_t LoadedEnd() const {
        // Takes the largest end instead of trusting the order of the headers. File sizes count,
        // not memory sizes: segments at 0 with 0x600 bytes and at 0x1000 with 0x200 give 0x1200.
        size_t end = 0;
        for (int i = 0; i < Header().e_phnum; ++i)
            if (Segment(i).p_type == PT_LOAD)
                end = std::max<size_t>(end, Segment(i).p_offset + Segment(i).p_filesz);
        return end;
    }
    // The file offset of an address of a loaded segment.
    size_t FileOffset(uint64_t address) const {
        // Turns an address into a file position through the segment that holds it: with p_vaddr
        // 0x2000 and p_offset 0x1000, address 0x2010 lies at 0x1010. The range ends at p_filesz
        // because memory beyond it is zero-filled and has no bytes in the file.
        for (int i = 0; i < Header().e_phnum; ++i) {
            const Phdr p = Segment(i);
            if (p.p_type == PT_LOAD && address >= p.p_vaddr && address < p.p_vaddr + p.p_filesz)
                return p.p_offset + (address - p.p_vaddr);
        }
        ADD_FAILURE() << "no loaded segment holds " << address;
        return 0;
    }
    // The file offset of the first dynamic entry with the tag.
    size_t DynamicEntry(int64_t tag) const {
        // The result is the position of the whole entry. Callers add offsetof(Dyn, d_un) to reach
        // its value.
        const Phdr d = Segment(Find(PT_DYNAMIC));
        // Goes by the size of the segment and does not stop at DT_NULL; the condition admits only
        // entries that fit whole.
        for (size_t at = d.p_offset; at + sizeof(Dyn) <= d.p_offset + d.p_filesz; at += sizeof(Dyn))
            if (Get<Dyn>(bytes, at).d_tag == tag) return at;
        ADD_FAILURE() << "no dynamic entry " << tag;
        return d.p_offset;
    }
    std::string bytes;
};

// Damaged module files are refused before the loader maps them (a mapping past the end of the
// file faults as soon as it is touched), each with a line naming the file and what is wrong.
TEST(PenWrapper, DamagedModulesAreRefusedBeforeTheyAreMapped) {
    const GoodModule good;
    using Ehdr = GoodModule::Ehdr;
    using Phdr = GoodModule::Phdr;
    using Dyn = GoodModule::Dyn;
    const Ehdr eh = good.Header();
    const int firstLoad = good.Find(PT_LOAD);
    const int dynamic = good.Find(PT_DYNAMIC);
    std::string why;
    // The untouched bytes must pass first. Otherwise the cases below could be refused for a reason
    // that has nothing to do with their edit.
    ASSERT_TRUE(Orvi::PenModuleFile::Check(
        std::span(reinterpret_cast<const uint8_t*>(good.bytes.data()), good.bytes.size()), why))
        << why;

    using Edit = std::function<void(std::string&)>;
    // Builds an edit that is run later, on a copy of the good bytes, and keeps just the first n of
    // them.
    const auto cut = [](size_t n) { return Edit([n](std::string& b) { b.resize(n); }); };
    // Overwrites exactly sizeof(value) bytes, so the value's type must be as wide as the field.
    // That is why the table spells out uint8_t and uint16_t: a plain int at EI_CLASS would also
    // overwrite the three bytes after it.
    const auto field = [](size_t at, auto value) {
        return Edit([at, value](std::string& b) { GoodModule::Set(b, at, value); });
    };
    // Each offset is worked out from the good module while the table is built. Cutting at
    // HeaderAt(2) + 10 ends the file inside the third program header. An e_phoff of size - 8
    // leaves 8 bytes, too few for one header. Giving DT_NEEDED the value of DT_STRSZ starts the
    // library name exactly at the end of the string table. In a GNU hash table, + 8 steps over two
    // 32-bit words to the number of filter words.
    const struct {
        const char* name;
        Edit edit;
        const char* log;
    } cases[] = {
        {"empty", cut(0), "shorter than an ELF header"},
        {"cut in the ELF header", cut(40), "shorter than an ELF header"},
        {"cut in the program headers", cut(good.HeaderAt(2) + 10), "program headers at"},
        {"cut before the last loaded segment", cut(good.Segment(dynamic).p_offset), "past the end"},
        {"cut one byte short of the loaded segments", cut(good.LoadedEnd() - 1), "past the end"},
        {"32-bit class", field(EI_CLASS, uint8_t{ELFCLASS32}), "ELF class 1"},
        {"other byte order", field(EI_DATA, uint8_t{ELFDATA2MSB}), "ELF byte order 2"},
        {"other machine",
         field(offsetof(Ehdr, e_machine),
               static_cast<uint16_t>(eh.e_machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64)),
         "ELF machine"},
        {"an executable", field(offsetof(Ehdr, e_type), uint16_t{ET_EXEC}), "not a shared object"},
        {"other program header size", field(offsetof(Ehdr, e_phentsize), uint16_t{32}),
         "program header size 32"},
        {"no program headers", field(offsetof(Ehdr, e_phnum), uint16_t{0}), "0 program headers"},
        {"program headers past the end",
         field(offsetof(Ehdr, e_phoff), static_cast<decltype(eh.e_phoff)>(good.bytes.size() - 8)),
         "program headers at"},
        {"more file bytes than memory",
         field(good.HeaderAt(firstLoad) + offsetof(Phdr, p_filesz),
               good.Segment(firstLoad).p_memsz + 1),
         "more file bytes than memory"},
        {"no dynamic segment",
         field(good.HeaderAt(dynamic) + offsetof(Phdr, p_type), uint32_t{PT_NULL}),
         "no dynamic segment"},
        {"dynamic segment outside the loaded ones",
         field(good.HeaderAt(dynamic) + offsetof(Phdr, p_vaddr),
               good.Segment(dynamic).p_vaddr + 0x10000000),
         "outside the loaded segments"},
        {"string table outside the loaded segments",
         field(good.DynamicEntry(DT_STRTAB) + offsetof(Dyn, d_un), uint64_t{0x40000000}),
         "the string table at 0x40000000"},
        {"a library name past the string table",
         field(good.DynamicEntry(DT_NEEDED) + offsetof(Dyn, d_un),
               GoodModule::Get<Dyn>(good.bytes, good.DynamicEntry(DT_STRSZ)).d_un.d_val),
         "runs past the string table"},
        {"a GNU hash table without filter words",
         field(good.FileOffset(
                   GoodModule::Get<Dyn>(good.bytes, good.DynamicEntry(DT_GNU_HASH)).d_un.d_ptr) +
                   8,
               uint32_t{0}),
         "and 0 filter words"},
        {"no end entry",
         [&good](std::string& b) {
             // The positions come from the good module and hold for b as well, since b is an
             // unedited copy at this point.
             const Phdr d = good.Segment(good.Find(PT_DYNAMIC));
             // Retags every DT_NULL, not just the first: a dynamic segment may be padded with
             // several, and a single one left over would still end the list.
             for (size_t at = d.p_offset; at + sizeof(Dyn) <= d.p_offset + d.p_filesz;
                  at += sizeof(Dyn))
                 if (GoodModule::Get<Dyn>(b, at).d_tag == DT_NULL)
                     GoodModule::Set(b, at + offsetof(Dyn, d_tag), int64_t{DT_DEBUG});
         },
         "no end entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the edits do not add up.
        std::string bytes = good.bytes;
        c.edit(bytes);
        // Each file is tried twice: directly, for the exact reason, and then through a wrapper, to
        // show that the same check stands in the way of loading.
        EXPECT_FALSE(Orvi::PenModuleFile::Check(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), why));
        EXPECT_NE(why.find(c.log), std::string::npos) << why;

        pluginfw_test::ScratchPlugins plugins;
        plugins.PutBytes(bytes, "OrviPencil");
        kavel_test::LogCapture capture(9);
        Error::SetError(0);
        auto wrapper = Make("Pencil");
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_FOUND);
        EXPECT_EQ(wrapper->getNativeHandle(), 0);
        EXPECT_TRUE(kavel_test::LogCapture::Has(c.log));
        EXPECT_TRUE(kavel_test::LogCapture::Has(plugins.File("OrviPencil")));
        // Not even native_init ran, which the refusals in RefusedLibraries allow.
        EXPECT_TRUE(pluginfw_test::Events().empty());
    }
}

// Only a regular file is a module: a folder or a FIFO under a module's name is refused without
// being opened for the loader.
TEST(PenWrapper, ModuleThatIsNotARegularFile) {
    for (const char* kind : {"folder", "FIFO"}) {
        SCOPED_TRACE(kind);
        pluginfw_test::ScratchPlugins plugins;
        const std::string file = plugins.File("OrviPencil");
        // The first letter's case tells the kinds apart: 'f' of "folder" makes a directory, while
        // 'F' of "FIFO" takes the other branch. A plain open of a FIFO for reading waits for a
        // writer, so a check made after such an open could hang this test instead of failing it.
        ASSERT_EQ(kind[0] == 'f' ? ::mkdir(file.c_str(), 0700) : ::mkfifo(file.c_str(), 0600), 0);
        kavel_test::LogCapture capture(9);
        Error::SetError(0);
        auto wrapper = Make("Pencil");
        EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_FOUND);
        EXPECT_EQ(wrapper->getNativeHandle(), 0);
        EXPECT_TRUE(kavel_test::LogCapture::Has("is not a regular file"));
    }
}

// A module is loaded only when its file, links followed, lies inside the plug-in folder.
TEST(PenWrapper, ModulesResolveInsideThePluginFolder) {
    const std::string good = std::string(PLUGINFW_TEST_MODULES) + "/libTestPenGood.so";
    kavel_test::TempDir outside;
    // Made once for all cases, outside every scratch folder. The file is a good module, so where
    // it lies is the only ground for refusing it.
    std::filesystem::copy_file(good, outside / "libOrviPencil.so");
    // The target is a function because the folder's path is known only once the case has its own
    // ScratchPlugins. The function may also create the file it points to.
    const struct {
        const char* name;
        // The link's target, given the plug-in folder.
        std::function<std::string(const std::string&)> target;
        bool loads;
    } cases[] = {
        {"a link to a module outside",
         [&](const std::string&) { return outside / "libOrviPencil.so"; }, false},
        {"a relative link up and out",
         [&](const std::string&) {
             // A relative link is followed from the folder that holds it, so ".." leaves the
             // plug-in folder. This needs both temporary folders to have the same parent.
             return "../" + std::filesystem::path(outside.path()).filename().string() +
                    "/libOrviPencil.so";
         },
         false},
        {"a link to a folder beside whose name begins like the folder's",
         [&](const std::string& folder) {
             // Guards against comparing paths as plain text: for a folder /t/p, the file
             // /t/p-beside/libOrviPencil.so begins with "/t/p" and is still not inside it.
             std::filesystem::create_directory(folder + "-beside");
             std::filesystem::copy_file(good, folder + "-beside/libOrviPencil.so");
             return folder + "-beside/libOrviPencil.so";
         },
         false},
        {"a link to a module inside",
         [&](const std::string& folder) {
             // The link stays inside the folder, and the file it leads to needs no lib... name of
             // its own.
             std::filesystem::create_directory(folder + "/inner");
             std::filesystem::copy_file(good, folder + "/inner/pencil.so");
             return std::string("inner/pencil.so");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pluginfw_test::ScratchPlugins plugins;
        const std::string target = c.target(plugins.Path());
        // The link takes the name under which the wrapper looks for the module.
        std::filesystem::create_symlink(target, plugins.File("OrviPencil"));
        kavel_test::LogCapture capture(9);
        Error::SetError(0);
        auto wrapper = Make("Pencil");
        if (c.loads) {
            EXPECT_NE(wrapper->getNativeHandle(), 0);
        } else {
            EXPECT_EQ(wrapper->getNativeHandle(), 0);
            EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_FOUND);
            EXPECT_TRUE(kavel_test::LogCapture::Has("outside the plug-in folder"));
            EXPECT_TRUE(pluginfw_test::Events().empty());
        }
        // Ends the pen, and with it the use of its library, before any files are removed.
        wrapper.reset();
        std::error_code ec;
        // The folder lies beside the scratch folder, not in it, so it is removed separately. Where
        // a case did not make one, remove_all finds nothing, which is not an error.
        std::filesystem::remove_all(plugins.Path() + "-beside", ec);
    }
}

// The plug-in folder may itself be reached through a link.
TEST(PenWrapper, PluginFolderGivenThroughALink) {
    pluginfw_test::ScratchPlugins plugins;
    plugins.Put("Good", "OrviPencil");
    kavel_test::TempDir links;
    std::filesystem::create_directory_symlink(plugins.Path(), links / "plugins");
    // The module's real path lies under plugins.Path(), not under the link, so it counts as inside
    // only if the folder's own links are followed as well.
    Orvi::PluginPaths::SetPluginFolder(links / "plugins");
    auto wrapper = Make("Pencil");
    EXPECT_NE(wrapper->getNativeHandle(), 0);
    wrapper.reset();
    // The folder is a static setting that would outlast this test, so it is put back before links,
    // and the link within it, are removed.
    Orvi::PluginPaths::SetPluginFolder(plugins.Path());
}

// Wrappers of one module file share one library however their loads and unloads interleave, and
// a module of another file is never taken for a library loaded before.
TEST(PenWrapper, InterleavedLoadsKeepEachFileItsOwnLibrary) {
    pluginfw_test::ScratchPlugins plugins;
    // The same bytes are put under two names, so the two libraries can be told apart by their
    // files but not by their content.
    plugins.Put("Good", "OrviPencil");
    plugins.Put("Good", "OrviBrush");
    auto first = Make("Pencil");
    auto second = Make("Pencil");
    first.reset();
    // A new file takes the first descriptors freed: it must still be its own library.
    auto brush = Make("Brush");
    ASSERT_NE(brush->getNativeHandle(), 0);
    // Two pencils and one brush. The brush has to start through its own library even though its
    // code is the same as the pencil's.
    EXPECT_EQ(CountOf("init"), 3);
    second.reset();
    EXPECT_EQ(CountOf("released"), 1);  // the pencil's library; the brush's stays
    brush.reset();
    EXPECT_EQ(CountOf("released"), 2);
}

}  // namespace
