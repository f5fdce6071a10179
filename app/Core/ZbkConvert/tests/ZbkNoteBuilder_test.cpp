/*
 * Fills in a parsed package by hand, turns it into a note with Build() and reads pages, objects,
 * spans and extra data back through the Orvi library. The package is the input of a build, note
 * and builder are its results, and the part folder holds the files that relation ids lead to. A
 * test that builds again closes and resets the note of a successful build first. Many expected
 * numbers follow from the page geometry: the A4 page gives a note of 794 by 1411 pixels and moves
 * content down by 144. A few tests call a single function directly.
 */
#include "ZbkNoteBuilder/ZbkNoteBuilder.h"

#include <unistd.h>

#include <cmath>
#include <limits>

#include "ZbkNoteTestSupport.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectStroke.h"
#include "orvi/OrviTextMeasure.h"

namespace {

using namespace ZbkTest;
using ZbkConvert::ZbkObject;
using ZbkConvert::ZbkPage;
using Span = Orvi::ObjectTextBox::TextSpanInfo;
using Box = Orvi::ObjectTextBox;

// ---- Page geometry and pages ---------------------------------------------------------------

TEST_F(ZbkBuildTest, FirstPageGeometryGivesTheNoteItsSizeAndOffset) {
    // Page sizes count 15 units to a pixel: 11906 is 793.7, taken as 794. An upright note is 16/9
    // as high as it is wide, 794 * 16 / 9 = 1411 after truncation, and the spare height is halved:
    // (1411 - 1122) / 2 = 144. A wide page turns the ratio round, 1123 * 9 / 16 = 631, and has no
    // offset. The square page counts as upright. At 1440 pixels the result is 2559, one below the
    // exact 2560, and only this page is scaled.
    struct Case {
        int width, height;
        int noteWidth, noteHeight, offsetY;
        bool scaled;
        float scale;
        Orvi::Orientation orientation;
    } cases[] = {
        {11906, 16838, 794, 1411, 144, false, 1.0f, Orvi::Orientation(0)},
        {16838, 11906, 1123, 631, 0, false, 1.0f, Orvi::Orientation(1)},
        {21600, 38400, 1440, 2559, 0, true, 0.75f, Orvi::Orientation(0)},
        {9000, 9000, 600, 1066, 233, false, 1.0f, Orvi::Orientation(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        package.document.pages.clear();
        ZbkPage first;
        first.width = c.width;
        first.height = c.height;
        ZbkPage later;  // later pages of another size take the first page's
        later.width = 5000;
        later.height = 3000;
        package.document.pages = {first, later};
        ASSERT_TRUE(Build());
        EXPECT_EQ(builder->noteWidth, c.noteWidth);
        EXPECT_EQ(builder->noteHeight, c.noteHeight);
        EXPECT_EQ(builder->offsetY, c.offsetY);
        EXPECT_EQ(builder->offsetX, 0);
        EXPECT_EQ(builder->scaled, c.scaled);
        EXPECT_NEAR(builder->scale, c.scale, 1e-4);
        ASSERT_EQ(note->GetPageCount(), 2);
        EXPECT_EQ(note->GetOrientation(), c.orientation);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Page(i)->GetWidth(), c.noteWidth);
            EXPECT_EQ(Page(i)->GetHeight(), c.noteHeight);
            EXPECT_EQ(Utf8(Page(i)->GetTemplateUri()), "ZbkToKvxConvertFile");
        }
        EXPECT_EQ(Utf8(note->GetTemplateUri()), "ZbkToKvxConvertFile");
        EXPECT_EQ(note->GetExtraDataInt(Str("NOTE_OPEN_STATE_CHECK_KEY").get()), 1);
        note->Close(true);
        note.reset();
    }
}

TEST_F(ZbkBuildTest, FirstPagesNoNoteCanHaveFailTheBuild) {
    // The sizes cover zero, a negative and a far too large value on either side, and a page of 100
    // units, which is less than 7 pixels. Each fails the whole build, because the first page sets
    // the size of the note. A package without pages, tried last, has nothing to take a size from.
    const std::pair<int, int> sizes[] = {
        {0, 0}, {-5, 16838}, {11906, -5}, {1000000000, 16838}, {11906, 1000000000}, {100, 100}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ZbkPage p;
        p.width = w;
        p.height = h;
        package.document.pages = {p};
        EXPECT_FALSE(Build());
    }
    package.document.pages.clear();
    EXPECT_FALSE(Build());
}

TEST_F(ZbkBuildTest, PagesBeyondTheNotesLimitAreLeftOutAndCounted) {
    package.document.pages.assign(ZbkConvert::kZbkMaxPages + 1, A4Page());
    // One page too many doesn't fail the build. The note gets as many pages as allowed, and
    // droppedPages tells the caller how many were left out.
    ASSERT_TRUE(Build());
    EXPECT_EQ(note->GetPageCount(), ZbkConvert::kZbkMaxPages);
    EXPECT_EQ(builder->droppedPages, 1);
}

// ---- Relations ---------------------------------------------------------------------------

TEST_F(ZbkBuildTest, RelationTargetsResolveOnlyToFilesInsideThePackage) {
    // The border is the extraction folder, not the part folder one level below it. That is why
    // ../outside-part.png resolves while ../../x doesn't.
    WriteFile(dir.path() + "outside-part.png", Png(2, 2));  // inside the extraction folder
    ScratchDir elsewhere;
    WriteFile(elsewhere.path() + "secret", "secret");
    // Links are refused in both positions: link.png is itself a link, while linkdir/secret is an
    // ordinary file reached through one. A check of the text alone would accept both, as neither
    // target contains a step upwards.
    ASSERT_EQ(
        ::symlink((elsewhere.path() + "secret").c_str(), (package.partFolder + "link.png").c_str()),
        0);
    fs::create_directories(package.partFolder + "media");
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (package.partFolder + "linkdir").c_str()), 0);
    PngMedia("media/ok.png");
    // Without its first slash the other folder's absolute path becomes a relative one. Eight steps
    // up reach the root from a folder up to eight levels deep, and further steps at the root stay
    // there, so the target can name a file that exists.
    const std::string climb = "../../../../../../../../" + elsewhere.path().substr(1) + "secret";
    // A target is judged by where it ends. The detour through ./media/../ comes back to a file in
    // the package and resolves, while a folder, a missing file, an empty target and a name of 500
    // letters don't.
    struct Case {
        std::string target;
        bool resolves;
    } cases[] = {
        {"media/ok.png", true},
        {"./media/../media/ok.png", true},
        {"../outside-part.png", true},
        {"../../x", false},
        {climb, false},
        {"/etc/passwd", false},
        {"link.png", false},
        {"linkdir/secret", false},
        {"media", false},
        {"media/missing.png", false},
        {std::string(500, 'a'), false},
        {"", false},
    };
    // Resolving needs nothing but the package, so a builder that has never made a note is enough
    // here.
    ZbkConvert::ZbkNoteBuilder b;
    b.package = &package;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string id = Relation(c.target);
        EXPECT_EQ(ZbkConvert::resolveZbkRelation(b, id), c.resolves);
    }
    // Ids count from 1, so rId0 is outside, and all that follows rId has to be a number: rId1x is
    // rejected instead of being read as rId1.
    for (const char* id : {"rId0", "rId99999", "rId", "rIdx", "r", "rId-1", "rId1x"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ZbkConvert::resolveZbkRelation(b, id));
    }
    // A successful call leaves the full path in pathBuffer, where the caller picks it up. rId1 is
    // the first target registered, and the failed calls before it mustn't affect the result.
    EXPECT_TRUE(ZbkConvert::resolveZbkRelation(b, "rId1"));
    EXPECT_EQ(b.pathBuffer, package.partFolder + "media/ok.png");
}

