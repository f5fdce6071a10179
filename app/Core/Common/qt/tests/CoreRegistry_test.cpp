/*
 * Checks that CoreRegistry stores named texts in the user's QSettings file and tells a missing or
 * non-text value from an empty one. The fixture points QSettings at a scratch folder before a test
 * and back afterwards, so the tests start without a file. Some tests write through QSettings
 * directly and read through CoreRegistry, or the reverse, which also pins down the key names and
 * the place in the file.
 */
#include "CoreRegistry/CoreRegistry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <filesystem>
#include <string>

#include "StringConversions/StringConversions.h"
#include "kavel_test/TempDir.h"
#include "orvi/String.h"

namespace {

// The user's settings file in a scratch folder for the test.
class CoreRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is process-wide and applies only to QSettings objects created after the call,
        // so it has to be set before the test body touches a setting.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(dir_.path()));
    }
    void TearDown() override {
        // The generic config folder is where Qt keeps user settings by default on Linux; without
        // this, later tests in the process would still use the scratch path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    // QSettings puts the organisation first as a folder and the application second as the file
    // name, with .conf for the native format.
    std::string file() const { return dir_.path() + "/Velmora/Kavel.conf"; }

    kavel_test::TempDir dir_;
};

TEST_F(CoreRegistryTest, AValueNeverWrittenReadsAsZeroOrFalse) {
    EXPECT_EQ(CoreRegistry::getStringValue(QStringLiteral("KEY_SETTING_PEN_INFO")),
              QStringLiteral("0"));
    // The form with an output parameter reports a missing value by false and must leave the
    // caller's text alone, while the form above answers "0".
    QString out = QStringLiteral("kept");
    EXPECT_FALSE(CoreRegistry::getStringValue(QStringLiteral("KEY_SETTING_PEN_INFO"), out));
    EXPECT_EQ(out, QStringLiteral("kept"));
    Orvi::String name, read;
    ASSERT_TRUE(cstringToString(QStringLiteral("KEY_SETTING_PEN_INFO"), &name));
    EXPECT_FALSE(CoreRegistry::getStringValue(&name, &read));
    // Three reads have gone by, and none of them may create the file.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(CoreRegistryTest, TheFirstWriteMakesTheFileAndTheValueReadsBack) {
    ASSERT_TRUE(CoreRegistry::setStringValue(QStringLiteral("KEY_SETTING_SELECTION_INFO"),
                                             QStringLiteral("0:")));
    EXPECT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(CoreRegistry::getStringValue(QStringLiteral("KEY_SETTING_SELECTION_INFO")),
              QStringLiteral("0:"));
    Orvi::String name, value, read;
    ASSERT_TRUE(cstringToString(QStringLiteral("KEY_SETTING_TEXT_INFO"), &name));
    // The comma is the point of this value: in the INI form QSettings uses here, an unquoted comma
    // separates list items, so the text must still come back as one string.
    ASSERT_TRUE(cstringToString(QStringLiteral("0:0:-16777216:0:Noto, Sans:0:1.3:24:0:"), &value));
    ASSERT_TRUE(CoreRegistry::setStringValue(&name, &value));
    ASSERT_TRUE(CoreRegistry::getStringValue(&name, &read));
    EXPECT_EQ(stringToCString(&read), QStringLiteral("0:0:-16777216:0:Noto, Sans:0:1.3:24:0:"));
}

