// Locking a note from the library: once locked, nothing the note's archive keeps in the clear
// and nothing in the library's thumbnail cache shows the handwriting of its pages.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/Journey.h"

namespace lock_journey {

namespace fs = std::filesystem;

using kavel_test::Control;
using kavel_test::Item;
using kavel_test::Journey;

// Lists the archive's entries, each as "C name" (in the clear) or "E name" (encrypted), and
// writes the clear ones into the folder, numbered in the order listed.
constexpr const char* kListScript = R"(
import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1]) as z:
    for n, info in enumerate(z.infolist()):
        clear = not (info.flag_bits & 1)
        print(('C ' if clear else 'E ') + info.filename)
        if clear and not info.is_dir():
            with open(os.path.join(sys.argv[2], str(n)), 'wb') as out:
                out.write(z.read(info))
)";

struct Entry {
    bool clear = false;
    std::string name;
    std::string extracted;  // the clear entry's bytes as a file ("" for encrypted ones)
};

std::vector<Entry> ArchiveEntries(const std::string& archive, const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string script = folder + "/../list.py";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kListScript, f);
        std::fclose(f);
    }
    std::vector<Entry> entries;
    const std::string command = "python3 '" + script + "' '" + archive + "' '" + folder + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return entries;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.size() < 2) continue;
        Entry e;
        e.clear = text[0] == 'C';
        e.name = text.substr(2);
        if (e.clear) e.extracted = folder + "/" + std::to_string(entries.size());
        entries.push_back(e);
    }
    EXPECT_EQ(pclose(pipe), 0) << "the archive could not be read: " << archive;
    return entries;
}

// Whether the picture shows the handwriting: a row across which a third of the pixels are ink
// (the strokes drawn are long horizontal lines; a page's plain colour or a small lock sign
// never fills a third of a row).
bool ShowsInk(const QImage& picture) {
    if (picture.isNull() || picture.width() < 8) return false;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 128 && qGray(p) < 140) ++ink;
        }
        if (ink * 3 >= image.width()) return true;
    }
    return false;
}

bool FileShowsInk(const std::string& path) {
    return ShowsInk(QImage(QString::fromStdString(path)));
}

// The pictures of the thumbnail cache that show the handwriting.
std::vector<std::string> InkInCache(const std::string& cache) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(cache, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && FileShowsInk(it->path().string()))
            found.push_back(it->path().string());
    return found;
}

// The library's only note: its file.
std::string OnlyNote(const Journey& journey) {
    const auto rows = journey.query("SELECT path FROM Files WHERE IsFolder = 0 AND deleted = 0");
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? std::string() : rows[0][0];
}

TEST(LockJourney, ALockedNoteKeepsNoPictureOfItsPagesInTheClear) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    // Four long lines of ink across the first page.
    for (double y : {0.30, 0.31, 0.32, 0.33})
        journey.drag(canvas.rect.at(0.1, y), canvas.rect.at(0.9, y));
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    const std::string note = OnlyNote(journey);
    ASSERT_FALSE(note.empty());
    const std::string cache = journey.profile().cacheFolder() + "/Thumbnail_Cache";
    // The library's thumbnails of the page show the handwriting too: the check sees them.
    EXPECT_FALSE(InkInCache(cache).empty()) << "no thumbnail of the page in " << cache;

    // Before the lock the picture of the page is there to be seen: the check sees it.
    {
        bool coverInk = false;
        for (const Entry& e : ArchiveEntries(note, journey.outputFolder() + "/before"))
            coverInk |= e.clear && FileShowsInk(e.extracted);
        EXPECT_TRUE(coverInk) << "the unlocked note shows its handwriting in a clear picture";
    }

    journey.startReturning();
    std::string name = fs::path(note).stem().string();
    const Control folders = journey.waitControl(
        [&](const Control& c) {
            const Item* item = c.className == "CFolderTreeCtrl" ? c.item(name) : nullptr;
            return item != nullptr && !item->rect.empty();
        },
        "the note in the folder tree");
    journey.click(*folders.item(name), folders);
    journey.click(*folders.item(name), folders, 3);
    const Control menu = journey.waitControl(
        [](const Control& c) { return c.kind == "popup" && c.item("Lock") != nullptr; },
        "the tree's note menu");
    journey.click(*menu.item("Lock"), menu);
    const Control dialog = journey.waitModal();
    for (const char* edit : {"Edit1049", "Edit1050"}) {
        const Control field = journey.waitControl(
            [&](const Control& c) { return c.window == dialog.id && c.name == edit; },
            "a password field");
        journey.click(field);
        journey.waitControl([&](const Control& c) { return c.id == field.id && c.focus; },
                            "the password field with the focus");
        journey.type("secret7");
        journey.waitControl(
            [&](const Control& c) { return c.id == field.id && c.text.size() == 7; },
            "the password typed in");
    }
    journey.clickButton("OK", dialog.id);
    journey.waitControl([](const Control& c) { return c.visible && c.text == "Locked"; },
                        "\"Locked\" in the status bar", 60000);
    // The library shows the locked note's tile a while; the cache then holds what it drew.
    journey.waitStill();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    EXPECT_EQ(journey.query("SELECT IsLocked FROM Files WHERE path = '" + note + "'"),
              (std::vector<std::vector<std::string>>{{"1"}}));

    const std::vector<Entry> entries = ArchiveEntries(note, journey.outputFolder() + "/after");
    ASSERT_FALSE(entries.empty());
    int encrypted = 0;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        if (!e.clear) {
            ++encrypted;
            continue;
        }
        EXPECT_FALSE(FileShowsInk(e.extracted)) << "a clear entry shows the handwriting";
    }
    EXPECT_GT(encrypted, 0);
    EXPECT_EQ(InkInCache(cache), std::vector<std::string>{});
}

}  // namespace lock_journey