TEST_F(ZbkBuildTest, AnEscapingPictureTargetPutsNothingIntoTheNote) {
    ScratchDir elsewhere;
    // The file exists and is a valid picture, so only the check of its path can keep it out. With
    // unreadable content the test could pass for another reason.
    WriteFile(elsewhere.path() + "id_rsa", Png(2, 2));
    ZbkPage p = A4Page();
    for (const std::string& target :
         {std::string("../../../../../../../../") + elsewhere.path().substr(1) + "id_rsa",
          elsewhere.path() + "id_rsa"}) {
        ZbkObject o;
        o.objectType = 1;
        o.shapeType = "#_x0000_t75";
        o.width = o.height = 50;
        o.imageRelationId = Relation(target);
        p.objects.push_back(o);
        // The same target is used again as a page background. That goes into the note by another
        // way than an image object, so both ways are covered for the climbing and for the absolute
        // path.
        ZbkObject background = o;
        background.insertImageType = 1;
        p.objects.push_back(background);
    }
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    EXPECT_TRUE(OfType(0, Orvi::ObjectBase::TYPE_IMAGE).empty());
    EXPECT_EQ(Page(0)->GetBackgroundImagePath(), nullptr);
}

// ---- Backgrounds, recordings, tags, strokes -------------------------------------------------

TEST_F(ZbkBuildTest, BackgroundsComeFromPicturesOrTheMasterPage) {
    // This page has a background picture of its own and a master page as well. Its path has to
    // differ from that of page 1, which has only the master, so the master's picture mustn't
    // replace the page's own.
    ZbkPage withObject = A4Page();
    ZbkObject bg;
    bg.insertImageType = 1;
    bg.imageRelationId = PngMedia("media/bg.png");
    withObject.objects.push_back(bg);
    withObject.masterPageFlag = true;
    withObject.masterPageNumber = 1;
    ZbkPage fromMaster = A4Page();
    fromMaster.masterPageFlag = true;
    fromMaster.masterPageNumber = 1;
    ZbkPage noSuchMaster = fromMaster;
    // Master numbers count from 1. The only master here is 1, so 2 lies past the end and 0 before
    // the start. Both leave the page without a background, and the build goes on.
    noSuchMaster.masterPageNumber = 2;
    ZbkPage masterZero = fromMaster;
    masterZero.masterPageNumber = 0;
    WriteFile(package.partFolder + "media/master.png", Png(3, 3));
    package.masterRelations.targets = {"media/master.png"};
    ZbkConvert::ZbkMasterPage master;
    // Ids in a master page are looked up in masterRelations and not in the document's relations,
    // so rId1 means media/master.png here, although the document has relations of its own.
    master.images.push_back({0, "rId1"});
    package.master.pages = {master};
    package.settings.templateInfo = "14,paper";
    package.document.pages = {withObject, fromMaster, noSuchMaster, masterZero};
    ASSERT_TRUE(Build());
    EXPECT_EQ(Page(0)->GetBackgroundImageMode(), Orvi::PageDoc::BACKGROUND_IMAGE_MODE_STRETCH);
    ASSERT_NE(Page(0)->GetBackgroundImagePath(), nullptr);
    ASSERT_NE(Page(1)->GetBackgroundImagePath(), nullptr);
    EXPECT_NE(Utf8(Page(0)->GetBackgroundImagePath()), Utf8(Page(1)->GetBackgroundImagePath()));
    EXPECT_EQ(Page(2)->GetBackgroundImagePath(), nullptr);
    EXPECT_EQ(Page(3)->GetBackgroundImagePath(), nullptr);
}

TEST_F(ZbkBuildTest, RecordingsComeFromTheSettingsBeforeThePages) {
    WriteFile(package.partFolder + "voice/rec_0001.m4a", "a");
    WriteFile(package.partFolder + "voice/rec_0002.m4a", "b");
    WriteFile(package.partFolder + "voice/rec_0003.m4a", "c");
    package.settingsRelations.targets = {"voice/rec_0001.m4a", "voice/rec_0002.m4a", "norec", "v/x",
                                         "../../../etc/a.m4a"};
    package.settings.recordIds = {"rId1", "rId2", "rId3", "rId4", "rId5", "rId0", "rId77"};
    // Of the seven ids in the settings only rId1 and rId2 lead to files: norec and v/x don't
    // exist, the fifth target leaves the package, and rId0 and rId77 are outside the five targets.
    // The page's own recording mustn't be attached while the settings supply some.
    ZbkPage p = A4Page();
    p.recordRelationId = Relation("voice/rec_0003.m4a");
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    for (const char* key : {"VoiceMemo", "VoiceMemo_DisplayName"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(note->GetExtraDataStringArrayCount(Str(key).get()), 2);
        // The names are the file names without folder and extension. Both keys hold the same list
        // in the same order.
        const Orvi::String* names = note->GetExtraDataStringArray(Str(key).get());
        EXPECT_EQ(Utf8(&names[0]), "rec_0001");
        EXPECT_EQ(Utf8(&names[1]), "rec_0002");
    }
    EXPECT_TRUE(note->HasAttachedFile(Str("rec_0001").get()));
    EXPECT_FALSE(note->HasAttachedFile(Str("rec_0003").get()));

    // Without settings recordings, the pages' recordings are attached.
    note->Close(true);
    note.reset();
    package.settings.recordIds.clear();
    ASSERT_TRUE(Build());
    ASSERT_EQ(note->GetExtraDataStringArrayCount(Str("VoiceMemo").get()), 1);
    EXPECT_EQ(Utf8(note->GetExtraDataStringArray(Str("VoiceMemo").get())), "rec_0003");
}

TEST_F(ZbkBuildTest, TagsGoToTheirPageAndTheNoteKeepsTheLastPagesPieces) {
    // tagNumber is a limit on the pieces, not their count. 3 with work,home gives two tags, and 2
    // with a,b,c gives a and then b,c, since the last allowed piece keeps the rest. 2147483647
    // with a single piece gives one tag, so the number mustn't be used as a size to reserve. Zero
    // or a missing text gives no tags.
    struct Case {
        int tagNumber;
        std::optional<std::string> text;
        std::vector<std::string> tags;
    } cases[] = {
        {3, "work,home", {"work", "home"}},
        {2, "a,b,c", {"a", "b,c"}},
        {0, "x,y", {}},
        {1, std::nullopt, {}},
        {2147483647, "one", {"one"}},
    };
    package.document.pages.clear();
    for (const Case& c : cases) {
        ZbkPage p = A4Page();
        p.tagNumber = c.tagNumber;
        if (c.text) p.tagText = *c.text;
        package.document.pages.push_back(p);
    }
    ASSERT_TRUE(Build());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Orvi::PageDoc* page = Page(static_cast<int>(i));
        ASSERT_EQ(page->GetTagCount(), static_cast<int>(cases[i].tags.size()));
        std::vector<Orvi::String> tags(cases[i].tags.size());
        // Each string is constructed before GetTag writes into the array. A page without tags
        // skips the call, as there is no array to pass.
        for (Orvi::String& t : tags) t.Construct();
        if (!tags.empty()) page->GetTag(tags.data(), static_cast<int>(tags.size()));
        for (size_t k = 0; k < tags.size(); ++k) EXPECT_EQ(Utf8(&tags[k]), cases[i].tags[k]);
    }
    // The note has one list for all its pages, and a later page with tags replaces it, so work,
    // home, a and b,c are gone and one is left.
    ASSERT_EQ(note->GetExtraDataStringArrayCount(Str("note_tag_key").get()), 1);
    EXPECT_EQ(Utf8(note->GetExtraDataStringArray(Str("note_tag_key").get())), "one");
}

