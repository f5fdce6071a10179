/*
 * Drives the photo frame's menu commands for inserting an image (59437) and taking a picture
 * (59406) in the real editor, and checks what ends up in the frame's photo. The fixture opens a
 * note, and AddPhotoFrame builds a container of photo, mask and frame picture and selects it,
 * which gives the connector the menu the tests use. The menu call then waits in a modal dialog, so
 * a timer started beforehand has to answer it from within the dialog's own event loop. Results are
 * read from the photo kept in picture_, which is null until AddPhotoFrame has run.
 */
#include "Object/ObjectImageChooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QVideoSink>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelDialog.h"
#include "Common/SemiTRBtn.h"
#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/TakePictureDlg.h"
#include "Object/WebCamWin.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelContainerPhotoFrame/ObjectPanelContainerPhotoFrame.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "SelectOnNote.h"
#include "WebCamTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

// The program's editor environment is installed by the connector's tests.

namespace {

using Kind = Orvi::ObjectBase::Type;
using kavel_test::Str;

// Bitmaps made by the factory go back to the factory, so a plain delete must not be used on them.
struct BitmapDeleter {
    void operator()(const Orvi::Bitmap* b) const { Orvi::BitmapFactory::DestroyBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Orvi::Bitmap, BitmapDeleter>;

// The word is alpha, red, green, blue from the top byte down: 0xFFFF0000 is opaque red. A row
// takes width * 4 bytes, 256 for a width of 64.
BitmapPtr Filled(int width, int height, uint32_t word) {
    std::vector<uint32_t> words(static_cast<size_t>(width) * height, word);
    return BitmapPtr(
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(words.data()), width,
                                          height, width * 4, Orvi::Bitmap::FORMAT_ARGB32, true));
}

// Copies row by row and leaves out whatever padding GetRowBytes adds, so two results compare by
// their pixels alone. A 16 x 12 picture gives 768 bytes, an image without a bitmap an empty
// vector.
std::vector<uint8_t> PixelsOf(const Orvi::ObjectImage* image) {
    const Orvi::Bitmap* b = image->GetImage();
    if (!b) return {};
    std::vector<uint8_t> out;
    for (int y = 0; y < b->GetHeight(); ++y) {
        const uint8_t* row = b->GetBuffer() + static_cast<size_t>(y) * b->GetRowBytes();
        out.insert(out.end(), row, row + static_cast<size_t>(b->GetWidth()) * 4);
    }
    // Pairs with the GetImage above and has to come after the last read of the buffer. The early
    // return has no bitmap to give back.
    image->ReleaseImage();
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration. A file that cannot be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Answers the file chooser with a path and the message box with its button, for as long as it
// lives; records what the box said.
class ScriptedChooser {
public:
    // An interval of 0 fires whenever an event loop is idle, also the nested loop of a modal
    // dialog, so the object must exist before the menu command is called. The connection ends with
    // m_timer, a member, and so cannot call into a destroyed object.
    explicit ScriptedChooser(QString path) : m_path(std::move(path)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(0);
    }
    std::vector<QString> messages;
    int dialogs = 0;

private:
    // Handles one dialog per tick: first the chooser, then on a later tick the message box if one
    // follows. With no modal window both casts give null and nothing happens.
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
            ++dialogs;
            EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
            EXPECT_TRUE(chooser->nameFilters().contains(
                QString::fromLatin1(ObjectImageChooser::kImageFilter)));
            // QFileDialog hides done(), hence the call through QDialog. It also goes around the
            // checks in QFileDialog::accept, which would keep the chooser open for a file that
            // does not exist.
            chooser->selectFile(m_path);
            // As a chooser that hands back whatever was picked.
            static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
        } else if (auto* box = qobject_cast<COneButtonDialog*>(modal)) {
            // Read before done() ends the box. Title and button are checked here because they are
            // the same for all messages.
            messages.push_back(box->m_strMessage);
            EXPECT_EQ(box->m_strTitle, KavelString(59450));
            EXPECT_EQ(box->m_strButtonText, KavelString(59441));
            box->done(QDialog::Accepted);
        }
    }
    QString m_path;
    QTimer m_timer;
};

// A fatal assertion in SetUp keeps the test body from running, so the tests use view, helper and
// connector without checking them again.
class ObjectImageChooserTest : public editor_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("frames.kvx");
        ASSERT_NE(view_, nullptr);
        helper_ = view_->GetNoteHelper();
        connector_ = CObjectPanelConnector::ForView(view_);
        ASSERT_NE(connector_, nullptr);
    }
    Orvi::PageDoc* Page() { return helper_->getCurrentPageDoc(); }
    // With a null picture the image stays empty, which the mask uses to take its picture from a
    // file instead. The caller gets a bare pointer and has to put the image into a container.
    Orvi::ObjectImage* Image(const Orvi::Bitmap* picture, Orvi::RectF rect) {
        auto* image =
            static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
        image->SetRect(rect, true);
        if (picture) {
            EXPECT_TRUE(image->SetImage(picture));
        }
        return image;
    }
    // A photo frame whose mask is black on its left half, selected on the view.
    Orvi::ObjectContainer* AddPhotoFrame() {
        std::vector<uint32_t> mask(16 * 12, 0);
        // Columns 0 to 7 of the 16 become opaque black and columns 8 to 15 stay fully transparent.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 8; ++x) mask[static_cast<size_t>(y) * 16 + x] = 0xFF000000u;
        const std::string maskPath = data() + "/mask.png";
        BitmapPtr maskBitmap(
            Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(mask.data()), 16, 12,
                                              64, Orvi::Bitmap::FORMAT_ARGB32, true));
        // PNG keeps the alpha channel that the mask consists of; a JPEG would lose it.
        EXPECT_TRUE(Orvi::BitmapFactory::SaveBitmap(maskBitmap.get(), Str(maskPath).get(), 100));
        BitmapPtr photo = Filled(16, 12, 0xFF808080u);
        picture_ = Image(photo.get(), Orvi::RectF{100, 100, 260, 220});
        Orvi::ObjectImage* maskImage = Image(nullptr, Orvi::RectF{100, 100, 260, 220});
        EXPECT_TRUE(maskImage->SetImage(Str(maskPath).get()));
        BitmapPtr frameBitmap = Filled(16, 12, 0xFF202020u);
        // The objects go in as photo, mask, frame picture. The unique_ptr owns the container while
        // it is being filled.
        auto container = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(container->Construct());
        EXPECT_TRUE(container->AppendObject(picture_));
        EXPECT_TRUE(container->AppendObject(maskImage));
        EXPECT_TRUE(
            container->AppendObject(Image(frameBitmap.get(), Orvi::RectF{96, 96, 264, 224})));
        // With this type the selection brings up the photo frame's control, which the first test
        // checks for.
        EXPECT_TRUE(setObjectType(container.get(), 10));
        EXPECT_TRUE(Page()->AppendObject(container.get()));
        // The page holds the container now, so the pointer gives it up; otherwise it would be
        // deleted twice. Selecting comes last because the object has to be on the page for it.
        Orvi::ObjectContainer* frame = container.release();
        Select(frame);
        return frame;
    }
    // A function of its own returning void, as a fatal assertion needs. Its failure leaves this
    // function, not the test that called it.
    void Select(Orvi::ObjectBase* object) {
        ASSERT_TRUE(note_test::SelectOnNote(helper_, {object}));
    }
    // Gives false for an entry that is greyed out and also for one that is missing; Listed tells
    // the two apart.
    bool Enabled(int id) const {
        for (const Orvi::OrviContextMenuItemInfo* item : connector_->menuItems())
            if (item->id == id) return item->enabled;
        return false;
    }
    bool Listed(int id) const {
        for (const Orvi::OrviContextMenuItemInfo* item : connector_->menuItems())
            if (item->id == id) return true;
        return false;
    }
    // A JPEG of one colour in the data folder.
    std::string Jpeg(const std::string& name, uint32_t word, int width = 64, int height = 48) {
        // JPEG is lossy, so colours from these files are compared within a margin and not exactly.
        const std::string path = data() + "/" + name;
        BitmapPtr b = Filled(width, height, word);
        EXPECT_TRUE(Orvi::BitmapFactory::SaveBitmap(b.get(), Str(path).get(), 95));
        return path;
    }

    editor_test::TestEditView* view_ = nullptr;
    ControlCore::NoteHelper* helper_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
    Orvi::ObjectImage* picture_ = nullptr;
};

