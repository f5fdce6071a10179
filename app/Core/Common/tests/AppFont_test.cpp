#include "AppFont/AppFont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/List.h"
#include "orvi/OrviFont.h"
#include "orvi/String.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;
using kavel_test::Utf8;
using Orvi::OrviFont;

// A DejaVu font of fonts-dejavu-core stands in for the SDK's Arial.
const fs::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class AppFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kSans)) << "the tests read the DejaVu fonts of fonts-dejavu-core";
        m_sdk = m_dir.path() + "/OrviFonts";
        fs::create_directories(m_sdk);
        fs::create_directories(m_dir.path() + "/fonts");
        fs::copy_file(kSans, m_sdk + "/Arial.ttf");
        OrviFont::SetSdkFontFolder(m_sdk.c_str());
        OrviFont::SetApplicationFontFolder((m_dir.path() + "/fonts").c_str());
        // The folders' fonts alone, whatever the system has.
        OrviFont::SetSystemFamilies(false);
    }
    void TearDown() override {
        while (engineFontUses() > 0) releaseEngineFonts();
        AppFont::close();
        OrviFont::close();
        OrviFont::SetSdkFontFolder(nullptr);
        OrviFont::SetApplicationFontFolder(nullptr);
        OrviFont::SetSystemFamilies(true);
    }

    static int Count(Orvi::List* list) { return list ? list->GetCount() : -1; }

    kavel_test::TempDir m_dir;
    std::string m_sdk;
};

// Both tables live from the first acquisition to the last release; a stray release keeps the
// count from going below zero, so the next note still gets its fonts.
TEST_F(AppFontTest, BothTablesLiveWhileNotesAreOpen) {
    EXPECT_EQ(AppFont::getFontList(), nullptr);
    EXPECT_EQ(OrviFont::getFontList(), nullptr);

    acquireEngineFonts();
    acquireEngineFonts();
    EXPECT_EQ(engineFontUses(), 2);
    EXPECT_EQ(Count(AppFont::getFontList()), 1);
    EXPECT_EQ(Count(OrviFont::getFontList()), 1);
    // The two are separate tables with the same content.
    EXPECT_NE(AppFont::getFontList(), OrviFont::getFontList());
    EXPECT_EQ(Utf8(AppFont::getFontName(Str("Arial").get())), "Arial");
    EXPECT_EQ(Utf8(AppFont::getFontName(0)), "Arial");
    EXPECT_EQ(AppFont::getFontFileName(Str("Arial").get()), AppFont::getFontName(0));
    ASSERT_NE(AppFont::getTypeFace(Str("Arial").get()), nullptr);
    EXPECT_EQ(Utf8(AppFont::getTypeFace(Str("Arial").get())->GetFamilyName()), "DejaVu Sans");

    releaseEngineFonts();
    EXPECT_EQ(Count(AppFont::getFontList()), 1);
    releaseEngineFonts();
    EXPECT_EQ(engineFontUses(), 0);
    EXPECT_EQ(AppFont::getFontList(), nullptr);
    EXPECT_EQ(OrviFont::getFontList(), nullptr);

    releaseEngineFonts();
    EXPECT_EQ(engineFontUses(), 0);
    acquireEngineFonts();
    EXPECT_EQ(Count(AppFont::getFontList()), 1);
    EXPECT_EQ(Count(OrviFont::getFontList()), 1);
}

// The program's table is rebuilt on its own (the text settings do so when they open) and closing
// it leaves the SDK's table alone, and the other way round.
TEST_F(AppFontTest, TheProgramsTableIsItsOwn) {
    acquireEngineFonts();
    fs::copy_file(kSans, m_sdk + "/Verdana.ttf");
    AppFont::construct();
    EXPECT_EQ(Count(AppFont::getFontList()), 2);
    EXPECT_EQ(Count(OrviFont::getFontList()), 1);

    OrviFont::close();
    EXPECT_EQ(Count(AppFont::getFontList()), 2);
    AppFont::close();
    EXPECT_EQ(AppFont::getFontList(), nullptr);
    EXPECT_EQ(AppFont::getFontName(0), nullptr);
    EXPECT_EQ(AppFont::getFontFileName(Str("Arial").get()), nullptr);
}

}  // namespace