TEST_F(ZbkBuildTest, RecordedStrokesAreReplayOnlyWithTheirPenColourAndPoints) {
    // Type 4 is the eraser, while 9 is unknown and falls back to the ink pen. Alpha and colour are
    // joined: 128 is 0x80 and 16711935 is 0xFF00FF, which makes 0x80FF00FF. The event whose x is
    // nan is dropped by itself, so its stroke keeps two of three points.
    WriteFile(package.partFolder + "history/page1.xml",
              "<history>"
              "<stroke type=\"4\" color=\"16711935\" alpha=\"128\" width=\"6\">"
              "<event x=\"10\" y=\"20\" pressure=\"0.5\" event_time=\"1000\"/>"
              "<event x=\"nan\" y=\"20\" pressure=\"0.5\" event_time=\"1001\"/>"
              "<event x=\"30\" y=\"40\" pressure=\"1\" event_time=\"1002\"/></stroke>"
              "<stroke type=\"9\" color=\"255\" alpha=\"255\" width=\"2\">"
              "<event x=\"1\" y=\"2\" pressure=\"1\" event_time=\"7\"/></stroke>"
              "</history>");
    ZbkPage p = A4Page();
    p.drawHistoryRelationId = Relation("history/page1.xml");
    // A history that can't be found leaves this page without strokes and doesn't fail the build.
    ZbkPage missing = A4Page();
    missing.drawHistoryRelationId = Relation("history/none.xml");
    package.document.pages = {p, missing};
    ASSERT_TRUE(Build());
    const auto strokes = OfType(0, Orvi::ObjectBase::TYPE_STROKE);
    ASSERT_EQ(strokes.size(), 2u);
    const auto* eraser = static_cast<const Orvi::ObjectStroke*>(strokes[0]);
    EXPECT_EQ(Utf8(eraser->GetPenName()), "Eraser");
    EXPECT_EQ(eraser->GetColor(), 0x80FF00FFu);
    EXPECT_FLOAT_EQ(eraser->GetPenSize(), 6.0f);
    ASSERT_EQ(eraser->GetPointCount(), 2);
    // Points are pixels: only the offset moves them.
    EXPECT_FLOAT_EQ(eraser->GetPoint()[0].x, 10.0f);
    EXPECT_FLOAT_EQ(eraser->GetPoint()[0].y, 20.0f + 144.0f);
    EXPECT_FLOAT_EQ(eraser->GetPoint()[1].x, 30.0f);
    // The stroke takes its time from the event_time of its first point.
    EXPECT_EQ(eraser->GetCreateTimeStamp(), 1000);
    EXPECT_TRUE(eraser->IsReplayOnlyEnabled());
    EXPECT_FALSE(eraser->IsSelectable());
    EXPECT_TRUE(eraser->IsRecorded());
    const auto* unknown = static_cast<const Orvi::ObjectStroke*>(strokes[1]);
    EXPECT_EQ(Utf8(unknown->GetPenName()), "com.velmora.mobile.sdk.pen.pen.preload.InkPen");
    EXPECT_EQ(unknown->GetColor(), 0xFF0000FFu);
    EXPECT_TRUE(OfType(1, Orvi::ObjectBase::TYPE_STROKE).empty());
}

// ---- Text boxes --------------------------------------------------------------------------

TEST_F(ZbkBuildTest, AnEmptyPageGetsAMainTextBoxMeasuredAsOneLine) {
    package.document.pages = {A4Page()};
    ASSERT_TRUE(Build());
    Box* box = MainBox(0);
    ASSERT_NE(box, nullptr);
    // An empty text may come back as null or as a string of length 0, and both are accepted.
    EXPECT_EQ(box->GetText() ? box->GetText()->GetLength() : 0, 0);
    const SpanList spans = Spans(box);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].type, Box::SPAN_TYPE_FONT_SIZE);
    EXPECT_EQ(spans[0].start, 0);
    EXPECT_EQ(spans[0].end, 0);
    EXPECT_NEAR(spans[0].value.size, 39.7f, 1e-3);
    EXPECT_EQ(ExtraInt(box, "Type"), 17);
    EXPECT_EQ(ExtraInt(box, "isGuideLine"), 1);
    EXPECT_TRUE(box->GetTemplateProperty());
    EXPECT_EQ(box->GetAutoFitOption(), Box::AUTO_FIT_VERTICAL);
    EXPECT_FLOAT_EQ(box->GetTextLineSpacing(), 1.3f);
    EXPECT_FALSE(box->IsRecorded());
    // The edges come from margins of 1440 units: 1440 / 15 = 96 on the left, 96 plus the offset of
    // 144 at the top, and (11906 - 1440) / 15 = 697.7 on the right. The bottom doesn't follow the
    // page, because the measured height replaces it.
    const Orvi::RectF r = box->GetRect();
    EXPECT_NEAR(r.left, 96.0f, 0.01);
    EXPECT_NEAR(r.top, 96.0f + 144.0f, 0.01);
    EXPECT_NEAR(r.right, (11906 - 1440) * 0.0666666f, 0.01);
    // Measured as the one-letter text: one line, far above the page's text area.
    EXPECT_GT(r.bottom - r.top, 10.0f);
    EXPECT_LT(r.bottom - r.top, 200.0f);
}

