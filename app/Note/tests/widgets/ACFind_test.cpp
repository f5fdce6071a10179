#include "Note/ACFind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ACFindHangulAware, MatchesAsTheUserStillComposes) {
    const struct {
        const char16_t* candidate;
        const char16_t* typed;
        int expected;
    } cases[] = {
        {u"TAG", u"TA", 0},
        {u"DATA", u"TA", 2},
        {u"DATA", u"TX", -1},
        // A syllable without a final: any final may follow.
        {u"한국", u"하", 0},
        {u"할일", u"하", 0},
        // A final that can still move on to the next syllable.
        {u"한국", u"한", 0},
        {u"하나", u"한", 0},
        {u"할일", u"한", -1},
        {u"핞", u"한", 0},  // ㄴ can still become ㄶ
        // Vowels that can still grow: ㅗ into ㅘ, ㅡ into ㅢ.
        {u"과제", u"고", 0},
        {u"희망", u"흐", 0},
        {u"기", u"고", -1},
        // A double final splits.
        {u"닭", u"닭", 0},
        {u"달구지", u"닭", 0},
        {u"달나라", u"닭", -1},
        {u"값", u"갑", 0},
        {u"가보", u"갑", 0},
        // A consonant letter alone matches the first syllable it begins; a final-only letter and
        // a vowel letter match nothing.
        {u"하나", u"ㅎ", 0},
        {u"나하", u"ㅎ", -1},
        {u"따로", u"ㄸ", 0},
        {u"가", u"ㄳ", -1},
        {u"아", u"ㅏ", -1},
        // Only the first occurrence of the rest of the pattern is tried.
        {u"가나가다", u"가다", -1},
        {u"나가다", u"가다", 1},
        // A short candidate: the composing unit would lie past its end.
        {u"가", u"가나", -1},
        {u"하", u"한", -1},
        // Next to the Hangul blocks, exact comparison.
        {u"\u3130\u3164", u"\u3164", 1},
        {u"\uABFF", u"\uABFF", 0},
        {u"\uD7A4", u"\uD7A4", 0},
        {u"", u"가", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::u16string(c.typed).size());
        EXPECT_EQ(ACFind::FindHangulAware(c.candidate, c.typed), c.expected)
            << "candidate units " << std::u16string(c.candidate).size();
    }
}

TEST(ACFindHangulAware, NeverLooksPastTheCandidatesEnd) {
    // The candidate is the first unit of a longer buffer: what follows it is not part of it.
    const char16_t buffer[] = {u'가', u'나', u'다'};
    const std::u16string_view shortCandidate(buffer, 1);
    EXPECT_EQ(ACFind::FindHangulAware(shortCandidate, u"가나"), -1);
    EXPECT_EQ(ACFind::FindHangulAware(std::u16string_view(buffer, 2), u"가나"), 0);
    // The moving final's next syllable lies past the end too.
    const char16_t moved[] = {u'하', u'나'};
    EXPECT_EQ(ACFind::FindHangulAware(std::u16string_view(moved, 1), u"한"), -1);
    EXPECT_EQ(ACFind::FindHangulAware(std::u16string_view(moved, 2), u"한"), 0);
}

TEST(ACFindHangulAware, LoneSurrogatesCompareExactly) {
    const char16_t high = 0xD800;
    const char16_t low = 0xDC00;
    EXPECT_EQ(ACFind::FindHangulAware(std::u16string{u'x', high}, std::u16string{high}), 1);
    EXPECT_EQ(ACFind::FindHangulAware(std::u16string{low, u'가'}, std::u16string{low, u'가'}), 0);
    EXPECT_EQ(ACFind::FindHangulAware(std::u16string{high}, std::u16string{low}), -1);
}

TEST(ACFindHangulAware, LongCandidatesAndPatternsKeepTheirLimits) {
    std::u16string candidate(ACFind::kLongCandidate - 1, u'한');
    EXPECT_EQ(ACFind::FindHangulAware(candidate, u"하"), 0);
    candidate.push_back(u'한');
    EXPECT_EQ(ACFind::FindHangulAware(candidate, u"하"), -1);
    // A pattern of 255 units or more counts as its first unit when that unit composes.
    const std::u16string longPattern(ACFind::kLongPattern, u'하');
    EXPECT_EQ(ACFind::FindHangulAware(u"한국", longPattern), 0);
    EXPECT_EQ(ACFind::FindHangulAware(u"한국", longPattern.substr(0, 254)), -1);
    // A long pattern ending in Latin text is compared whole.
    std::u16string latin(256, u'a');
    EXPECT_EQ(ACFind::FindHangulAware(u"aaa", latin), -1);
    EXPECT_EQ(ACFind::FindHangulAware(latin + u"b", latin), 0);
}

TEST(ACFindWordBounds, FindTheWordAroundTheCaret) {
    // a0 b1 ,2 #3 c4 d5 ' '6 e7 f8
    const std::u16string text = u"ab,#cd ef";
    const std::u16string_view separators = u", ";
    const struct {
        int n;
        bool excludePrefix;
        int left;
    } lefts[] = {
        {5, false, 3}, {5, true, 4},   {1, false, 0},
        {2, false, 3}, {-1, false, 0},  // the caret at the start
        {9, false, 7}, {40, false, 7}, {8, false, 7},
    };
    for (const auto& c : lefts) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ACFind::FindSepLeftPos(text, separators, u'#', c.n, c.excludePrefix), c.left);
    }
    EXPECT_EQ(ACFind::FindSepLeftPos(u"a", separators, u'#', 1, false), 0);
    // The caret at the start: nothing before the text is read.
    const char16_t buffer[] = {u'#', u'a', u'b'};
    const std::u16string_view afterPrefix(buffer + 1, 2);
    EXPECT_EQ(ACFind::FindSepLeftPos(afterPrefix, separators, u'#', -1, false), 0);
    EXPECT_EQ(ACFind::FindSepLeftPos(afterPrefix, separators, u'#', -1, true), 0);
    EXPECT_EQ(ACFind::FindSepLeftPos(u"", separators, u'#', 0, false), 0);
    EXPECT_EQ(ACFind::FindSepLeftPos(u"ab cd", separators, 0, 4, false), 3);

    const struct {
        int n;
        int right;
    } rights[] = {{0, 2}, {4, 6}, {7, 9}, {9, 9}, {-3, 2}};
    for (const auto& c : rights) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ACFind::FindSepRightPos(text, separators, c.n), c.right);
    }
    EXPECT_EQ(ACFind::FindSepLeftPos2(text, u'#', 5), 1);
    EXPECT_EQ(ACFind::FindSepLeftPos2(text, u'#', 2), 0);
    EXPECT_EQ(ACFind::FindSepLeftPos2(text, u'#', -1), 0);
    EXPECT_EQ(ACFind::FindSepLeftPos2(u"#", u'#', 0), 0);
}

}  // namespace