// A 64 x 48 red file goes into a 16 x 12 photo, so the command has to scale the picture as well as
// mask it.
TEST_F(ObjectImageChooserTest, InsertImageFillsThePhotoFrameThroughItsMask) {
    Orvi::ObjectContainer* frame = AddPhotoFrame();
    ASSERT_NE(dynamic_cast<ControlCore::ObjectPanelContainerPhotoFrame*>(
                  helper_->getCanvasHelper()->getControl()),
              nullptr);
    ASSERT_TRUE(Listed(59437));
    EXPECT_TRUE(Enabled(59437));
    // Take picture is offered beside it.
    ASSERT_TRUE(Listed(59406));
    EXPECT_TRUE(Enabled(59406));
    const std::string path = Jpeg("red.jpg", 0xFFFF0000u);
    {
        // The block ends the script right after the command, so that it answers no later dialog.
        ScriptedChooser script(QString::fromStdString(path));
        connector_->onMenuSelected(59437);
        EXPECT_EQ(script.dialogs, 1);
        EXPECT_TRUE(script.messages.empty());
    }
    const Orvi::Bitmap* b = picture_->GetImage();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetWidth(), 16);
    ASSERT_EQ(b->GetHeight(), 12);
    uint32_t left = 0, right = 0;
    // Row 6 is the middle of the picture. Column 2 lies well inside the black half and column 13
    // well inside the transparent one, both away from the edge at column 8 where scaling may mix
    // the two.
    std::memcpy(&left, b->GetBuffer() + static_cast<size_t>(6) * b->GetRowBytes() + 2 * 4, 4);
    std::memcpy(&right, b->GetBuffer() + static_cast<size_t>(6) * b->GetRowBytes() + 13 * 4, 4);
    picture_->ReleaseImage();
    // Red where the mask is black, transparent beside it.
    EXPECT_GE((left >> 16) & 0xFF, 0xF0u);
    EXPECT_LE((left >> 8) & 0xFF, 0x10u);
    EXPECT_GE(left >> 24, 0xF0u);
    // The right pixel is judged by its alpha alone, as the colour under a transparent pixel does
    // not show.
    EXPECT_LE(right >> 24, 0x10u);
    // Undo brings the old photo back (the frame's other changes are undone first).
    const std::vector<uint8_t> replaced = PixelsOf(picture_);
    // Takes back one step at a time until the photo's pixels differ from the inserted ones. The
    // limit of 8 ends the loop if they never do, and the colour checks below then fail.
    for (int i = 0; i < 8 && Page()->IsUndoable() && PixelsOf(picture_) == replaced; ++i)
        Page()->Undo();
    const std::vector<uint8_t> restored = PixelsOf(picture_);
    ASSERT_EQ(restored.size(), 16u * 12 * 4);
    // The bytes of a pixel lie in the order blue, green, red, alpha, so index 2 is the red of the
    // old grey 0xFF808080 and index 3 its alpha.
    EXPECT_NEAR(restored[2], 0x80, 8);
    EXPECT_NEAR(restored[3], 0xFF, 8);
    EXPECT_EQ(frame->GetType(), Kind::TYPE_CONTAINER);
}