TEST_F(ZbkBuildTest, TheMainBoxsMeasuredHeightIsTheTextLayoutsMinimumHeight) {
    ZbkPage p = A4Page();
    package.styles.runStyles[0].size = 24;
    p.lines = {Line({TextRun("The quick brown fox jumps over the lazy dog, again and again, until "
                             "the line breaks more than once on this page."),
                     ParagraphEnd()}),
               Line({TextRun("second paragraph"), ParagraphEnd()})};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    Box* box = MainBox(0);
    ASSERT_NE(box, nullptr);
    // A second measuring object is set up on the finished box, so the expected height comes from
    // the library and no font metrics have to be written into the test. More than two lines are
    // required because the two paragraphs alone would give two and prove no line break.
    Orvi::OrviTextMeasure measure;
    ASSERT_TRUE(measure.Construct());
    ASSERT_TRUE(measure.SetObjectText(box));
    const Orvi::RectF r = box->GetRect();
    EXPECT_GT(measure.GetLineCount(), 2);
    EXPECT_NEAR(r.bottom - r.top, static_cast<float>(measure.GetMinimumHeight()), 1.0f);
}

TEST_F(ZbkBuildTest, WithoutTheEngineLibraryTheMainBoxKeepsTheTextArea) {
    engineLibrary = dir.path() + "libOrviengine.so";  // renamed away
    package.document.pages = {A4Page(), A4Page()};
    ASSERT_TRUE(Build());
    for (int i = 0; i < 2; ++i) {
        // Without a measurement the box keeps the lower edge of the text area, (16838 - 1440) / 15
        // + 144 = 1170.5. Two pages are built to show that the fallback holds again after the
        // first failure.
        const Orvi::RectF r = MainBox(i)->GetRect();
        EXPECT_NEAR(r.bottom, (16838 - 1440) * 0.0666666f + 144.0f, 0.01);
    }
}

TEST(ZbkMeasuredHeight, TheHeightIsComparedWithTheBottomCoordinate) {
    struct Case {
        int height;
        float bottom;
    } cases[] = {{400, 450}, {1200, 1000}, {980, 1030}, {1000, 1000}};
    // The rectangle runs from 50 to 1000 and is 950 high, but a new height is compared with 1000,
    // the bottom. 400 is below it and gives 50 + 400 = 450. 980 is below it too and gives 1030,
    // lower down than before. 1000 and 1200 aren't below it and leave the bottom alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Orvi::RectF r{0, 50, 300, 1000};
        ZbkConvert::applyZbkMeasuredHeight(r, c.height);
        EXPECT_FLOAT_EQ(r.bottom, c.bottom);
        EXPECT_FLOAT_EQ(r.top, 50);
    }
}

