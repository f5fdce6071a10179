// Every picture the program's windows load is in the program's picture bundle: the sources are
// read for the loads that name a picture id (a number, or a named constant defined beside the
// load), and each id found must be a picture that loads.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <array>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "AssetRows.h"
#include "SourceScan.h"

namespace {

using namespace kavel_source_scan;

struct PictureUse {
    int id;
    std::string where;
};

// The top-level arguments of a call's argument text.
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    arguments.push_back(current);
    for (std::string& argument : arguments) {
        const auto first = argument.find_first_not_of(" \t\n");
        const auto last = argument.find_last_not_of(" \t\n");
        argument = first == std::string::npos ? "" : argument.substr(first, last - first + 1);
    }
    return arguments;
}

std::vector<PictureUse> ScanPictureUses(std::vector<std::string>* unresolved) {
    std::vector<PictureUse> uses;
    // Resource paths written out, plain or with the id formatted in.
    static const std::regex path(R"(":/kavel/PNG/(\d+)\.png")");
    static const std::regex formattedPath(R"(":/kavel/PNG/%1\.png"\)\s*\.arg\(\s*(\w+)\s*\))");
    for (const auto& [file, text] : ProgramSources()) {
        const std::string where = Relative(file);
        auto add = [&](const std::string& argument) {
            // A variable or a table row: the caller's id is not in sight here; 0 and 1 are the
            // buttons' "no picture" and flags.
            if (argument.empty()) return;
            if (!std::isdigit(static_cast<unsigned char>(argument[0])) && !IsConstantName(argument))
                return;
            const std::vector<int> ids = ResolveIds(argument, file);
            if (ids.empty()) unresolved->push_back(where + ": " + argument);
            for (int id : ids)
                if (id > 1) uses.push_back({id, where});
        };
        // The one-picture loaders and the picture buttons' image sets.
        for (const char* loader :
             {"LoadPngResourceImage", "KavelIconPicture", "ScribletPicture", "SetImages"}) {
            for (const std::string& arguments : CallArguments(text, loader)) {
                // A declaration or definition names types, not ids.
                if (arguments.find("unsigned ") != std::string::npos ||
                    arguments.find("int ") != std::string::npos)
                    continue;
                for (const std::string& argument : SplitArguments(arguments)) add(argument);
            }
        }
        if (text.find(":/kavel/PNG/") == std::string::npos) continue;
        for (const std::regex* pattern : {&path, &formattedPath})
            for (auto it = std::sregex_iterator(text.begin(), text.end(), *pattern);
                 it != std::sregex_iterator(); ++it)
                add((*it)[1].str());
    }
    return uses;
}

TEST(PictureBundleTest, EveryPictureIdTheProgramNamesIsInTheBundle) {
    std::vector<std::string> unresolved;
    const std::vector<PictureUse> uses = ScanPictureUses(&unresolved);
    EXPECT_TRUE(unresolved.empty()) << ::testing::PrintToString(unresolved);
    std::set<int> ids;
    for (const PictureUse& use : uses) {
        ids.insert(use.id);
        const QImage picture(QStringLiteral(":/kavel/PNG/%1.png").arg(use.id));
        EXPECT_FALSE(picture.isNull()) << "picture " << use.id << " loaded in " << use.where;
    }
    // The scan finds the program's loads: the quick memo's tool bar and clear-all button, the
    // About box's logo and name and the sync toast's band are among them.
    for (int id : {3770, 3886, 3772, 3768, 3769, 3810, 1464, 1465, 1988})
        EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_GT(ids.size(), 80u);
}

TEST(PictureBundleTest, TheQuickMemoAndAboutPicturesHaveTheirSizes) {
    const struct {
        int id, width, height;
    } pictures[] = {{3770, 18, 18}, {3780, 18, 18}, {3776, 18, 18}, {3886, 18, 18},
                    {3888, 18, 18}, {3887, 18, 18}, {3772, 18, 18}, {3781, 18, 18},
                    {3777, 18, 18}, {3768, 18, 18}, {3778, 18, 18}, {3774, 18, 18},
                    {3769, 18, 18}, {3779, 18, 18}, {3775, 18, 18}, {3810, 63, 19},
                    {3812, 63, 19}, {3811, 63, 19}, {1464, 69, 69}, {1465, 193, 40}};
    for (const auto& p : pictures) {
        const QImage picture(QStringLiteral(":/kavel/PNG/%1.png").arg(p.id));
        ASSERT_FALSE(picture.isNull()) << p.id;
        EXPECT_EQ(picture.size(), QSize(p.width, p.height)) << p.id;
        // Something is drawn: not every pixel is transparent.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        bool drawn = false;
        for (int y = 0; y < argb.height() && !drawn; ++y)
            for (int x = 0; x < argb.width() && !drawn; ++x) drawn = qAlpha(argb.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << p.id;
    }
}

// The mean colour of a picture, per channel.
std::array<double, 3> MeanColour(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::array<double, 3> sum{};
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            sum[0] += qRed(c);
            sum[1] += qGreen(c);
            sum[2] += qBlue(c);
        }
    const double n = double(rgb.width()) * rgb.height();
    for (double& channel : sum) channel /= n;
    return sum;
}

// A built-in background's thumbnail shows the page its picture makes: a tile laid over the page
// has the colours of its thumbnail, and the first thumbnail, laid over the page as it is, is
// plain white paper.
TEST(PictureBundleTest, EachTiledBackgroundsThumbnailShowsThePageItsTileMakes) {
    using asset_rows::Look;
    const auto picture = [](Look look, int variant) {
        for (const asset_rows::PictureRow& row : asset_rows::kBackgrounds)
            if (row.look == look && row.variant == variant)
                return QImage(QStringLiteral(":/kavel/PNG/%1.png").arg(row.resourceId));
        return QImage();
    };
    const QImage plain =
        picture(Look::kBackgroundThumbnail, 0).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(plain.isNull());
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            ASSERT_EQ(plain.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    for (const int k : asset_rows::kTiledBackgrounds) {
        const QImage shown = picture(Look::kBackgroundThumbnail, k);
        const QImage tile = picture(Look::kBackgroundPattern, k);
        ASSERT_FALSE(shown.isNull()) << k;
        ASSERT_FALSE(tile.isNull()) << k;
        const std::array<double, 3> a = MeanColour(shown), b = MeanColour(tile);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[c], b[c], 3.0) << "background " << k << ", channel " << c;
    }
}

}  // namespace
