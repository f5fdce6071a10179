// The program's clipboard object over two real notes: objects copied in one paste as equal
// copies into the other, inside its client rectangle; the offered picture keeps no all-zero
// pixel; the web-page reader's source list on hostile HTML.

#include "Object/ObjectClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "Object/ObjectTagReader.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/ObjectBase.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace {

namespace fs = std::filesystem;
using editor_test::EditorTest;

QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

// The object's stored form, used to compare two objects for equality. The size is asked for first
// so the buffer fits, and a size of zero or below gives an empty vector.
std::vector<unsigned char> Bytes(const Orvi::ObjectBase* object) {
    std::vector<unsigned char> bytes(static_cast<size_t>(std::max(0, object->GetBinarySize())));
    if (!bytes.empty()) object->GetBinary(bytes.data());
    return bytes;
}

// Builds on the editor rig, which opens real notes, and drives copy and paste through the same
// window messages for both of them.
class ProgramClipboardTest : public EditorTest {
protected:
    void TearDown() override {
        // The clipboard belongs to the whole process, so its content is dropped before the notes
        // are taken down and cannot reach the next test.
        Clipboard()->clear();
        std::error_code ignored;
        // The error code is ignored because a test that copied nothing may have left no file to
        // remove.
        fs::remove_all(CNoteObjectClipboard::ClipFilePath().toStdString(), ignored);
        EditorTest::TearDown();
    }
    static Orvi::PageDoc* Page(CNoteEditView* view) {
        return view->GetNoteHelper()->getCurrentPageDoc();
    }
    // New objects are added at the end of the page, so right after a paste this is the pasted one.
    // An empty page gives null.
    static Orvi::ObjectBase* Last(CNoteEditView* view) {
        const int count = Page(view)->GetObjectCount(true);
        return count > 0 ? Page(view)->GetObject(count - 1) : nullptr;
    }
    static void PasteInto(CNoteEditView* view) {
        // Ends any open selection first, so that the paste starts from a page with nothing being
        // edited.
        view->GetNoteHelper()->getView()->CloseControl();
        SendKavelMessage(view, UM_NOTE_PASTE_OBJECT, 0, 0);
    }
};

TEST_F(ProgramClipboardTest, TheProgramMakesItsClipboardObject) {
    // The factory has to return the program's own subclass; the temporary owner lives until the
    // end of the statement, long enough for the cast.
    EXPECT_NE(dynamic_cast<CObjectClipboard*>(CNoteObjectClipboard::Make().get()), nullptr);
}

TEST_F(ProgramClipboardTest, CopiesPasteIntoAnotherNoteAsEqualObjects) {
    CNoteEditView* a = Open("a.kvx", 1);
    ASSERT_NE(a, nullptr);
    // A picture with a transparent margin, pasted into a and left selected.
    QImage image(40, 30, QImage::Format_ARGB32);
    // A blue block of 24 x 14 pixels with a clear margin of 8 on each side, so the offered picture
    // has transparent pixels to test.
    image.fill(Qt::transparent);
    for (int y = 8; y < 22; ++y)
        for (int x = 8; x < 32; ++x) image.setPixel(x, y, qRgba(0, 0, 255, 255));
    Clipboard()->setImage(image);
    PasteInto(a);
    Orvi::ObjectBase* original = Last(a);
    ASSERT_NE(original, nullptr);
    // Copying works on the selected object, so the paste must have left its control open.
    ASSERT_NE(a->Listeners().objectManager->getCurrentControl(), nullptr);
    SendKavelMessage(a, UM_NOTE_COPY_OBJECT, 0, 0);
    const QMimeData* data = Clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The private format carries the object itself, and the picture read below is offered beside
    // it for other programs.
    ASSERT_TRUE(data->hasFormat(QStringLiteral("orvi")));
    const QImage offered = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(offered.isNull());
    bool whiteClear = false;
    for (int y = 0; y < offered.height(); ++y)
        for (int x = 0; x < offered.width(); ++x) {
            // Zero is transparent black. A clear pixel has to be offered as transparent white,
            // 0x00FFFFFF, which still looks white to a program that ignores alpha.
            ASSERT_NE(offered.pixel(x, y), 0u);
            whiteClear = whiteClear || offered.pixel(x, y) == qRgba(255, 255, 255, 0);
        }
    EXPECT_TRUE(whiteClear);

    CNoteEditView* b = Open("b.kvx", 1);
    ASSERT_NE(b, nullptr);
    // Counted before the paste, so the test does not rely on a new note's page being empty.
    const int before = Page(b)->GetObjectCount(true);
    PasteInto(b);
    ASSERT_EQ(Page(b)->GetObjectCount(true), before + 1);
    Orvi::ObjectBase* pasted = Last(b);
    // The paste must make a new object and not hand the first note's object to the second.
    ASSERT_NE(pasted, original);
    EXPECT_EQ(pasted->GetType(), original->GetType());
    // Inside the page b shows, and of the original's size.
    const Orvi::RectF r = pasted->GetRect(), o = original->GetRect();
    // Sizes may differ by up to one unit, since the copy is placed anew on its page.
    EXPECT_NEAR(r.right - r.left, o.right - o.left, 1.0f);
    EXPECT_NEAR(r.bottom - r.top, o.bottom - o.top, 1.0f);
    EXPECT_GE(r.left, 0.0f);
    EXPECT_GE(r.top, 0.0f);
    // Moved onto the original's place, the copy's bytes are the original's.
    ASSERT_TRUE(pasted->SetRect(o, false));
    EXPECT_EQ(Bytes(pasted), Bytes(original));
    // Two empty byte lists would also be equal, so the comparison counts only if there are bytes.
    EXPECT_FALSE(Bytes(original).empty());
}

TEST_F(ProgramClipboardTest, HostileHtmlGivesABoundedSourceList) {
    // One reader serves all the cases, so anything left over from one text would show up in the
    // count of the next.
    CObjectTagReader reader;
    // Each text comes with the number of sources it must give. Images count only after a body tag,
    // a source without its closing quote is dropped, and the NUL is added as a string of length 1
    // because a literal would end at it.
    const struct {
        const char* what;
        std::u16string html;
        size_t sources;
    } cases[] = {
        {"no body", u"<img src=\"http://h/a.png\">", 0},
        {"10,000 img tags, 50 kept",
         [] {
             std::u16string s = u"<body>";
             for (int i = 0; i < 10000; ++i) s += u"<img src=\"http://h/a.png\">";
             return s;
         }(),
         50},
        {"a comment ends at its first '>'", u"<body><!-- <img src=\"http://h/a.png\"> -->", 1},
        {"unterminated quote", u"<body><img src=\"http://h/a.png", 0},
        {"NUL and lone surrogate",
         u"<body>" + std::u16string(1, u'\0') + u"\xD800" + u"<img src=\"a\">", 1},
        {"10 MB of text", u"<body>" + std::u16string(size_t(10) << 20, u'x'), 0},
    };
    // 50 is the most sources the caller will take, so 10,000 tags give 50.
    for (const auto& c : cases)
        EXPECT_EQ(CObjectClipboard::ImageSources(reader, c.html, 50).size(), c.sources) << c.what;
}

}  // namespace