TEST_F(ObjectImageChooserTest, FilesThatAreNoPicturesShowTheMessageAndChangeNothing) {
    AddPhotoFrame();
    const std::string good = Jpeg("whole.jpg", 0xFF00FF00u, 200, 150);
    const std::string bytes = ReadAll(good);
    ASSERT_GT(bytes.size(), 100u);
    const std::string empty = data() + "/empty.jpg";
    WriteAll(empty, "");
    const std::string half = data() + "/half.jpg";
    // The first half still begins like a proper JPEG, so looking at the opening bytes is not
    // enough to refuse it.
    WriteAll(half, bytes.substr(0, bytes.size() / 2));
    const std::string text = data() + "/notes.png";
    WriteAll(text, "not a picture at all\n");
    const std::string fifo = data() + "/pipe.jpg";
    // Opening a pipe for reading waits until someone opens it for writing. Nobody does here, so
    // code that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = data() + "/x.png";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(directory)));

    struct Case {
        const char* name;
        std::string path;
        // False means that messages are not checked for this case, not that there must be none.
        // The photo has to stay unchanged either way.
        bool message;
    };
    const Case cases[] = {
        {"empty", empty, true},
        {"half", half, true},
        {"text", text, true},
        {"fifo", fifo, true},
        {"directory", directory, false},
        {"missing", data() + "/no.jpg", false},
    };
    // One baseline serves all cases, since none may touch the photo. It must not be empty, or the
    // comparisons would also hold for a photo without a picture.
    const std::vector<uint8_t> before = PixelsOf(picture_);
    ASSERT_FALSE(before.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedChooser script(QString::fromStdString(c.path));
        connector_->onMenuSelected(59437);
        EXPECT_EQ(script.dialogs, 1);
        if (c.message) {
            ASSERT_EQ(script.messages.size(), 1u);
            EXPECT_EQ(script.messages[0], KavelString(2351));
            // Compared with the plain words as well, so a wrong text stored under the right id is
            // noticed.
            EXPECT_EQ(script.messages[0], QStringLiteral("Unsupported image file"));
        }
        EXPECT_EQ(PixelsOf(picture_), before);
    }
}

