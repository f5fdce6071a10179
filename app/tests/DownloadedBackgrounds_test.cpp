/*
 * Lays out small trees of package folders in a scratch directory, has LoadDownloaded scan them and
 * checks the resulting entries and counters. Together the tests fix which folders count as
 * packages, how a file name picks the thumbnail, preview or background slot, and how far below a
 * package the scan reaches. ByFolder turns the scanned list into a map, so the checks do not
 * depend on the order in which the file system returns the folders. The picture files hold plain
 * words instead of image data, so an entry rests on names and places alone.
 */
#include "FileManager/DownloadedBackgrounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::TempDir;
using kavel_test::WriteFile;

// The downloaded list by folder name.
std::map<std::string, CImgDownloadedData> ByFolder(const CBackgroundPackages& packages) {
    std::map<std::string, CImgDownloadedData> out;
    // Keyed by the last path component: "<top>/Spring" is found as "Spring". Two entries with the
    // same last component would merge into one, which is why callers check the map's size.
    for (const CImgDownloadedData& e : packages.m_downloaded)
        out[fs::path(e.m_folder.toStdString()).filename().string()] = e;
    return out;
}

TEST(DownloadedBackgrounds, PortraitAndLandscapePackagesWithTheirPictures) {
    TempDir dir;
    const std::string top = dir / "Download_BK_Image";
    // The Spring_ prefix is no hindrance: the slot follows from the word Thumbnail, Preview or
    // Background found in the file name.
    WriteFile(top + "/Spring/Spring_Thumbnail.png", "t");
    WriteFile(top + "/Spring/Spring_Preview.png", "p");
    WriteFile(top + "/Spring/Spring_Background.png", "b");
    WriteFile(top + "/Spring/readme.txt", "r");
    WriteFile(top + "/Spring_Landscape/deep/er/Background.png", "b");    // nested
    WriteFile(top + "/Spring_Landscape/Background_Thumbnail.png", "t");  // thumbnail first
    // A file lying directly in the download folder belongs to no package, so the total below stays
    // at 2.
    WriteFile(top + "/stray.png", "not a package");
    CBackgroundPackages packages;
    packages.LoadDownloaded(QString::fromStdString(top));
    EXPECT_EQ(packages.m_downloadedTotal, 2);
    EXPECT_EQ(packages.m_downloadedPortrait, 1);
    EXPECT_EQ(packages.m_downloadedLandscape, 1);
    auto found = ByFolder(packages);
    // The size has to hold before the lookups, since operator[] would quietly insert a blank entry
    // for a folder that was not listed.
    ASSERT_EQ(found.size(), 2u);
    const CImgDownloadedData& portrait = found["Spring"];
    EXPECT_EQ(portrait.m_name, QStringLiteral("Spring"));
    EXPECT_EQ(portrait.m_landscape, 0);
    EXPECT_EQ(portrait.m_folder.toStdString(), top + "/Spring");
    EXPECT_EQ(portrait.m_thumbnailPath.toStdString(), top + "/Spring/Spring_Thumbnail.png");
    EXPECT_EQ(portrait.m_previewPath.toStdString(), top + "/Spring/Spring_Preview.png");
    EXPECT_EQ(portrait.m_backgroundPath.toStdString(), top + "/Spring/Spring_Background.png");
    const CImgDownloadedData& landscape = found["Spring_Landscape"];
    // The _Landscape ending sets the orientation and is dropped from the name, so both packages
    // are called Spring while their folders differ.
    EXPECT_EQ(landscape.m_name, QStringLiteral("Spring"));
    EXPECT_EQ(landscape.m_landscape, 1);
    EXPECT_EQ(landscape.m_thumbnailPath.toStdString(),
              top + "/Spring_Landscape/Background_Thumbnail.png");
    // A picture the package lacks leaves an empty path; nothing is borrowed from the portrait
    // package of the same name.
    EXPECT_EQ(landscape.m_previewPath, QString());
    EXPECT_EQ(landscape.m_backgroundPath.toStdString(),
              top + "/Spring_Landscape/deep/er/Background.png");
}