TEST_F(ZbkBuildTest, FontSizesFollowThePageWidthTheTemplateAndTheScale) {
    // The plain cases fit half the size times the page's pixel width over 600: 24 on a page of
    // 21600 units is 12 * 1440 / 600 = 28.8, and the scale of 0.75 makes it 21.6. Size 0 becomes 7
    // before the scale is applied. With the template 15,ruled the result is 12 * 1.15 = 13.8, and
    // the largest int ends at 4096.
    struct Case {
        int size;
        const char* templateInfo;
        int pageWidth;
        float expected;
    } cases[] = {
        {24, "", 11906, 15.87f},      {24, "15,ruled", 11906, 13.80f},
        {0, "", 11906, 7.0f},         {24, "", 21600, 28.8f * 0.75f},
        {0, "", 21600, 7.0f * 0.75f}, {2147483647, "", 11906, 4096.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        package.styles.runStyles[0].size = c.size;
        package.settings.templateInfo = c.templateInfo;
        ZbkPage p = A4Page();
        p.width = c.pageWidth;
        p.height = 38400;
        p.lines = {Line({TextRun("abc")})};
        package.document.pages = {p};
        ASSERT_TRUE(Build());
        const SpanList spans = Spans(MainBox(0));
        // Without this flag the loop would also pass for a box that has no size span at all.
        bool found = false;
        for (const Span& s : spans) {
            if (s.type != Box::SPAN_TYPE_FONT_SIZE) continue;
            EXPECT_NEAR(s.value.size, c.expected, 0.01);
            found = true;
        }
        EXPECT_TRUE(found);
        note->Close(true);
        note.reset();
    }
}

TEST_F(ZbkBuildTest, RunsWithOneStyleShareTheirSpansAndUnknownStylesKeepLaterSpansAligned) {
    package.styles.runStyles.resize(3);
    package.styles.runStyles[1].bold = true;
    package.styles.runStyles[2].italic = true;
    package.styles.runStyles[2].underline = true;
    // The text is abcdefghiXYjk. Style 2 covers 0 to 7 as one block although it comes in two runs.
    // Style 1 appears twice, at 7 to 9 and 11 to 13, because XY lies between. XY gets no spans,
    // but its two letters must still advance the position, or jk would be marked from 9.
    ZbkPage p = A4Page();
    // "abc" and "defg" share style 2; "hi" of style 1 starts at 7; "XY" has no style; "jk" of
    // style 1 again starts after it.
    p.lines = {Line({TextRun("abc", 2), TextRun("defg", 2), TextRun("hi", 1), TextRun("XY", 9),
                     TextRun("jk", 1)})};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    std::vector<std::tuple<int, int, int>> got;
    for (const Span& s : Spans(MainBox(0))) got.emplace_back(s.type, s.start, s.end);
    // The order of the spans counts as well as their ranges. Type 5 comes with the bold style
    // alone, 6 and 7 with the italic and underlined one, and 1, 3 and 4 with both.
    const std::vector<std::tuple<int, int, int>> expected = {
        {1, 0, 7}, {3, 0, 7}, {7, 0, 7},   {6, 0, 7},   {4, 0, 7},   {1, 7, 9},   {3, 7, 9},
        {5, 7, 9}, {4, 7, 9}, {1, 11, 13}, {3, 11, 13}, {5, 11, 13}, {4, 11, 13},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(ZbkBuildTest, ColoursBulletsAndParagraphEnds) {
    package.styles.runStyles.resize(2);
    package.styles.runStyles[1].color = 0xFFFF0000u;
    package.styles.runStyles[1].font = 5;  // no such font: no font-name span
    ZbkPage p = A4Page();
    // A run with a bullet shows the bullet instead of its text, so ignored, x and y must not
    // appear. The bullets l and \xC3\xBC are exchanged for the signs U+25CF and U+221A, while 1.
    // stays as it is.
    ZbkConvert::ZbkRun l = TextRun("ignored"), c3 = TextRun("x"), one = TextRun("y");
    l.bulletText = "l";
    c3.bulletText = "\xC3\xBC";
    one.bulletText = "1.";
    p.lines = {Line({TextRun("ab", 0), ParagraphEnd(0)}), Line({TextRun("cd", 1), ParagraphEnd(1)}),
               Line({l, c3, one, ParagraphEnd(1)})};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    Box* box = MainBox(0);
    // Each paragraph end adds a line feed except the last one. The second paragraph therefore
    // starts at 3 and the third at 6, which are the positions the colour spans below must have.
    EXPECT_EQ(Utf8(box->GetText()), "ab\ncd\n\u25CF\u221A1.");
    std::vector<std::tuple<int, uint32_t, int>> colours;
    bool fontNameOfStyle1 = false;
    for (const Span& s : Spans(box)) {
        if (s.type == Box::SPAN_TYPE_FOREGROUND_COLOR)
            colours.emplace_back(s.start, s.value.color, s.intervalType);
        if (s.type == Box::SPAN_TYPE_FONT_NAME && s.start == 3) fontNameOfStyle1 = true;
    }
    // The document library gives spans that start the text the interval type 1.
    const std::vector<std::tuple<int, uint32_t, int>> expected = {
        {0, 0xFF000000u, 1}, {3, 0xFFFF0000u, 3}, {6, 0xFF000000u, 0}};
    EXPECT_EQ(colours, expected);
    EXPECT_FALSE(fontNameOfStyle1);
}

TEST_F(ZbkBuildTest, TextsBeyondWhatABoxHoldsAreCutOnACharacterBoundary) {
    // The limit is 5000 code units. Counted from 0, the e is unit 4999 and its accent unit 5000,
    // so a cut at 5000 would separate them and moves back to 4999. The literal is in two pieces
    // because b is a hex digit and would otherwise be read as part of \x81.
    ZbkPage p = A4Page();
    // 4,999 letters, then a letter with a combining mark that would straddle the limit.
    p.lines = {Line({TextRun(std::string(4999, 'a')), TextRun("e\xCC\x81"
                                                              "bbbb")})};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    Box* box = MainBox(0);
    EXPECT_EQ(box->GetText()->GetLength(), 4999);
    // Spans have to end with the shortened text, or they would point at characters the box doesn't
    // hold.
    for (const Span& s : Spans(box)) EXPECT_LE(s.end, 4999);
    // The emoji takes units 2 and 3. A cut at 3 would split its surrogate pair, so it moves back
    // to 2.
    EXPECT_EQ(ZbkConvert::zbkClusterCut(u"ab\U0001F600", 3), 2u);
}

// Both stroked and filled are f, which makes this a mere text box. The same shape type without
// these settings also gets a picture, as the test of a shape with text shows.
ZbkObject TextBoxShape(int type) {
    ZbkObject o;
    o.objectType = type;
    o.shapeType = "#_x0000_t202";
    o.stroked = "f";
    o.filled = "f";
    o.left = 10;
    o.marginLeft = 20;
    o.marginTop = 30;
    o.width = 90;
    o.height = 60;
    o.lines = {Line({TextRun("box")})};
    return o;
}

TEST_F(ZbkBuildTest, ObjectTextBoxesByKind) {
    ZbkPage p = A4Page();
    ZbkObject plain = TextBoxShape(0);
    plain.textboxStyle = "middle";
    plain.hasInset = true;
    plain.inset = {144, 72, 144, 72};
    plain.rotation = 30;
    plain.fillColor = "#00ff00";
    plain.opacity = "0";  // no background
    plain.strokeWeight = 30;
    plain.strokeColor = "black";
    ZbkObject guide = TextBoxShape(9);
    guide.fillColor = "#0000ff";
    ZbkObject readOnly = TextBoxShape(26);
    ZbkObject other = TextBoxShape(40);
    p.objects = {plain, guide, readOnly, other};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    auto boxes = OfType(0, Orvi::ObjectBase::TYPE_TEXT_BOX);
    ASSERT_EQ(boxes.size(), 5u);
    // A newly created box supplies the library's defaults, so untouched margins and backgrounds
    // can be compared without writing their values into the test.
    std::unique_ptr<Box> fresh(
        static_cast<Box*>(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX)));
    auto* main = static_cast<Box*>(boxes[0]);
    EXPECT_EQ(main->GetRotation(), 0.0f);
    EXPECT_EQ(main->GetGravity(), Box::GRAVITY_TOP);
    EXPECT_EQ(main->GetLeftMargin(), fresh->GetLeftMargin());
    EXPECT_EQ(main->GetTopMargin(), fresh->GetTopMargin());

    auto* b = static_cast<Box*>(boxes[1]);
    EXPECT_EQ(Utf8(b->GetText()), "box");
    EXPECT_FALSE(b->GetTemplateProperty());
    EXPECT_EQ(b->GetGravity(), Box::GRAVITY_CENTER);
    // Insets use the page's units: 144 / 15 = 9.6 pixels at the sides and 72 / 15 = 4.8 at the top
    // and bottom. The border is 30 / 15 = 2 pixels wide and is kept although stroked is f.
    EXPECT_NEAR(b->GetLeftMargin(), 9.6f, 1e-3);
    EXPECT_NEAR(b->GetTopMargin(), 4.8f, 1e-3);
    EXPECT_NEAR(b->GetRightMargin(), 9.6f, 1e-3);
    EXPECT_NEAR(b->GetBottomMargin(), 4.8f, 1e-3);
    EXPECT_FLOAT_EQ(b->GetRotation(), 30.0f);
    // Opacity 0 means that the green fill is never set, so the background stays at the default.
    // The guide box below has no opacity given and gets its blue, even with filled at f.
    EXPECT_EQ(b->GetBackgroundColor(), fresh->GetBackgroundColor());
    EXPECT_NEAR(b->GetLineBorderWidth(), 2.0f, 1e-3);
    EXPECT_EQ(b->GetLineBorderColor(), 0xFF000000u);
    EXPECT_EQ(ExtraInt(b, "Type"), 17);
    EXPECT_FALSE(b->HasExtraDataInt(Str("isGuideLine").get()));
    EXPECT_EQ(b->GetAutoFitOption(), Box::AUTO_FIT_NONE);

    auto* g = static_cast<Box*>(boxes[2]);
    EXPECT_TRUE(g->GetTemplateProperty());
    EXPECT_EQ(g->GetBackgroundColor(), 0xFF0000FFu);
    EXPECT_EQ(ExtraInt(g, "Type"), 17);
    EXPECT_EQ(ExtraInt(g, "isGuideLine"), 1);
    EXPECT_FALSE(g->IsReadOnlyEnabled());

    // Object type 26 is the read-only kind and the only one here with Type 19. Type 9 gives a
    // guide box that can still be edited, and type 0 a box without the guide line entry.
    auto* r = static_cast<Box*>(boxes[3]);
    EXPECT_TRUE(r->IsReadOnlyEnabled());
    EXPECT_EQ(ExtraInt(r, "Type"), 19);
    EXPECT_EQ(ExtraInt(r, "isGuideLine"), 1);

    EXPECT_EQ(ExtraInt(boxes[4], "Type"), 17);  // beyond the known object types: a guide box
}

// ---- Pictures, shapes, videos, cues -------------------------------------------------------

ZbkObject Picture(int type, const std::string& relation) {
    ZbkObject o;
    o.objectType = type;
    o.shapeType = "#_x0000_t75";
    o.left = 10;
    o.marginLeft = 20;
    o.marginTop = 30;
    o.width = 90;
    o.height = 60;
    o.imageRelationId = relation;
    return o;
}

TEST_F(ZbkBuildTest, APictureGetsItsRectangleFileTypeAndBorder) {
    ZbkPage p = A4Page();
    ZbkObject o = Picture(1, PngMedia("media/a.png"));
    o.lineStyle = "simple";
    o.strokeWeight = 15;
    o.strokeColor = "#ff0000";
    o.rotation = 0;
    // The second picture names a file that doesn't exist and adds no object at all, so only one
    // image is expected.
    p.objects = {o, Picture(1, Relation("media/missing.png"))};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    const auto images = OfType(0, Orvi::ObjectBase::TYPE_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    const auto* image = static_cast<const Orvi::ObjectImage*>(images[0]);
    // Positions are in points of 4/3 pixel. Left and marginLeft add up to 30 points, which is 40
    // pixels. The top is 30 points, again 40 pixels, plus the page offset of 144, so 184. The size
    // of 90 by 60 points adds 120 and 80, up to 160 and 264.
    const Orvi::RectF r = image->GetRect();
    EXPECT_NEAR(r.left, 40, 1e-3);
    EXPECT_NEAR(r.top, 184, 1e-3);
    EXPECT_NEAR(r.right, 160, 1e-3);
    EXPECT_NEAR(r.bottom, 264, 1e-3);
    EXPECT_TRUE(HasPicture(image));
    EXPECT_EQ(ExtraInt(image, "Type"), 1);
    EXPECT_EQ(ExtraString(image, "FilePath"), package.partFolder + "media/a.png");
    EXPECT_EQ(image->GetBorderType(), Orvi::ObjectImage::BORDER_TYPE_LINE);
    EXPECT_NEAR(image->GetLineBorderWidth(), 1.0f, 1e-3);
    EXPECT_EQ(image->GetLineBorderColor(), 0xFFFF0000u);
}

TEST_F(ZbkBuildTest, LinkedPicturesAreMapsOnlyForGeoTargets) {
    package.fields.linkTargets = {"http://x", "geo:48.8,2.3"};
    ZbkPage p = A4Page();
    const std::string png = PngMedia("media/a.png");
    // The hyperlink is an index from 0 into linkTargets. 1 is the geo target and makes the picture
    // a map of Type 5, while 0 is a web address and leaves it at Type 1. 99 and -3 lie outside the
    // list and count as no link.
    struct Case {
        int objectType, hyperlink, type;
        std::string geo;
    } cases[] = {{0, 1, 5, "geo:48.8,2.3"}, {0, 0, 1, ""}, {0, 99, 1, ""}, {0, -3, 1, ""}};
    for (const Case& c : cases) {
        ZbkObject o = Picture(c.objectType, png);
        o.hyperlink = c.hyperlink;
        p.objects.push_back(o);
    }
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    const auto images = OfType(0, Orvi::ObjectBase::TYPE_IMAGE);
    ASSERT_EQ(images.size(), std::size(cases));
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ExtraInt(images[i], "Type"), cases[i].type);
        EXPECT_EQ(images[i]->HasExtraDataString(Str("geo").get()), !cases[i].geo.empty());
        if (!cases[i].geo.empty()) {
            EXPECT_EQ(ExtraString(images[i], "geo"), cases[i].geo);
        }
    }
}

ZbkObject Shape(const std::string& type, int width, int height) {
    ZbkObject o;
    o.objectType = 0;
    o.shapeType = type;
    o.width = width;
    o.height = height;
    o.strokeWeight = 15;
    return o;
}

TEST_F(ZbkBuildTest, ConnectorsAndOvalsChooseTheirVariant) {
    // An arrow at the start picks icon 01_03, one at the end 01_02 and none 01_01. An oval takes
    // 02_06 when width and height are equal and 02_09 otherwise. The field grow is the share by
    // which the picture extends past the shape on each side, and 0 marks the lines.
    struct Case {
        std::string type, startArrow, endArrow;
        int width, height;
        std::string icon;
        float grow;
    } cases[] = {
        {"#_x0000_t32", "open", "", 30, 30, "01_03", 0},
        {"#_x0000_t32", "", "open", 30, 30, "01_02", 0},
        {"#_x0000_t32", "", "", 30, 30, "01_01", 0},
        {"#_x0000_t3", "", "", 50, 50, "02_06", 0.4f},
        {"#_x0000_t3", "", "", 50, 30, "02_09", 0.205f},
        {"#_x0000_t1", "", "", 50, 30, "", 0},  // not a known shape
    };
    ZbkPage p = A4Page();
    for (const Case& c : cases) {
        ZbkObject o = Shape(c.type, c.width, c.height);
        o.startArrow = c.startArrow;
        o.endArrow = c.endArrow;
        p.objects.push_back(o);
    }
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    const auto images = OfType(0, Orvi::ObjectBase::TYPE_IMAGE);
    ASSERT_EQ(images.size(), std::size(cases));
    for (size_t i = 0; i < images.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.icon);
        const auto* image = static_cast<const Orvi::ObjectImage*>(images[i]);
        if (c.icon.empty()) {
            // An unknown type still adds its image object, only without page and picture. This
            // keeps images and cases in step, so both can be read with the same index.
            EXPECT_FALSE(image->HasExtraDataString(Str("currentPage").get()));
            EXPECT_FALSE(HasPicture(image));
            continue;
        }
        EXPECT_EQ(ExtraString(image, "currentPage"),
                  "preload/shape/panel_shape_icon_" + c.icon + "_normal.html");
        EXPECT_EQ(ExtraInt(image, "Type"), 7);
        EXPECT_TRUE(HasPicture(image));
        const bool line = c.grow == 0;
        EXPECT_EQ(ExtraInt(image, "shapeType"), line ? 2 : 1);
        EXPECT_EQ(ExtraInt(image, "KeepRatio"), line ? 1 : 0);
        EXPECT_EQ(OorInt(image, "strokeWeight"), 1499);
        if (!line) {
            // Growth applies on both sides, hence the factor 2 below: 50 points are 66.67 pixels,
            // and with 0.4 the picture is 66.67 * 1.8 = 120 pixels wide.
            const float w = c.width * 1.3333333f, h = c.height * 1.3333333f;
            const Orvi::RectF r = image->GetRect();
            EXPECT_NEAR(r.right - r.left, w * (1 + 2 * c.grow), 0.01);
            EXPECT_NEAR(r.bottom - r.top, h * (1 + 2 * c.grow), 0.01);
        } else {
            // A line records the size of the whole note here, not its own size of 40 by 40 pixels.
            EXPECT_EQ(OorInt(image, "madeWidth"), 794);
            EXPECT_EQ(OorInt(image, "madeHeight"), 1411);
        }
    }
}

