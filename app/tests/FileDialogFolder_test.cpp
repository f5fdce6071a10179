// Where the file dialogs start: the folder last chosen for the kind, else a preferred folder,
// else home; a stored value that is no folder (gone, relative, a file) is never used.

#include "Common/FileDialogFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUuid>
#include <filesystem>

#include "kavel_test/TempDir.h"

namespace {

class FileDialogFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldHome_ = qgetenv("HOME");
        home_ = QString::fromStdString(dir_.path() + "/home");
        QDir().mkpath(home_);
        qputenv("HOME", home_.toUtf8());
        kind_ = QStringLiteral("Test") + QUuid::createUuid().toString(QUuid::Id128);
    }
    void TearDown() override {
        QSettings().remove(QStringLiteral("FileDialogs/") + kind_);
        qputenv("HOME", oldHome_);
    }
    QString Made(const QString& name) {
        const QString path = QString::fromStdString(dir_.path()) + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    void Store(const QString& value) {
        QSettings().setValue(QStringLiteral("FileDialogs/") + kind_, value);
    }

    kavel_test::TempDir dir_;
    QByteArray oldHome_;
    QString home_;
    QString kind_;
};

}  // namespace

TEST_F(FileDialogFolderTest, NothingRememberedStartsAtHomeNeverInTheWorkingFolder) {
    const QString working = QDir::currentPath();
    ASSERT_NE(working, home_);
    EXPECT_EQ(FileDialogStartFolder(kind_), home_);
    // A preferred folder that is there comes before home; one that is not, does not.
    const QString pictures = Made(QStringLiteral("Pictures"));
    EXPECT_EQ(FileDialogStartFolder(kind_, pictures), pictures);
    EXPECT_EQ(FileDialogStartFolder(kind_, pictures + QStringLiteral("/gone")), home_);
    EXPECT_EQ(FileDialogStartFolder(kind_, QStringLiteral("relative")), home_);
}

TEST_F(FileDialogFolderTest, TheFolderOfTheLastChoiceIsWhereTheNextStarts) {
    const QString photos = Made(QStringLiteral("Photos"));
    QFile file(photos + QStringLiteral("/sea.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    RememberFileDialogFolder(kind_, photos + QStringLiteral("/sea.jpg"));
    EXPECT_EQ(FileDialogStartFolder(kind_), photos);
    EXPECT_EQ(FileDialogStartFolder(kind_, Made(QStringLiteral("Pictures"))), photos);
    // A chosen folder is remembered itself.
    const QString notes = Made(QStringLiteral("Notes/2012"));
    RememberFileDialogFolder(kind_, notes);
    EXPECT_EQ(FileDialogStartFolder(kind_), notes);
    // No choice, or a relative one, keeps what was remembered.
    RememberFileDialogFolder(kind_, QString());
    RememberFileDialogFolder(kind_, QStringLiteral("elsewhere/x.jpg"));
    EXPECT_EQ(FileDialogStartFolder(kind_), notes);
    // Other kinds keep their own.
    const QString other = kind_ + QStringLiteral("Other");
    EXPECT_EQ(FileDialogStartFolder(other), home_);
    QSettings().remove(QStringLiteral("FileDialogs/") + other);
}

TEST_F(FileDialogFolderTest, AStoredValueThatIsNoFolderIsNotUsed) {
    const QString gone = Made(QStringLiteral("Gone"));
    RememberFileDialogFolder(kind_, gone);
    ASSERT_EQ(FileDialogStartFolder(kind_), gone);
    std::filesystem::remove_all(gone.toStdString());
    EXPECT_EQ(FileDialogStartFolder(kind_), home_);
    const QString file = Made(QStringLiteral("Plain")) + QStringLiteral("/file.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const QString& stored : {QStringLiteral("relative/folder"), QStringLiteral(""), file,
                                  QStringLiteral("../../etc")}) {
        SCOPED_TRACE(stored.toStdString());
        Store(stored);
        EXPECT_EQ(FileDialogStartFolder(kind_), home_);
    }
    // A path with dots is used cleaned.
    const QString plain = Made(QStringLiteral("Plain"));
    Store(plain + QStringLiteral("/../Plain/"));
    EXPECT_EQ(FileDialogStartFolder(kind_), plain);
}
