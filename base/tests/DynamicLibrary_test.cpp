#include "orvi/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kavel_test/AllocationFailure.h"
#include "kavel_test/LogCapture.h"
#include "orvi/Error.h"
#include "orvi/Log.h"

namespace {

using Orvi::DynamicLibrary;
using Orvi::Error;

TEST(DynamicLibrary, OpensSystemLibraryAndCallsEntryPoint) {
    DynamicLibrary zlib;
    ASSERT_TRUE(zlib.Open("libz.so.1")) << zlib.GetErrorText();
    EXPECT_TRUE(zlib.IsOpen());
    auto version = zlib.Function<const char* (*)()>("zlibVersion");
    ASSERT_NE(version, nullptr);
    const char* text = version();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], '1') << text;
    EXPECT_NE(std::strchr(text, '.'), nullptr) << text;

    EXPECT_EQ(zlib.Symbol("no_such_entry_point_here"), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_NE(std::string(zlib.GetErrorText()), "");
    EXPECT_EQ(zlib.Symbol(nullptr), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);

    EXPECT_FALSE(zlib.Open("libz.so.1"));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_TRUE(zlib.IsOpen());

    zlib.Close();
    EXPECT_FALSE(zlib.IsOpen());
    EXPECT_EQ(zlib.Symbol("zlibVersion"), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_LOADED);
    zlib.Close();  // harmless when closed
    // Opens again after Close.
    ASSERT_TRUE(zlib.Open("libz.so.1"));
    EXPECT_NE(zlib.Symbol("zlibVersion"), nullptr);
}

TEST(DynamicLibrary, MissingOrInvalidLibraryFails) {
    struct Case {
        const char* path;
        uint32_t code;
    } cases[] = {
        {"/nonexistent/libOrviInkPen.so", Error::E_LIBRARY_NOT_FOUND},
        {"libNoSuchLibraryAnywhere.so", Error::E_LIBRARY_NOT_FOUND},
        {KAVEL_TEST_DATA_DIR "/../DynamicLibrary_test.cpp", Error::E_LIBRARY_NOT_FOUND},
        {"", Error::E_INVALID_ARG},
        {nullptr, Error::E_INVALID_ARG},
    };
    for (const Case& c : cases) {
        DynamicLibrary lib;
        Error::SetError(0);
        EXPECT_FALSE(lib.Open(c.path)) << (c.path ? c.path : "(null)");
        EXPECT_EQ(Error::GetError(), c.code) << (c.path ? c.path : "(null)");
        EXPECT_FALSE(lib.IsOpen());
        EXPECT_EQ(lib.Symbol("zlibVersion"), nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_LOADED);
    }
    DynamicLibrary lib;
    EXPECT_FALSE(lib.Open("/nonexistent/libX.so"));
    EXPECT_NE(std::string(lib.GetErrorText()).find("libX.so"), std::string::npos)
        << lib.GetErrorText();
}

TEST(DynamicLibrary, QuietOpenSetsCodesWithoutLogLines) {
    using kavel_test::LogLineCounter;
    DynamicLibrary missing, zlib;
    {
        LogLineCounter lines;
        EXPECT_FALSE(missing.Open("libNoSuchLibraryAnywhere.so", true));
        EXPECT_EQ(Error::GetError(), Error::E_LIBRARY_NOT_FOUND);
        ASSERT_TRUE(zlib.Open("libz.so.1", true));
        EXPECT_EQ(zlib.Symbol("no_such_entry_point_here"), nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
        EXPECT_EQ(LogLineCounter::count, 0);
        // A loud open of the same missing library does write its lines.
        EXPECT_FALSE(missing.Open("libNoSuchLibraryAnywhere.so"));
    }
    EXPECT_GT(LogLineCounter::count, 0);
}

TEST(DynamicLibrary, FileNameOfDesignName) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"OrviInkPen.dll", "libOrviInkPen.so"},
        {"OrviInkPen", "libOrviInkPen.so"},
        {"OrviBrush.DLL", "libOrviBrush.so"},
        {"libOrviEngine.dll", "libOrviEngine.so"},
        {"/opt/kavel/lib/OrviPencil.dll", "/opt/kavel/lib/libOrviPencil.so"},
        {"/opt/lib.d/Wintab32.dll", "/opt/lib.d/libWintab32.so"},
    };
    for (const Case& c : cases) EXPECT_EQ(DynamicLibrary::FileName(c.name), c.file) << c.name;
}

// Keeping the loader's explanation needs memory; without it the failure is still reported, not
// thrown.
TEST(DynamicLibrary, OutOfMemoryKeepsFailureReportable) {
    DynamicLibrary missing, zlib;
    ASSERT_TRUE(zlib.Open("libz.so.1"));
    bool opened = true;
    void* symbol = &opened;
    uint32_t openCode = 0, symbolCode = 0;
    {
        kavel_test::LogLineCounter lines;
        kavel_test::FailAllocations fail;
        opened = missing.Open("/nonexistent/folder/libOrviNoSuchPlugin.so");
        openCode = Error::GetError();
        symbol = zlib.Symbol("no_such_entry_point_here_at_all");
        symbolCode = Error::GetError();
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(openCode, Error::E_LIBRARY_NOT_FOUND);
    EXPECT_EQ(symbol, nullptr);
    EXPECT_EQ(symbolCode, Error::E_DATA_NOT_FOUND);
}

}  // namespace