TEST_F(ZbkBuildTest, AFlippedLineKeepsItsEndPointsAndShapeColoursFollowTheirRules) {
    ZbkPage p = A4Page();
    // The product is 21166 units or 1411 pixels, as high as the note itself, so the y values below
    // need no correction.
    p.height = 11906 * 16 / 9;                      // no offset
    ZbkObject line = Shape("#_x0000_t32", 75, 38);  // (0, 0) to (100, 50.7) pixels
    // The flip swaps the x values of the two ends and leaves their y values alone: the line runs
    // from (99, 0) to (0, 50) instead of from (0, 0) to (99, 50).
    line.flipX = true;
    line.strokeColor = "#00000f";
    ZbkObject filled = Shape("#_x0000_t5", 30, 30);
    filled.fillColor = "#00ff00";
    ZbkObject transparent = filled;
    transparent.opacity = "0";
    p.objects = {line, filled, transparent};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    ASSERT_EQ(builder->offsetY, 0);
    const auto images = OfType(0, Orvi::ObjectBase::TYPE_IMAGE);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(ExtraInt(images[0], "flipState"), 2);
    // The right end, 75 pt, is 99.99999 pixels: truncated.
    EXPECT_EQ(OorInt(images[0], "startX"), 99);
    EXPECT_EQ(OorInt(images[0], "startY"), 0);
    EXPECT_EQ(OorInt(images[0], "endX"), 0);
    EXPECT_EQ(OorInt(images[0], "endY"), 50);
    EXPECT_EQ(OorString(images[0], "strokeColor"), "#00000f");
    // Where no stroke colour is given, black is written with its alpha in front. Given colours are
    // passed on as they were spelled, and opacity 0 replaces the fill by a colour whose alpha is
    // 00.
    EXPECT_EQ(OorString(images[1], "strokeColor"), "#FF000000");
    EXPECT_EQ(OorString(images[1], "fillColor"), "#00ff00");
    EXPECT_EQ(OorString(images[2], "fillColor"), "#00FFFFFF");
}

