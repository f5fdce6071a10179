// The rating bar as the editor opens it: a rating object selected on a real note's view makes
// the connector post 1296, the view runs the bar modally over the note's panel layer, and what
// the user picks is the object's rating text and picture; then the panel closes. The star
// pictures are made by the test: 80 x 80 stars, and rating picture n is 10 + n pixels wide.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "ConnectorNoteTestRig.h"
#include "EditorTestRig.h"
#include "LibraryContext/ProgramPaths.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectDrawButton.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/ObjectRatingBar.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "SelectOnNote.h"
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

class RatingBarOnNoteTest : public object_test::ConnectorNoteTest {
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
    bool OpenNote(const std::string& name) { return ConnectorNoteTest::OpenNote(name, 1); }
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
        ASSERT_TRUE(note_test::SelectOnNote(note_, {o}));
        QCoreApplication::sendPostedEvents();
    }
    // Selects the object; step runs on each rating bar that opens. The number of bars.
    int RunBar(Orvi::ObjectBase* o, const std::function<void(CObjectRatingBar&)>& step) {
        int bars = 0;
        kavel_test::ModalSteps steps([&](QWidget* modal) {
            auto* bar = qobject_cast<CObjectRatingBar*>(modal);
            if (!bar) return;
            ++bars;
            step(*bar);
            if (bar->isVisible()) static_cast<QDialog*>(bar)->reject();
        });
        Select(o);
        return bars;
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

TEST_F(RatingBarOnNoteTest, TextsThatAreNoRatingShowEmptyStarsAndOkStoresNone) {
    ASSERT_TRUE(OpenNote("texts.kvx"));
    for (const char* stored : {"", "abc", "nan", "1e309", "7", "5.5", "-1", "inf"}) {
        SCOPED_TRACE(stored);
        Orvi::ObjectImage* rating = AddImage(16, stored);
        std::vector<int> shown;
        bool had = true;
        EXPECT_EQ(RunBar(rating,
                         [&](CObjectRatingBar& bar) {
                             had = bar.HasRating();
                             shown = Shown(bar);
                             bar.OkButton()->click();
                         }),
                  1);
        EXPECT_FALSE(had);
        EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 0, 0}));
        EXPECT_EQ(Rating(rating), "0.000000");
        EXPECT_EQ(PictureWidth(rating), 10);
    }
}

TEST_F(RatingBarOnNoteTest, EachHalfOfAStarGivesItsRating) {
    ASSERT_TRUE(OpenNote("halves.kvx"));
    struct Case {
        int star;
        int x;
        double rating;
        std::vector<int> stars;
        int picture;
    };
    // A star is 80 wide: x = 40 is still its left half.
    const Case cases[] = {
        {3, 0, 3.5, {1, 1, 1, 2, 0}, 7},  {3, 79, 4.0, {1, 1, 1, 1, 0}, 8},
        {3, 40, 3.5, {1, 1, 1, 2, 0}, 7}, {3, 41, 4.0, {1, 1, 1, 1, 0}, 8},
        {0, 10, 0.5, {2, 0, 0, 0, 0}, 1}, {4, 70, 5.0, {1, 1, 1, 1, 1}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "star " << c.star << " at " << c.x);
        Orvi::ObjectImage* rating = AddImage(16, "1.000000");
        int chosen = 0;
        double picked = -1;
        std::vector<int> shown;
        RunBar(rating, [&](CObjectRatingBar& bar) {
            ASSERT_EQ(bar.Stars().size(), 5);
            Click(bar.Stars()[c.star], c.x);
            chosen = bar.ChosenStar();
            picked = bar.Rating();
            shown = Shown(bar);
            bar.OkButton()->click();
        });
        EXPECT_EQ(chosen, c.star + 1);
        EXPECT_EQ(picked, c.rating);
        EXPECT_EQ(shown, c.stars);
        EXPECT_EQ(Rating(rating), QString::asprintf("%f", c.rating).toStdString());
        EXPECT_EQ(PictureWidth(rating), 10 + c.picture);
    }
}

TEST_F(RatingBarOnNoteTest, EightyPixelStarsLayOutTheBar) {
    ASSERT_TRUE(OpenNote("layout.kvx"));
    Orvi::ObjectImage* rating = AddImage(16, nullptr);
    RunBar(rating, [](CObjectRatingBar& bar) {
        ASSERT_EQ(bar.Stars().size(), 5);
        const int lefts[] = {5, 90, 175, 260, 345};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bar.Stars()[i]->geometry(), QRect(lefts[i], 5, 80, 75));
            EXPECT_EQ(bar.Stars()[i]->ControlId(), 10000 + i);
            EXPECT_TRUE(bar.Stars()[i]->IsHalfMode());
        }
        EXPECT_EQ(bar.size(), QSize(436, 153));
        EXPECT_EQ(bar.OkButton()->y(), 95);
        EXPECT_EQ(bar.OkButton()->height(), 25);
        EXPECT_EQ(bar.OkButton()->geometry().right() + 1, 436 - 2);
    });
    // Closed without OK: nothing stored.
    EXPECT_EQ(Rating(rating), "");
    EXPECT_EQ(PictureWidth(rating), 4);
}

TEST_F(RatingBarOnNoteTest, ADoubleClickOnAStarRatesAndCloses) {
    ASSERT_TRUE(OpenNote("double.kvx"));
    Orvi::ObjectImage* rating = AddImage(16, nullptr);
    int result = 0;
    bool open = true;
    RunBar(rating, [&](CObjectRatingBar& bar) {
        CObjectDrawButton* star = bar.Stars()[1];
        // The first click of the double click: two stars.
        Click(star, 60);
        const QPointF at(60, 10);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, star->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(star, &twice);
        QMouseEvent up(QEvent::MouseButtonRelease, at, star->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(star, &up);
        result = bar.result();
        open = bar.isVisible();
    });
    EXPECT_FALSE(open);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Rating(rating), "2.000000");
    EXPECT_EQ(PictureWidth(rating), 14);
}

TEST_F(RatingBarOnNoteTest, APictureThatCannotBeLoadedChangesNothing) {
    ASSERT_TRUE(OpenNote("unloadable.kvx"));
    ASSERT_TRUE(QFile::remove(GetRatingImagePath(8)));
    Orvi::ObjectImage* rating = AddImage(16, "2.000000");
    RunBar(rating, [](CObjectRatingBar& bar) {
        Click(bar.Stars()[3], 70);
        bar.OkButton()->click();
    });
    EXPECT_EQ(Rating(rating), "2.000000");
    EXPECT_EQ(PictureWidth(rating), 4);
}

TEST_F(RatingBarOnNoteTest, ABarOverAnotherObjectShowsNoStarsAndLeavesItsPicture) {
    ASSERT_TRUE(OpenNote("photo.kvx"));
    // The bar's message comes after the selection moved on to a photo.
    Orvi::ObjectImage* photo = AddImage(1, nullptr);
    Select(photo);
    int bars = 0;
    bool stars = true;
    kavel_test::ModalSteps steps([&](QWidget* modal) {
        auto* bar = qobject_cast<CObjectRatingBar*>(modal);
        if (!bar) return;
        ++bars;
        stars = !bar->Stars().isEmpty();
        bar->OkButton()->click();
    });
    SendKavelMessage(view_, CObjectPanelConnector::kRatingDialog, 0, 0);
    EXPECT_EQ(bars, 1);
    EXPECT_FALSE(stars);
    EXPECT_EQ(Rating(photo), "");
    EXPECT_EQ(PictureWidth(photo), 4);
}

}  // namespace
