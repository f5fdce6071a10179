// The rating bar over star pictures made in the test: the stars shown for a stored rating, the
// rating and picture a press on each half gives, the layout of 80 x 80 stars, stored texts that
// are no rating, and a rating picture that cannot be loaded.

#include "Object/ObjectRatingBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <optional>
#include <string>

#include "LibraryContext/ProgramPaths.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectDrawButton.h"
#include "kavel_test/TempDir.h"
#include "orvi/Bitmap.h"

namespace {

// The object side: what the bar stored and the width of the picture it handed over (rating
// picture n is made 10 + n pixels wide).
class RatingObject : public IRatingBarTarget {
public:
    void hideObjectPanel() override { ++hidden; }
    int objectType() override { return type; }
    bool getRatingBarOorData(QString& text) override {
        if (!stored) return false;
        text = *stored;
        return true;
    }
    void setRatingBarOorData(const QString& text) override { written = text; }
    void changeImage(const Orvi::Bitmap* bitmap, int) override {
        pictureWidth = bitmap != nullptr ? bitmap->GetWidth() : -1;
    }

    int type = CObjectRatingBar::kRatingObjectType;
    std::optional<QString> stored;
    std::optional<QString> written;
    int pictureWidth = 0;
    int hidden = 0;
};

class RatingBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = programPaths();
        ProgramPaths paths = saved_;
        paths.assetFolder = program_.path();
        setProgramPaths(paths);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program_ / "Asset/res/template")));
        for (int i = 0; i < 4; ++i) Save(GetRatingStarButtonPath(i), {80, 80});
        Save(GetPopupPressImagePath(), {80, 80});
        for (int n = 0; n <= 10; ++n) Save(GetRatingImagePath(n), {10 + n, 8});
    }
    void TearDown() override { setProgramPaths(saved_); }
    static void Save(const QString& path, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        ASSERT_TRUE(image.save(path));
    }
    static void Press(QWidget* w, int x, QEvent::Type type = QEvent::MouseButtonPress) {
        const QPointF at(x, 10);
        QMouseEvent down(type, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    }
    // The star pictures shown, as indexes of the star table.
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
    void Start(CObjectRatingBar& bar) {
        bar.SetTarget(&object_);
        bar.OnInitDialog();
    }

    kavel_test::TempDir program_;
    RatingObject object_;

private:
    ProgramPaths saved_;
};

TEST_F(RatingBarTest, StoredRatingShowsItsStarsAndOkKeepsIt) {
    struct Case {
        const char* stored;
        std::vector<int> stars;
        const char* written;
        int picture;
    };
    const Case cases[] = {
        {"3.500000", {1, 1, 1, 2, 0}, "3.500000", 7},
        {"3.000000", {1, 1, 1, 0, 0}, "3.000000", 6},
        {"3.5", {1, 1, 1, 2, 0}, "3.500000", 7},
        {"3.50000001", {1, 1, 1, 2, 0}, "3.500000", 7},
        {"5", {1, 1, 1, 1, 1}, "5.000000", 10},
        {"0.5", {2, 0, 0, 0, 0}, "0.500000", 1},
        {"-0", {0, 0, 0, 0, 0}, "0.000000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        object_.stored = QString::fromLatin1(c.stored);
        CObjectRatingBar bar;
        Start(bar);
        EXPECT_TRUE(bar.HasRating());
        EXPECT_EQ(Shown(bar), c.stars);
        bar.OkButton()->click();
        EXPECT_EQ(bar.result(), IDOK);
        EXPECT_EQ(object_.written, QString::fromLatin1(c.written));
        EXPECT_EQ(object_.pictureWidth, 10 + c.picture);
    }
    EXPECT_EQ(object_.hidden, 7);
}

TEST_F(RatingBarTest, TextsThatAreNoRatingShowEmptyStars) {
    for (const char* stored : {"", "abc", "nan", "1e309", "7", "5.5", "-1", "inf"}) {
        SCOPED_TRACE(stored);
        object_.stored = QString::fromLatin1(stored);
        object_.written.reset();
        CObjectRatingBar bar;
        Start(bar);
        EXPECT_FALSE(bar.HasRating());
        EXPECT_EQ(Shown(bar), (std::vector<int>{0, 0, 0, 0, 0}));
        bar.OkButton()->click();
        EXPECT_EQ(object_.written, QStringLiteral("0.000000"));
        EXPECT_EQ(object_.pictureWidth, 10);
    }
}

TEST_F(RatingBarTest, HalvesOfAStar) {
    struct Case {
        int star;
        int x;
        double rating;
        std::vector<int> stars;
        int picture;
    };
    const Case cases[] = {
        {3, 0, 3.5, {1, 1, 1, 2, 0}, 7},  {3, 79, 4.0, {1, 1, 1, 1, 0}, 8},
        {3, 40, 3.5, {1, 1, 1, 2, 0}, 7}, {3, 41, 4.0, {1, 1, 1, 1, 0}, 8},
        {0, 10, 0.5, {2, 0, 0, 0, 0}, 1}, {4, 70, 5.0, {1, 1, 1, 1, 1}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "star " << c.star << " at " << c.x);
        object_.stored = QStringLiteral("1.000000");
        CObjectRatingBar bar;
        Start(bar);
        ASSERT_EQ(bar.Stars().size(), 5);
        Press(bar.Stars()[c.star], c.x);
        EXPECT_EQ(bar.ChosenStar(), c.star + 1);
        EXPECT_EQ(bar.Rating(), c.rating);
        EXPECT_EQ(Shown(bar), c.stars);
        bar.OkButton()->click();
        EXPECT_EQ(object_.written, QString::asprintf("%f", c.rating));
        EXPECT_EQ(object_.pictureWidth, 10 + c.picture);
    }
}

TEST_F(RatingBarTest, EightyPixelStarsLayout) {
    CObjectRatingBar bar;
    Start(bar);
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
}

TEST_F(RatingBarTest, DoubleClickAppliesAndCloses) {
    CObjectRatingBar bar;
    Start(bar);
    CObjectDrawButton* star = bar.Stars()[1];
    Press(star, 60);  // first click of the double click: 2 stars
    Press(star, 60, QEvent::MouseButtonDblClick);
    EXPECT_EQ(bar.result(), IDCANCEL);
    EXPECT_EQ(object_.written, QStringLiteral("2.000000"));
    EXPECT_EQ(object_.pictureWidth, 14);
}

TEST_F(RatingBarTest, OtherObjectsShowNoStars) {
    object_.type = 1;
    CObjectRatingBar bar;
    Start(bar);
    EXPECT_TRUE(bar.Stars().isEmpty());
    bar.OkButton()->click();
    EXPECT_EQ(object_.written, QStringLiteral("0.000000"));
}

TEST_F(RatingBarTest, UnloadablePictureChangesNothing) {
    ASSERT_TRUE(QFile::remove(GetRatingImagePath(8)));
    object_.stored = QStringLiteral("2.000000");
    CObjectRatingBar bar;
    Start(bar);
    Press(bar.Stars()[3], 70);
    bar.OkButton()->click();
    EXPECT_FALSE(object_.written.has_value());
    EXPECT_EQ(object_.pictureWidth, 0);
}

}  // namespace