TEST_F(ZbkBuildTest, EveryShapeTypeIsDrawnAndAMissingShapeFolderDrawsNone) {
    ZbkPage p = A4Page();
    for (int i = 0; i < ZbkConvert::kZbkShapeCount; ++i) {
        ZbkObject o = Shape(ZbkConvert::zbkShapeTypeId(i), 40, 20);
        o.stroked = "t";
        p.objects.push_back(o);
    }
    // The unknown shape comes last, so the index of an image is also the index of its type in the
    // shape table.
    p.objects.push_back(Shape("#_x0000_t1000", 40, 20));  // no such shape
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    auto images = OfType(0, Orvi::ObjectBase::TYPE_IMAGE);
    ASSERT_EQ(images.size(), static_cast<size_t>(ZbkConvert::kZbkShapeCount) + 1);
    for (int i = 0; i < ZbkConvert::kZbkShapeCount; ++i) {
        SCOPED_TRACE(ZbkConvert::zbkShapeTypeId(i));
        EXPECT_TRUE(HasPicture(static_cast<Orvi::ObjectImage*>(images[static_cast<size_t>(i)])));
    }
    EXPECT_FALSE(HasPicture(static_cast<Orvi::ObjectImage*>(images.back())));
    EXPECT_FALSE(images.back()->HasExtraDataInt(Str("Type").get()));

    note->Close(true);
    note.reset();
    // The drawings are read from this folder during the build. Without it the pictures are
    // missing, but the objects and their Type stay. The loop below stops before the last image,
    // because the unknown shape has no Type to compare.
    fs::remove_all(program.path() + "Asset");
    ASSERT_TRUE(Build());
    images = OfType(0, Orvi::ObjectBase::TYPE_IMAGE);
    EXPECT_EQ(images.size(), static_cast<size_t>(ZbkConvert::kZbkShapeCount) + 1);
    for (size_t i = 0; i + 1 < images.size(); ++i) {
        EXPECT_FALSE(HasPicture(static_cast<Orvi::ObjectImage*>(images[i])));
        EXPECT_EQ(ExtraInt(images[i], "Type"), 7);
    }
}

TEST_F(ZbkBuildTest, EveryTableEntryHasItsIconAndTheFirstEntryOfAnIdWins) {
    EXPECT_EQ(ZbkConvert::zbkShapeResourceName(0), "panel_shape_icon_01_01_normal.html");
    EXPECT_EQ(ZbkConvert::zbkShapeResourceName(81), "panel_shape_icon_06_03_normal.html");
    // The entries end at 81, and the index after them gives an empty name instead of reading past
    // the table.
    EXPECT_EQ(ZbkConvert::zbkShapeResourceName(82), "");
    // Several icons can share one id: the test of the connectors draws t32 with three and t3 with
    // two. The lookup returns the first entry, and an id that isn't in the table gives -1.
    EXPECT_EQ(ZbkConvert::zbkShapeIndex("#_x0000_t32"), 0);
    EXPECT_EQ(ZbkConvert::zbkShapeIndex("#_x0000_t3"), 8);
    EXPECT_EQ(ZbkConvert::zbkShapeIndex("#_x0000_t63"), 81);
    EXPECT_EQ(ZbkConvert::zbkShapeIndex("NONE"), -1);
    EXPECT_EQ(ZbkConvert::zbkShapeIndex(""), -1);
}

TEST_F(ZbkBuildTest, AShapeWithTextGetsABoxOverItsPicture) {
    ZbkPage p = A4Page();
    // The type is that of TextBoxShape, but stroked isn't f here, so the object is drawn as a
    // shape and its text goes into a box of its own. The shape without text must get no such box.
    ZbkObject withText = Shape("#_x0000_t202", 40, 20);  // a bordered text box
    withText.lines = {Line({TextRun("label")})};
    withText.textboxStyle = "middle";
    ZbkObject empty = Shape("#_x0000_t5", 40, 20);
    p.objects = {withText, empty};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    EXPECT_EQ(OfType(0, Orvi::ObjectBase::TYPE_IMAGE).size(), 2u);
    const auto boxes = OfType(0, Orvi::ObjectBase::TYPE_TEXT_BOX);
    ASSERT_EQ(boxes.size(), 2u);  // the main box and the label
    auto* label = static_cast<Box*>(boxes[1]);
    EXPECT_EQ(Utf8(label->GetText()), "label");
    EXPECT_EQ(label->GetGravity(), Box::GRAVITY_CENTER);
    EXPECT_EQ(ExtraInt(label, "Type"), 17);
}

