#include "RefreshQt.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "LibraryOpsFixture.h"
#include "Refresh/LibraryWalk.h"
#include "Refresh/Refresh.h"

namespace {

using namespace library_ops;

using RefreshQtTest = LibraryOpsTest;

class Listener : public ControlCore::ProgressUpdateListener {
public:
    void onProgressUpdate(const std::string& path, int32_t, int32_t) override {
        paths.push_back(path);
    }
    std::vector<std::string> paths;
};

TEST_F(RefreshQtTest, FormsForwardWithUtf8Paths) {
    const std::string folder = Folder(data() + "/Ünïcödé 폴더");
    const std::string note = Note(folder + "/노트 ✓.kvx", MakeContent(2));
    Listener listener;
    ControlCore::RefreshQt refresh;
    ASSERT_TRUE(refresh.init(&listener));
    refresh.addLocalFile(QString::fromStdString(folder));
    refresh.addLocalFile(QString::fromStdString(note));
    EXPECT_EQ(refresh.localFileList(), (std::vector<std::string>{folder, note}));
    ASSERT_TRUE(refresh.refresh(QString::fromStdString(data())));
    EXPECT_EQ(listener.paths, (std::vector<std::string>{folder, note}));
    FileRecord row;
    ASSERT_TRUE(Live(note, row));
    EXPECT_EQ(row.FolderPath, folder + "/");
    EXPECT_EQ(Pages(note).size(), 2u);

    // An empty text is an empty folder, which the refresh refuses.
    EXPECT_FALSE(refresh.refresh(QString()));
}

}  // namespace