// The names are tested below the download folder and the package: a home path holding "list"
// or a package named "Background..." changes nothing.
TEST(DownloadedBackgrounds, OnlyNamesBelowTheFoldersCount) {
    TempDir dir;
    const std::string top = dir / "home/alistair/.local/share/Kavel/Download_BK_Image";
    WriteFile(top + "/Background Flowers/Thumbnail.png", "t");
    // Its own name holds none of the three words. Only the folder's name has "Background" in it,
    // so a match on the whole path would wrongly fill m_backgroundPath.
    WriteFile(top + "/Background Flowers/Flowers.png", "not a picture of the package");
    WriteFile(top + "/Background Flowers/Preview.png", "p");
    WriteFile(top + "/Playlist/Background.png", "a folder named with list is no package");
    CBackgroundPackages packages;
    packages.LoadDownloaded(QString::fromStdString(top));
    ASSERT_EQ(packages.m_downloadedTotal, 1);
    const CImgDownloadedData& e = packages.m_downloaded.at(0);
    EXPECT_EQ(e.m_name, QStringLiteral("Background Flowers"));
    EXPECT_EQ(e.m_thumbnailPath.toStdString(), top + "/Background Flowers/Thumbnail.png");
    EXPECT_EQ(e.m_previewPath.toStdString(), top + "/Background Flowers/Preview.png");
    EXPECT_EQ(e.m_backgroundPath, QString());
}

TEST(DownloadedBackgrounds, LinksAreNotFollowedAndDepthIsBounded) {
    TempDir dir;
    const std::string top = dir / "Download_BK_Image";
    WriteFile(dir / "elsewhere/Background.png", "outside");
    WriteFile(top + "/Loop/Thumbnail.png", "t");
    fs::create_directory_symlink(top + "/Loop", top + "/Loop/again");  // a link loop
    fs::create_directory_symlink(dir / "elsewhere", top + "/Loop/out");
    // A link to a single file is skipped just like a link to a folder, so the preview stays empty
    // although its target exists.
    fs::create_symlink(dir / "elsewhere/Background.png", top + "/Loop/Preview.png");
    fs::create_directory_symlink(dir / "elsewhere", top + "/Linked");  // a linked package
    std::string deep = top + "/Deep";
    // Runs kMaxPackageDepth + 1 times, which puts the file one folder deeper than the constant's
    // value. A limit of 3, for example, would give Deep/d/d/d/d/Background.png.
    for (int i = 0; i <= kMaxPackageDepth; ++i) deep += "/d";
    WriteFile(deep + "/Background.png", "too deep");
    // Shows that the depth limit drops only the deep file: the package is still listed and keeps
    // its shallower picture.
    WriteFile(top + "/Deep/d/Preview.png", "shallow");
    CBackgroundPackages packages;
    packages.LoadDownloaded(QString::fromStdString(top));
    auto found = ByFolder(packages);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.count("Linked"), 0u);
    const CImgDownloadedData& loop = found["Loop"];
    EXPECT_EQ(loop.m_thumbnailPath.toStdString(), top + "/Loop/Thumbnail.png");
    EXPECT_EQ(loop.m_previewPath, QString());
    EXPECT_EQ(loop.m_backgroundPath, QString());
    EXPECT_EQ(found["Deep"].m_previewPath.toStdString(), top + "/Deep/d/Preview.png");
    EXPECT_EQ(found["Deep"].m_backgroundPath, QString());
}

TEST(DownloadedBackgrounds, ARescanStartsFromAnEmptyList) {
    TempDir dir;
    const std::string top = dir / "Download_BK_Image";
    WriteFile(top + "/Spring/Thumbnail.png", "t");
    CBackgroundPackages packages;
    packages.LoadDownloaded(QString::fromStdString(top));
    // Scanning twice with the same object would leave two entries and a total of 2 if the list and
    // counters were not reset first.
    packages.LoadDownloaded(QString::fromStdString(top));
    EXPECT_EQ(packages.m_downloaded.size(), 1u);
    EXPECT_EQ(packages.m_downloadedTotal, 1);
    // A folder that does not exist also clears the earlier results instead of leaving them in
    // place.
    packages.LoadDownloaded(QString::fromStdString(dir / "missing"));
    EXPECT_TRUE(packages.m_downloaded.empty());
    EXPECT_EQ(packages.m_downloadedTotal, 0);
    packages.ScanPackage(QString::fromStdString(top + "/Spring"), 0);  // no entry: nothing
    EXPECT_TRUE(packages.m_downloaded.empty());
}

}  // namespace
