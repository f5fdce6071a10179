/*
 * Sends text through the conversions and back, then checks the edge cases: empty, null and never
 * constructed strings, a target already in use, and text with a NUL inside.
 */
#include "StringConversions/StringConversions.h"

#include <gtest/gtest.h>

#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

TEST(StringConversions, CarryTextOutsideTheBmpBothWays) {
    // The last character lies above U+FFFF, so it takes two UTF-16 units and four UTF-8 bytes; a
    // conversion working unit by unit would break it.
    const QString text = QStringLiteral("Notiz \u00e9\u4e2d \U0001F58A");
    Orvi::String sdk;
    ASSERT_TRUE(cstringToString(text, &sdk));
    EXPECT_EQ(stringToCString(&sdk), text);
    EXPECT_EQ(stdStringToCString(stringToStdString(&sdk)), text);
    EXPECT_EQ(cstringToAnsi(text), text.toUtf8().toStdString());
    EXPECT_EQ(ansiToCString(cstringToAnsi(text).c_str()), text);
}

TEST(StringConversions, EmptyNullAndConstructedStrings) {
    Orvi::String empty;
    ASSERT_TRUE(cstringToString(QString(), &empty));
    // Empty text still constructs the String, unlike the one below that is never constructed.
    ASSERT_NE(empty.GetPointer(), nullptr);
    EXPECT_EQ(stringToCString(&empty), QString());

    Orvi::String never;
    EXPECT_EQ(stringToCString(&never), QString());
    EXPECT_EQ(stringToCString(nullptr), QString());
    EXPECT_EQ(stringToStdString(nullptr), std::string());
    EXPECT_EQ(ansiToCString(nullptr), QString());
    EXPECT_FALSE(cstringToString(QStringLiteral("x"), nullptr));

    // A String already constructed keeps its text.
    Orvi::String kept;
    ASSERT_TRUE(kept.Construct("first"));
    EXPECT_FALSE(cstringToString(QStringLiteral("second"), &kept));
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::ErrorCodes::E_ALREADY_INIT);
    EXPECT_EQ(stringToCString(&kept), QStringLiteral("first"));

    // Text ends at its first NUL, as the SDK's does.
    Orvi::String cut;
    // The explicit length of 5 carries the NUL and "cd" into the QString, so the cut happens in
    // the conversion.
    ASSERT_TRUE(cstringToString(QString::fromUtf16(u"ab\0cd", 5), &cut));
    EXPECT_EQ(stringToCString(&cut), QStringLiteral("ab"));
}

}  // namespace
