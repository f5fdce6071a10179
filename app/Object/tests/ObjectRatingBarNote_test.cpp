// The rating bar as the editor opens it: a rating object selected on a real note's view makes
// the connector post 1296, the view runs the bar modally over the note's panel layer, and what
// the user picks is the object's rating text and picture; then the panel closes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "EditorTestRig.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectDrawButton.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/ObjectRatingBar.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "kavel_test/ModalSteps.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using editor_test::EditorTest;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;

class RatingBarOnNoteTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The star and rating pictures the program installs, made here: rating picture n is
        // 10 + n pixels wide, so the object's picture tells which one it got.
        saved_ = programPaths();
        ProgramPaths paths = saved_;
        paths.assetFolder = assets_.path();
        setProgramPaths(paths);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(assets_ / "Asset/res/template")));
        for (int i = 0; i < 4; ++i) Save(GetRatingStarButtonPath(i), {80, 80});
        Save(GetPopupPressImagePath(), {80, 80});
        for (int n = 0; n <= 10; ++n) Save(GetRatingImagePath(n), {10 + n, 8});
    }
    void TearDown() override {
        EditorTest::TearDown();
        setProgramPaths(saved_);
    }
    static void Save(const QString& path, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        ASSERT_TRUE(image.save(path));
    }
    bool OpenNote(const std::string& name) {
        view_ = Open(name, 1);
        if (!view_) return false;
        note_ = view_->GetNoteHelper();
        connector_ = CObjectPanelConnector::ForView(view_);
        return note_ != nullptr && connector_ != nullptr;
    }
    // An image object of the Type, with the rating text when one is given, and a picture.
    Orvi::ObjectImage* AddImage(int type, const char* rating) {
        auto* o = static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
        EXPECT_TRUE(setObjectType(o, type));
        o->SetRect({100, 100, 300, 140}, true);
        const std::vector<uint32_t> words(16, 0xFF808080u);
        Orvi::Bitmap* picture =
            Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(words.data()), 4, 4,
                                              16, Orvi::Bitmap::FORMAT_ARGB32, true);
        EXPECT_NE(picture, nullptr);
        EXPECT_TRUE(o->SetImage(picture));
        Orvi::BitmapFactory::DestroyBitmap(picture);
        if (rating) {
            EXPECT_TRUE(o->SetOorDataString(
                ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE), Str(rating).get()));
        }
        EXPECT_TRUE(note_->getCurrentPageDoc()->AppendObject(o));
        return o;
    }
    // Selects the object on the view; the editor's messages run (the rating bar among them).
    void Select(Orvi::ObjectBase* o) {
        Orvi::ObjectList list;
        ASSERT_TRUE(list.Construct());
        list.Add(o);
        if (Orvi::OrviControlBase* open = note_->getCanvasHelper()->getControl();
            open && !open->IsClosed())
            open->Close();
        note_->getCanvasHelper()->setCanvasMode(4);
        ASSERT_TRUE(note_->getCurrentPageDoc()->SelectObject(&list));
        note_->updateCanvasView();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    static void Click(QWidget* w, int x) {
        const QPointF at(x, 10);
        QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    }
    static std::string Rating(const Orvi::ObjectBase* o) {
        const Orvi::String* text =
            o->GetOorDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE));
        std::string out;
        if (text) Orvi::ToUtf8(text, out);
        return out;
    }
    static int PictureWidth(const Orvi::ObjectImage* o) {
        return o->GetImage() ? o->GetImage()->GetWidth() : -1;
    }
    // The star pictures a bar shows, as indexes of the star table.
    static std::vector<int> Shown(const CObjectRatingBar& bar) {
        std::vector<int> out;
        for (const CObjectDrawButton* star : bar.Stars()) {
            int index = -1;
            for (int i = 0; i < 4; ++i)
                if (star->ImagePath() == GetRatingStarButtonPath(i)) index = i;
            out.push_back(index);
        }
        return out;
    }

    kavel_test::TempDir assets_;
    ProgramPaths saved_;
    editor_test::TestEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
};

