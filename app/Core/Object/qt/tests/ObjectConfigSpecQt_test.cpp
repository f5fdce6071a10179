/*
 * Checks that the Qt texts of the object keys match the core table, and that values outside the
 * table give an empty text.
 */
#include "ObjectConfigSpecQt/ObjectConfigSpecQt.h"

#include <gtest/gtest.h>

#include "kavel_test/Text.h"
#include "orvi/String.h"

namespace {

TEST(ObjectConfigSpecQt, EachKeyHasTheTextOfTheTable) {
    for (int i = 0; i < ObjectConfigSpec::KEY_COUNT; ++i) {
        const auto key = static_cast<ObjectConfigSpec::Key>(i);
        EXPECT_EQ(ObjectConfigSpecQt::text(key).toStdU16String(),
                  kavel_test::Units(ObjectConfigSpec::string(key)))
            << i;
    }
    EXPECT_EQ(ObjectConfigSpecQt::text(ObjectConfigSpec::VOICE_FILE_PATH),
              QStringLiteral("filePath"));
    // Two keys may share one text, so a text does not identify its key.
    EXPECT_EQ(ObjectConfigSpecQt::text(ObjectConfigSpec::LIST_TYPE),
              ObjectConfigSpecQt::text(ObjectConfigSpec::LIST_TYPE_2));
    // One value below the first key and one past the last.
    EXPECT_TRUE(ObjectConfigSpecQt::text(static_cast<ObjectConfigSpec::Key>(-1)).isEmpty());
    EXPECT_TRUE(ObjectConfigSpecQt::text(ObjectConfigSpec::KEY_COUNT).isEmpty());
}

}  // namespace