// Has a timer of its own because ScriptedChooser accepts the dialog.
TEST_F(ObjectImageChooserTest, ACancelledChooserChangesNothing) {
    AddPhotoFrame();
    const std::vector<uint8_t> before = PixelsOf(picture_);
    QTimer timer;
    int dialogs = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            chooser->reject();
        }
    });
    timer.start(0);
    connector_->onMenuSelected(59437);
    timer.stop();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(PixelsOf(picture_), before);
}

// The menu's Take picture puts the camera's shot into the frame, at the photo's pixel size.
TEST_F(ObjectImageChooserTest, TakePictureFillsThePhotoFrameWithTheShot) {
    Orvi::ObjectContainer* frame = AddPhotoFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Enabled(59406));
    auto camera = std::make_shared<webcam_test::FakeCamState>();
    // The maker lets the connector open its usual dialog on a fake camera. It refers to this
    // test's locals, so it is taken out again before they go. The cache folder lies in the test's
    // data folder.
    connector_->setPictureDialogMaker([&](QWidget* parent) {
        auto dialog = std::make_unique<CTakePictureDlg>(parent, webcam_test::FakeBackends(camera));
        dialog->SetCacheFolder(QString::fromStdString(data() + "/Camcorder_Cache"));
        return dialog;
    });
    const std::vector<uint8_t> before = PixelsOf(picture_);
    int shots = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CTakePictureDlg*>(QApplication::activeModalWidget());
        // Waits for a tick at which the dialog is on the screen. The count goes up before the
        // other steps, so a tick that arrives during them does nothing.
        if (dialog == nullptr || !dialog->isVisible() || shots > 0) return;
        ++shots;
        // The order matters: the sink needs a frame before the shutter is pressed, and the
        // shutter's click is a posted message that Deliver has to bring through before OK can take
        // the shot.
        dialog->GetWebCamWin()->GetSink()->setVideoFrame(
            webcam_test::MakeFrame(webcam_test::BandPicture()));
        PostKavelMessage(dialog, CSemiTRBtn::UM_SEMI_CLICK,
                         reinterpret_cast<intptr_t>(dialog->ShutterButton()), 0);
        webcam_test::Deliver(dialog);
        dialog->OkButton()->click();
    });
    answer.start(0);
    connector_->onMenuSelected(59406);
    answer.stop();
    connector_->setPictureDialogMaker({});
    EXPECT_EQ(shots, 1);
    const Orvi::Bitmap* b = picture_->GetImage();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 16);
    EXPECT_EQ(b->GetHeight(), 12);
    picture_->ReleaseImage();
    // Shows that the size checks above were not met simply by the old photo, which is 16 x 12 too.
    EXPECT_NE(PixelsOf(picture_), before);
}

}  // namespace