TEST_F(ZbkBuildTest, VideosShareTheirPagesTextAndIconCuesComeInAContainer) {
    ZbkPage p = A4Page();
    p.video = "content://video/1";
    const std::string png = PngMedia("media/v.png");
    // Object types 2 and 5 both become videos of Type 12. Each takes the page's one address,
    // whatever its videoId says, and carries no FilePath of the picture.
    ZbkObject v1 = Picture(2, png), v2 = Picture(5, png);
    v1.videoId = 1;
    v2.videoId = 2;
    ZbkObject cue = Picture(3, png);
    cue.width = 150;  // 200 pixels
    cue.rotation = 45;
    p.objects = {v1, v2, cue};
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    const auto images = OfType(0, Orvi::ObjectBase::TYPE_IMAGE);
    // Only the two videos are found on the page itself. The picture of the cue and its mark lie
    // inside the container and aren't listed here.
    ASSERT_EQ(images.size(), 2u);
    for (Orvi::ObjectBase* v : images) {
        EXPECT_EQ(ExtraString(v, "VideoPath"), "content://video/1");
        EXPECT_EQ(OorString(v, "VideoPath"), "content://video/1");
        EXPECT_EQ(ExtraInt(v, "Type"), 12);
        EXPECT_FALSE(v->HasExtraDataString(Str("FilePath").get()));
        EXPECT_EQ(Utf8(v->GetOorInfo()), "com.velmora.mobile.sdk.pen.objectruntime.preload.Video");
    }
    const auto containers = OfType(0, Orvi::ObjectBase::TYPE_CONTAINER);
    ASSERT_EQ(containers.size(), 1u);
    auto* c = static_cast<Orvi::ObjectContainer*>(containers[0]);
    EXPECT_EQ(ExtraInt(c, "Type"), 6);
    EXPECT_EQ(ExtraInt(c, "ListType"), 1);
    EXPECT_EQ(ExtraString(c, "isCue"), "true");
    ASSERT_EQ(c->GetObjectCount(true), 2);
    const Orvi::ObjectBase* picture = c->GetObject(0);
    const Orvi::ObjectBase* mark = c->GetObject(1);
    EXPECT_EQ(ExtraInt(picture, "ContainerID"), 1);
    // The cue was given 45 degrees, yet the picture inside must report 0, so the rotation isn't
    // set on this child.
    EXPECT_EQ(picture->GetRotation(), 0.0f);
    EXPECT_EQ(ExtraString(mark, "iconCue"), "true");
    const Orvi::RectF pr = picture->GetRect(), mr = mark->GetRect();
    EXPECT_NEAR(pr.right - pr.left, 200, 1e-3);
    // The mark is a square of 40 pixels, here a fifth of the picture's 200, and shares its lower
    // right corner.
    EXPECT_NEAR(mr.right - mr.left, 40, 1e-3);
    EXPECT_NEAR(mr.bottom - mr.top, 40, 1e-3);
    EXPECT_NEAR(mr.right, pr.right, 1e-3);
    EXPECT_NEAR(mr.bottom, pr.bottom, 1e-3);
}

// ---- Deferred images ------------------------------------------------------------------------

TEST_F(ZbkBuildTest, OnlyThePagesLastDeferredImageIsPlacedAboveItsStrokes) {
    ZbkPage p = A4Page();
    ZbkObject first = Picture(1, PngMedia("media/first.png"));
    first.insertImageType = 2;
    ZbkObject second = Picture(1, PngMedia("media/second.png"));
    second.insertImageType = 2;
    // An insertImageType of 2 holds a picture back until the page's strokes have been added. There
    // is room for one such picture on a page, so the two make a single object, which follows the
    // stroke in the list.
    p.objects = {first, second};
    WriteFile(package.partFolder + "h.xml",
              "<stroke type=\"0\" color=\"0\" alpha=\"255\" width=\"1\">"
              "<event x=\"1\" y=\"1\" pressure=\"1\" event_time=\"1\"/></stroke>");
    p.drawHistoryRelationId = Relation("h.xml");
    package.document.pages = {p};
    ASSERT_TRUE(Build());
    const auto objects = Objects(0);
    ASSERT_EQ(objects.size(), 3u);  // main box, stroke, deferred image
    EXPECT_EQ(objects[1]->GetType(), Orvi::ObjectBase::TYPE_STROKE);
    const auto* image = static_cast<const Orvi::ObjectImage*>(objects[2]);
    EXPECT_EQ(image->GetType(), Orvi::ObjectBase::TYPE_IMAGE);
    EXPECT_TRUE(image->GetTransparency());
    EXPECT_EQ(ExtraInt(image, "Type"), 1);
    EXPECT_TRUE(HasPicture(image));
}

TEST_F(ZbkBuildTest, CompressedBitmapsDecodeInMemoryWithinTheirLimits) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};  // two BGRA pixels
    // A bitmap needs exactly width * height * 4 bytes. 2 by 1 is 8 and fits, while short declares
    // 16 and long 4 for the same 8 bytes. The sides of huge ask for 2^34 bytes, which would come
    // out as 0 in 32 bits. The bomb needs 1024 bytes but inflates to 4 MiB.
    struct Case {
        const char* name;
        std::string bytes;
        bool picture;
    } cases[] = {
        {"good", DeflatedDib(2, 1, pixels), true},
        {"zero", DeflatedDib(0, 0, {}), false},
        {"negative", DeflatedDib(-2, 1, pixels), false},
        {"huge", DeflatedDib(65536, 65536, pixels), false},
        {"short", DeflatedDib(2, 2, pixels), false},
        {"long", DeflatedDib(1, 1, pixels), false},
        {"cut", DeflatedDib(2, 1, pixels, 6), false},
        {"bomb", DeflatedDib(16, 16, std::vector<uint8_t>(4 << 20, 0)), false},
        {"garbage", "not deflate at all", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = package.partFolder + "media/" + c.name + ".zdib";
        WriteFile(path, c.bytes);
        int w = 0, h = 0;
        const std::vector<uint8_t> out = ZbkConvert::decodeZbkDib(path, &w, &h);
        EXPECT_EQ(!out.empty(), c.picture);
        if (c.picture) {
            EXPECT_EQ(w, 2);
            EXPECT_EQ(h, 1);
            // Red and blue change places: the BGRA pixel 1, 2, 3, 4 becomes the RGBA pixel 3, 2,
            // 1, 4.
            EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
        }
    }

    ZbkPage good = A4Page(), bad = A4Page();
    ZbkObject o = Picture(1, Relation("media/good.zdib"));
    o.insertImageType = 2;
    good.objects = {o};
    o.imageRelationId = Relation("media/huge.zdib");
    bad.objects = {o};
    package.document.pages = {good, bad};
    ASSERT_TRUE(Build());
    for (int i = 0; i < 2; ++i) {
        const auto images = OfType(i, Orvi::ObjectBase::TYPE_IMAGE);
        ASSERT_EQ(images.size(), 1u);
        // A bitmap that can't be decoded still leaves its image object on the page, only without a
        // picture, and doesn't fail the build.
        EXPECT_EQ(HasPicture(static_cast<Orvi::ObjectImage*>(images[0])), i == 0);
    }
    // The bitmap is unpacked in memory, so no .dib may appear beside the source, and the source
    // itself has to stay.
    EXPECT_FALSE(fs::exists(package.partFolder + "media/good.dib"));
    EXPECT_TRUE(fs::exists(package.partFolder + "media/good.zdib"));
}

}  // namespace