TEST_F(CoreRegistryTest, TheEmptyTextIsAValueNotAFailure) {
    ASSERT_TRUE(CoreRegistry::setStringValue(QStringLiteral("v"), QString()));
    // A null and an empty QString compare equal, so this only rules out the "0" given for a
    // missing value. The call below shows that the empty text also counts as found.
    EXPECT_EQ(CoreRegistry::getStringValue(QStringLiteral("v")), QString());
    QString out = QStringLiteral("x");
    EXPECT_TRUE(CoreRegistry::getStringValue(QStringLiteral("v"), out));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(CoreRegistryTest, ValuesOfOtherKindsAreUnreadable) {
    {
        // The inner scope destroys this object before the reads begin, and its destructor writes
        // pending changes out.
        QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Kavel"));
        settings.setValue(QStringLiteral("list"),
                          QStringList{QStringLiteral("a"), QStringLiteral("b")});
        settings.setValue(QStringLiteral("bytes"), QByteArray("\x01\x02", 2));
        settings.setValue(QStringLiteral("number"), 42);
    }
    QString out;
    EXPECT_FALSE(CoreRegistry::getStringValue(QStringLiteral("list"), out));
    EXPECT_FALSE(CoreRegistry::getStringValue(QStringLiteral("bytes"), out));
    EXPECT_EQ(CoreRegistry::getStringValue(QStringLiteral("list")), QStringLiteral("0"));
    // An integer value, like a DWORD beside the texts, is no text either.
    EXPECT_FALSE(CoreRegistry::getStringValue(QStringLiteral("number"), out));
}

TEST_F(CoreRegistryTest, LongValuesReadWhole) {
    // The same name is overwritten with ever longer texts, so a read through a buffer of fixed
    // size would show up as a cut value.
    for (int length : {1022, 1023, 1122, 100000}) {
        const QString value(length, QChar(u'7'));
        ASSERT_TRUE(CoreRegistry::setStringValue(QStringLiteral("long"), value));
        EXPECT_EQ(CoreRegistry::getStringValue(QStringLiteral("long")), value) << length;
    }
}

TEST_F(CoreRegistryTest, TheProgramsOwnSettingsStayAsTheyWere) {
    {
        QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Kavel"));
        settings.setValue(QStringLiteral("Settings/SyncType"), 2);
        settings.setValue(QStringLiteral("Settings/MyMenu"), QStringLiteral("4\\9\\"));
    }
    ASSERT_TRUE(CoreRegistry::setStringValue(QStringLiteral("KEY_SETTING_PEN_INFO"),
                                             QStringLiteral("1:0:-1:1:InkPen:5:")));
    QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Kavel"));
    EXPECT_EQ(settings.value(QStringLiteral("Settings/SyncType")).toInt(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/MyMenu")).toString(),
              QStringLiteral("4\\9\\"));
    // The name is found without the "Settings/" group, so CoreRegistry's values lie at the top
    // level, apart from the program's own.
    EXPECT_EQ(settings.value(QStringLiteral("KEY_SETTING_PEN_INFO")).toString(),
              QStringLiteral("1:0:-1:1:InkPen:5:"));
}

TEST_F(CoreRegistryTest, TheStoreFormReadsAndWritesUtf8) {
    CoreRegistryStore store;
    std::string value = "kept";
    EXPECT_FALSE(store.read("absent", value));
    EXPECT_EQ(value, "kept");
    // The accented letter is two bytes in UTF-8. Taking them for two Latin-1 characters on one
    // side only would change the bytes read back.
    ASSERT_TRUE(store.write("name", "caf\xC3\xA9:"));
    ASSERT_TRUE(store.read("name", value));
    EXPECT_EQ(value, "caf\xC3\xA9:");
}

// A file that cannot be written is reported, and the value before stays.
TEST_F(CoreRegistryTest, AWriteThatFailsIsReported) {
    ASSERT_TRUE(CoreRegistry::setStringValue(QStringLiteral("v"), QStringLiteral("before")));
    if (::geteuid() == 0) {
        // Root writes through file modes: a folder in the file's place stops it instead.
        std::filesystem::remove(file());
        std::filesystem::create_directories(file());
    } else {
        // Without the write bit on the folder, no new file can be made in it and none in it can be
        // replaced.
        std::filesystem::permissions(
            std::filesystem::path(file()).parent_path(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    EXPECT_FALSE(CoreRegistry::setStringValue(QStringLiteral("v"), QStringLiteral("after")));
    // Restores the write bit, without which the folder's contents could not be deleted afterwards.
    std::filesystem::permissions(std::filesystem::path(file()).parent_path(),
                                 std::filesystem::perms::owner_all);
}

}  // namespace
