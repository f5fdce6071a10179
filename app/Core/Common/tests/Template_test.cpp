/*
 * Each test builds its own catalogue, fills it through the adders and reads it back by index.
 * Together they pin what a miss returns (an empty string for text, -1 for a number), how the
 * program folder is put in front of paths, and that the cover table has a fixed size while the
 * others grow.
 */
#include "Template/Template.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ControlCore::Template;

TEST(Template, NewCatalogueIsEmptyButForTenCoverSlots) {
    Template t;
    EXPECT_EQ(t.getTemplateCount(), 0);
    EXPECT_EQ(t.getCount(Template::kCovers), 10);
    for (int table = 0; table < Template::kTableCount; ++table) {
        if (table == Template::kCovers) continue;
        EXPECT_EQ(t.getCount(static_cast<Template::Table>(table)), 0) << table;
    }
    // One past the last table is no table: -1 keeps it apart from an empty table's 0.
    EXPECT_EQ(t.getCount(Template::kTableCount), -1);
    EXPECT_EQ(t.getProgramFolder(), "");
}

TEST(Template, TemplateGettersOutOfRange) {
    Template t;
    ASSERT_TRUE(t.initProgramFolder("/opt/kavel"));
    // Knows one title number only, so the second template, with 3374, must read "?".
    t.setTranslator([](int id) { return id == 3372 ? std::string("Blank") : std::string("?"); });
    t.addTemplate(3372, "/Template/template_portrait/Blank.kvx", 1750, 3373, true, 0, 1600);
    t.addTemplate(3374, "/Template/template_landscape/landscape_note.kvx", 1755, 3383, false, 1,
                  1614);
    ASSERT_EQ(t.getTemplateCount(), 2);
    EXPECT_EQ(t.getTemplateTitle(0), "Blank");
    EXPECT_EQ(t.getTemplateTitle(1), "?");
    EXPECT_EQ(t.getTemplatePath(0), "/opt/kavel/Template/template_portrait/Blank.kvx");
    EXPECT_EQ(t.getTemplatePreviewId(1), 1755);
    EXPECT_EQ(t.getTemplateThumbnailId(1), 3383);
    EXPECT_EQ(t.getTemplateNoteResourceId(1), 1614);
    EXPECT_FALSE(t.isPortraitTemplate(1));
    // Below the range, the first index past the two entries, and one far past it.
    for (int index : {-1, 2, 1 << 30}) {
        EXPECT_EQ(t.getTemplatePath(index), "") << index;
        EXPECT_EQ(t.getTemplateTitle(index), "") << index;
        EXPECT_EQ(t.getTemplatePreviewId(index), -1) << index;
        EXPECT_EQ(t.getTemplateThumbnailId(index), -1) << index;
        EXPECT_EQ(t.getTemplateNoteResourceId(index), -1) << index;
        // A miss counts as portrait; the false for entry 1 above shows that real entries are still
        // told apart.
        EXPECT_TRUE(t.isPortraitTemplate(index)) << index;
    }
}

TEST(Template, CoverSlots) {
    Template t;
    ASSERT_TRUE(t.initProgramFolder("/opt/kavel"));
    EXPECT_EQ(t.getCoverPath(3), "");
    // An unset slot answers 0, a slot that does not exist -1.
    EXPECT_EQ(t.getCoverResourceId(3), 0);  // the slot exists
    t.setCover(3, "12_thumbnail_schedule_01.png", 630);
    // Not joined to the program folder, although one is set.
    EXPECT_EQ(t.getCoverPath(3), "12_thumbnail_schedule_01.png");  // a bare name
    EXPECT_EQ(t.getCoverResourceId(3), 630);
    // Slots run from 0 to 9, so 10 is the first one past the end. Setting it is ignored and must
    // not grow the table, as the count below confirms.
    for (int slot : {10, -1}) {
        t.setCover(slot, "x.png", 1);
        EXPECT_EQ(t.getCoverPath(slot), "");
        EXPECT_EQ(t.getCoverResourceId(slot), -1);
    }
    EXPECT_EQ(t.getCount(Template::kCovers), 10);
}

TEST(Template, SecondProgramFolderIsRefused) {
    Template t;
    // An empty folder is refused without using up the single setting: "/first" is still accepted
    // next.
    EXPECT_FALSE(t.initProgramFolder(""));
    EXPECT_TRUE(t.initProgramFolder("/first"));
    EXPECT_FALSE(t.initProgramFolder("/second"));
    // The call without an argument is refused too once a folder is set.
    EXPECT_FALSE(t.initProgramFolder());
    EXPECT_EQ(t.getProgramFolder(), "/first");
}

TEST(Template, CommonTablesJoinTheFolderWithoutASeparator) {
    Template t;
    t.addClipArt("/Asset/res/clipart/clipart_01.png", 9294);  // before the folder: as given
    ASSERT_TRUE(t.initProgramFolder("/p"));
    t.addClipArt("/Asset/res/clipart/clipart_02.png", 9295);
    t.addBackground("/a.png", 1);
    t.addBackground2("/b.png", 2);
    t.addBackground3("/c.png", 3);
    EXPECT_EQ(t.getClipArtPath(0), "/Asset/res/clipart/clipart_01.png");
    EXPECT_EQ(t.getClipArtPath(1), "/p/Asset/res/clipart/clipart_02.png");
    EXPECT_EQ(t.getClipArtResourceId(1), 9295);
    EXPECT_EQ(t.getClipArtResourceId(2), -1);
    EXPECT_EQ(t.getClipArtPath(-1), "");
    // The three background adders fill one table in call order, so "/c.png" is at index 2 and the
    // general getter finds "/b.png" at 1.
    EXPECT_EQ(t.getBackgroundCount(), 3);
    EXPECT_EQ(t.getBackgroundPath(2), "/p/c.png");
    EXPECT_EQ(t.getPath(Template::kBackgrounds, 1), "/p/b.png");
    EXPECT_EQ(t.getResourceId(Template::kClipArtThumbnails, 0), -1);
}

TEST(Template, GettersReturnCopies) {
    Template t;
    ASSERT_TRUE(t.initProgramFolder("/p"));
    t.addShape("/Asset/res/shape/a.html", 9472);
    const std::string held = t.getShapePath(0);
    // The text read earlier must still be the first shape's after the table has grown to 1 + 1000
    // entries.
    for (int i = 0; i < 1000; ++i) t.addShape("/Asset/res/shape/b.html", 9473);
    EXPECT_EQ(held, "/p/Asset/res/shape/a.html");
    EXPECT_EQ(t.getShapeCount(), 1001);
}

}  // namespace
