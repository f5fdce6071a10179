/*
 * Creates notes with createNoteFile and createScribletNoteFile inside a scratch program folder and
 * checks the result from three sides: the note reopened by the engine, its library row, and what
 * lies in the folders. Templates are real notes that the fixture writes and closes before a new
 * note is made from them. The failure test runs refused calls one after another in the same
 * folder, so each case also depends on the one before it having left nothing.
 */
#include "NewNoteFile/NewNoteFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "ScratchProgram.h"
#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;
using kavel_test::Str;
using kavel_test::Utf8;

// Template addresses in a note start with this prefix instead of the scratch folder. A template at
// base() + "Template/template_portrait/Blank.kvx" is expected back as kMobile +
// "template_portrait/Blank.kvx", so the "Template/" step drops out as well.
constexpr const char* kMobile = "/data/data/com.velmora.mobile.kavel/files/";

// A String's text; "" for none (a note without a template has no address).
std::string Text(const Orvi::String* s) {
    // A null String and a String without a buffer both become "", which lets the note made without
    // a template share the table's plain string comparison.
    return s && s->GetPointer() ? Utf8(s) : std::string();
}

class NewNoteFileTest : public ScratchProgramTest {
protected:
    // A template note of one page at the program folder's relative path.
    std::string WriteTemplate(const std::string& relative, bool landscape) {
        // The two parts are joined without a separator, so base() has to end in a slash for the
        // template to land inside the program folder.
        const std::string path = base() + relative;
        fs::create_directories(fs::path(path).parent_path());
        Orvi::NoteDoc note;
        // EXPECT is used throughout this helper because ASSERT needs a function returning void,
        // and this one returns the path.
        EXPECT_TRUE(
            note.Construct(Str(cache()).get(),
                           landscape ? Orvi::ORIENTATION_LANDSCAPE : Orvi::ORIENTATION_PORTRAIT,
                           landscape ? 1920 : 1080, landscape ? 1080 : 1920));
        // This one page is what the new note takes over: notes made from a template are expected
        // to have 1 page, the one without a template 0.
        EXPECT_NE(note.AppendPage(), nullptr);
        EXPECT_TRUE(note.Save(Str(path).get()));
        EXPECT_TRUE(note.Close(true));
        return path;
    }

    // The note's library row, when it has one.
    static bool Row(const std::string& path, FileRecord& record) {
        // False means either that no condition could be built for the path or that no row matched
        // it; callers can't tell the two apart.
        DbCondition condition;
        if (!DbManager::makeFileListCondition(6, path, condition)) return false;
        return DbManager::get(condition, record);
    }

    // What a folder holds, by name.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A new note reopens with the page size of its kind, its template address on the note and on
// page 0, and the application name; the library lists it.
TEST_F(NewNoteFileTest, NewNotesReopenWithTheirSizeTemplateAndName) {
    const std::string portrait = WriteTemplate("Template/template_portrait/Blank.kvx", false);
    const std::string landscape = WriteTemplate("Template/template_landscape/Meeting.kvx", true);
    // The memo uses the same landscape template as the note before it, so only the application
    // name and the row's memo flag differ between those two.
    const struct {
        const char* name;
        std::string templatePath;
        bool scriblet;
        int width, height;
        Orvi::Orientation orientation;
        int pages;
        std::string uri;
    } cases[] = {
        {"plain.kvx", "", false, 1080, 1920, Orvi::ORIENTATION_PORTRAIT, 0, ""},
        {"portrait.kvx", portrait, false, 1080, 1920, Orvi::ORIENTATION_PORTRAIT, 1,
         std::string(kMobile) + "template_portrait/Blank.kvx"},
        {"landscape.kvx", landscape, false, 1920, 1080, Orvi::ORIENTATION_LANDSCAPE, 1,
         std::string(kMobile) + "template_landscape/Meeting.kvx"},
        {"memo.kvx", landscape, true, 1920, 1080, Orvi::ORIENTATION_LANDSCAPE, 1,
         std::string(kMobile) + "template_landscape/Meeting.kvx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data() + "/" + c.name;
        ASSERT_TRUE(c.scriblet ? createScribletNoteFile(path, c.templatePath, base())
                               : createNoteFile(path, c.templatePath, base()))
            << Orvi::Error::GetError();

        Orvi::NoteDoc note;
        ASSERT_TRUE(note.Construct(Str(cache()).get(), Str(path).get(), nullptr, 0.0f,
                                   Orvi::NoteDoc::MODE_READ_ONLY))
            << Orvi::Error::GetError();
        EXPECT_EQ(note.GetWidth(), c.width);
        EXPECT_EQ(note.GetHeight(), c.height);
        EXPECT_EQ(note.GetOrientation(), c.orientation);
        EXPECT_EQ(Utf8(note.GetAppName()), c.scriblet ? "Quick Note" : "Kavel3G");
        ASSERT_EQ(note.GetPageCount(), c.pages);
        EXPECT_EQ(Text(note.GetTemplateUri()), c.uri);
        // The note without a template has no page 0, so its empty address is checked on the note
        // alone.
        if (c.pages > 0) {
            Orvi::PageDoc* page = note.GetPage(0);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(Text(page->GetTemplateUri()), c.uri);
        }
        EXPECT_TRUE(note.Close(true));

        FileRecord row;
        ASSERT_TRUE(Row(path, row));
        EXPECT_EQ(row.isScribletMemo, c.scriblet ? 1 : 0);
        // The row keeps the orientation as its plain number, so it has to agree with what the
        // reopened note reported.
        EXPECT_EQ(row.TemplateType, static_cast<int32_t>(c.orientation));
    }
    // Nothing is left beside the notes.
    EXPECT_EQ(Names(data()),
              (std::vector<std::string>{"landscape.kvx", "memo.kvx", "plain.kvx", "portrait.kvx"}));
}

// A note that cannot be written leaves what was there, adds no row and leaves no scratch file.
TEST_F(NewNoteFileTest, AFailedNoteLeavesTheFolderAndTheLibraryAsTheyWere) {
    // This file plays two parts: a target path that is already occupied, and a template whose
    // content is plain text instead of a note.
    const std::string taken = data() + "/taken.kvx";
    kavel_test::WriteFile(taken, "the user's file");
    const struct {
        const char* what;
        std::string path;
        std::string templatePath;
    } cases[] = {
        {"an existing file", taken, ""},
        {"a missing template", data() + "/new.kvx", base() + "Template/template_portrait/No.kvx"},
        {"a template that is no note", data() + "/new.kvx", taken},
        {"a missing folder", data() + "/missing/new.kvx", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a nonzero error afterwards comes from this call and not
        // from an earlier one.
        Orvi::Error::SetError(0);
        EXPECT_FALSE(createNoteFile(c.path, c.templatePath, base()));
        EXPECT_NE(Orvi::Error::GetError(), 0u);
        FileRecord row;
        EXPECT_FALSE(Row(c.path, row));
        // Two cases aim at the same new.kvx. The second is a true test of its template only
        // because the first left no file there.
        EXPECT_EQ(Names(data()), std::vector<std::string>{"taken.kvx"});
        EXPECT_EQ(kavel_test::ReadFile(taken), "the user's file");
        // Listing a missing folder throws, so this line needs OrviSDK30 to exist as well as to be
        // empty.
        EXPECT_EQ(Names(cache() + "/OrviSDK30"), std::vector<std::string>{});
    }
}

}  // namespace
