/*
 * Checks the tables of ICU bidi and script functions that the ICUEngine singleton hands out. One
 * test looks for unset entries, and the next two call through the tables as a caller would, from
 * opening a handle to closing it. The last shows that both getters return null while a switch
 * object lives. The tests share one engine, so that switch must not outlive its test.
 */
#include "Text/ICUEngine/ICUEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Text/ICUEngine/ICUEngineSwitch.h"

namespace {

using Orvi::ICUEngine;

TEST(ICUEngine, TablesHoldEveryFunction) {
    ICUEngine* engine = ICUEngine::GetInstance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine, ICUEngine::GetInstance());
    const Orvi::ICUBidiFunctions* bidi = engine->GetBidiFunctions();
    const Orvi::ICUScriptFunctions* script = engine->GetScriptFunctions();
    ASSERT_NE(bidi, nullptr);
    ASSERT_NE(script, nullptr);
    // The signatures differ, so each entry is cast to fit one array. A failure prints the index in
    // this list: 0 to 21 are bidi entries and 22 to 27 script entries.
    const void* entries[] = {
        (void*)bidi->open,
        (void*)bidi->close,
        (void*)bidi->setContext,
        (void*)bidi->setPara,
        (void*)bidi->setLine,
        (void*)bidi->getDirection,
        (void*)bidi->getBaseDirection,
        (void*)bidi->getText,
        (void*)bidi->getLength,
        (void*)bidi->getLogicalRun,
        (void*)bidi->getLevelAt,
        (void*)bidi->getLevels,
        (void*)bidi->countRuns,
        (void*)bidi->getVisualRun,
        (void*)bidi->getVisualIndex,
        (void*)bidi->getLogicalIndex,
        (void*)bidi->getLogicalMap,
        (void*)bidi->getVisualMap,
        (void*)bidi->getResultLength,
        (void*)bidi->writeReordered,
        (void*)bidi->reorderVisual,
        (void*)bidi->reorderLogical,
        (void*)script->getScript,
        (void*)script->isRightToLeft,
        (void*)script->openRun,
        (void*)script->nextRun,
        (void*)script->closeRun,
        (void*)script->getShortName,
    };
    for (size_t i = 0; i < std::size(entries); ++i) EXPECT_NE(entries[i], nullptr) << i;
}

// What the layout asks of the bidi table: the paragraph's base direction and the visual place
// of each character.
TEST(ICUEngine, BidiTableOrdersMixedText) {
    const Orvi::ICUBidiFunctions* bidi = ICUEngine::GetInstance()->GetBidiFunctions();
    ASSERT_NE(bidi, nullptr);
    // map[i] is the visual place of character i. In the first case the Hebrew letters at 3 and 4
    // go to 4 and 3; in the third the digits keep their own order, 0 then 1, at the left end of a
    // right-to-left line.
    struct {
        std::u16string text;
        UBiDiDirection base;
        std::vector<int32_t> map;
    } cases[] = {
        {u"ab \u05D0\u05D1", UBIDI_LTR, {0, 1, 2, 4, 3}},
        {u"\u05D0\u05D1 ab", UBIDI_RTL, {4, 3, 2, 0, 1}},
        {u"\u0627\u0628 12", UBIDI_RTL, {4, 3, 2, 0, 1}},
        {u"123", UBIDI_NEUTRAL, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        const int32_t length = int32_t(c.text.size());
        EXPECT_EQ(bidi->getBaseDirection(c.text.data(), length), c.base);
        UErrorCode error = U_ZERO_ERROR;
        UBiDi* para = bidi->open();
        ASSERT_NE(para, nullptr);
        // UBIDI_DEFAULT_LTR takes the direction from the first strong character and falls back to
        // left to right, so "123" stays in order. ICU keeps the text pointer, not a copy, so the
        // string must outlive para.
        bidi->setPara(para, c.text.data(), length, UBIDI_DEFAULT_LTR, nullptr, &error);
        ASSERT_TRUE(U_SUCCESS(error)) << u_errorName(error);
        std::vector<int32_t> map(c.text.size(), -1);
        bidi->getLogicalMap(para, map.data(), &error);
        ASSERT_TRUE(U_SUCCESS(error)) << u_errorName(error);
        EXPECT_EQ(map, c.map);
        bidi->close(para);
    }
}

TEST(ICUEngine, ScriptTableSplitsTextIntoScriptRuns) {
    const Orvi::ICUScriptFunctions* script = ICUEngine::GetInstance()->GetScriptFunctions();
    ASSERT_NE(script, nullptr);
    // Common characters (space, digits, punctuation) join the run around them.
    const std::u16string text = u"Ab 1\u05D0\u05D1, \u4E2D\u6587\u0E01";
    UErrorCode error = U_ZERO_ERROR;
    UScriptRun* run = script->openRun(text.data(), int32_t(text.size()), &error);
    ASSERT_TRUE(U_SUCCESS(error)) << u_errorName(error);
    struct Run {
        int32_t start, limit;
        UScriptCode code;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;
    int32_t start = 0, limit = 0;
    UScriptCode code = USCRIPT_INVALID_CODE;
    while (script->nextRun(run, &start, &limit, &code)) runs.push_back({start, limit, code});
    script->closeRun(run);
    // limit is one past the last character. The space and digit at 2 and 3 stay with Latin, the
    // comma and space at 6 and 7 with Hebrew, so the runs leave no gap.
    const std::vector<Run> expected = {{0, 4, USCRIPT_LATIN},
                                       {4, 8, USCRIPT_HEBREW},
                                       {8, 10, USCRIPT_HAN},
                                       {10, 11, USCRIPT_THAI}};
    EXPECT_EQ(runs, expected);
    EXPECT_TRUE(script->isRightToLeft(USCRIPT_HEBREW));
    EXPECT_FALSE(script->isRightToLeft(USCRIPT_LATIN));
    EXPECT_STREQ(script->getShortName(USCRIPT_ARABIC), "Arab");
    EXPECT_EQ(script->getScript(0x0E01, &error), USCRIPT_THAI);
}

TEST(ICUEngine, TheSwitchEmptiesBothTablesUntilItIsReleased) {
    ICUEngine* engine = ICUEngine::GetInstance();
    ASSERT_NE(engine, nullptr);
    {
        // The block bounds the switch's life: the tables come back when it is destroyed at the
        // closing brace.
        Orvi::ICUTablesEmptiedForTest emptied;
        EXPECT_EQ(engine->GetBidiFunctions(), nullptr);
        EXPECT_EQ(engine->GetScriptFunctions(), nullptr);
    }
    EXPECT_NE(engine->GetBidiFunctions(), nullptr);
    EXPECT_NE(engine->GetScriptFunctions(), nullptr);
}

}  // namespace