TEST_F(RatingBarOnNoteTest, SelectingARatingObjectOpensTheBarAndItsChoiceRatesTheObject) {
    ASSERT_TRUE(OpenNote("rating.kvx"));
    Orvi::ObjectImage* rating = AddImage(16, "2.000000");
    int bars = 0;
    std::vector<int> shown;
    kavel_test::ModalSteps steps([&](QWidget* modal) {
        auto* bar = qobject_cast<CObjectRatingBar*>(modal);
        if (!bar) return;
        ++bars;
        shown = Shown(*bar);
        ASSERT_EQ(bar->Stars().size(), 5);
        // The left half of the fourth star, then OK.
        Click(bar->Stars()[3], 20);
        bar->OkButton()->click();
    });
    Select(rating);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_EQ(Rating(rating), "3.500000");
    EXPECT_EQ(PictureWidth(rating), 10 + 7);
    // The object's control closed after the bar.
    Orvi::OrviControlBase* open = note_->getCanvasHelper()->getControl();
    EXPECT_TRUE(open == nullptr || open->IsClosed());
}

TEST_F(RatingBarOnNoteTest, TheStoredRatingIsShownAndOkKeepsIt) {
    ASSERT_TRUE(OpenNote("kept.kvx"));
    struct Case {
        const char* stored;
        std::vector<int> stars;
        const char* written;
        int picture;
    };
    // A text that is no rating counts as none: five empty stars, and OK stores 0.
    const Case cases[] = {{"3.500000", {1, 1, 1, 2, 0}, "3.500000", 7},
                          {"3.000000", {1, 1, 1, 0, 0}, "3.000000", 6},
                          {nullptr, {0, 0, 0, 0, 0}, "0.000000", 0},
                          {"7", {0, 0, 0, 0, 0}, "0.000000", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        Orvi::ObjectImage* rating = AddImage(16, c.stored);
        std::vector<int> shown;
        kavel_test::ModalSteps steps([&](QWidget* modal) {
            auto* bar = qobject_cast<CObjectRatingBar*>(modal);
            if (!bar) return;
            shown = Shown(*bar);
            bar->OkButton()->click();
        });
        Select(rating);
        EXPECT_EQ(shown, c.stars);
        EXPECT_EQ(Rating(rating), c.written);
        EXPECT_EQ(PictureWidth(rating), 10 + c.picture);
    }
}

TEST_F(RatingBarOnNoteTest, EscapeAndOtherObjectsChangeNothing) {
    ASSERT_TRUE(OpenNote("other.kvx"));
    Orvi::ObjectImage* rating = AddImage(16, "1.000000");
    Orvi::ObjectImage* photo = AddImage(1, "4.000000");
    int bars = 0;
    kavel_test::ModalSteps steps([&](QWidget* modal) {
        auto* bar = qobject_cast<CObjectRatingBar*>(modal);
        if (!bar) return;
        ++bars;
        Click(bar->Stars()[4], 70);
        static_cast<QDialog*>(bar)->reject();
    });
    Select(rating);
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(Rating(rating), "1.000000");
    EXPECT_EQ(PictureWidth(rating), 4);
    // A photo gets no bar, and the panel layer neither reads nor writes its rating.
    Select(photo);
    EXPECT_EQ(bars, 1);
    ASSERT_NE(connector_->getPanelManager()->getImagePanel(), nullptr);
    QString text;
    EXPECT_FALSE(connector_->getPanelManager()->getRatingBarOorData(text));
    connector_->getPanelManager()->setRatingBarOorData(QStringLiteral("5.000000"));
    EXPECT_EQ(Rating(photo), "4.000000");
    EXPECT_FALSE(connector_->HasPanelPopup());
}

}  // namespace
