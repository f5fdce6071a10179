// The editor's object insertion over a real note: pictures (several on the insertion worker
// behind a progress dialog that a test drives), its cancel, a late end message, the video and
// web-video thumbnails, a map payload too short, and the Type each kind of object gets. (A
// video's first frame is read by the media player, whose audio threads ThreadSanitizer cannot
// follow: its test is with the editor's others.)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <filesystem>
#include <string>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;

// A progress dialog that waits in an event loop until the view ends it; it may cancel at the
// first step.
class TestProgress : public IInsertProgressDialog {
public:
    void Run(QWidget* view, const QStringList& shown) override {
        names = shown;
        m_view = view;
        ++runs;
        QEventLoop loop;
        m_loop = &loop;
        if (!m_ended) loop.exec();
        m_loop = nullptr;
    }
    void Step(int) override {
        ++steps;
        if (cancelAtFirstStep && steps == 1) SendKavelMessage(m_view.data(), 1290, 0, 0, {}, 0);
    }
    void End() override {
        m_ended = true;
        if (m_loop != nullptr) m_loop->quit();
    }
    QStringList names;
    int runs = 0;
    int steps = 0;
    bool cancelAtFirstStep = false;

private:
    QPointer<QWidget> m_view;
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
};

class InsertTest : public EditorTest {
protected:
    QString Picture(const std::string& name, QColor colour = Qt::red) {
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = QString::fromStdString(m_dir.path() + "/" + name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString Junk(const std::string& name) {
        const QString path = QString::fromStdString(m_dir.path() + "/" + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        return path;
    }
    // The Type values of the current page's objects, in page order.
    static std::vector<int> Types(CNoteEditView* view) {
        std::vector<int> types;
        Orvi::PageDoc* page = view->GetNoteHelper()->getCurrentPageDoc();
        const Orvi::ObjectList* list = page != nullptr ? page->GetObjectList() : nullptr;
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
            types.push_back(getObjectType(list->Get(i)));
        return types;
    }
    static int Boxes(const char* text) {
        int n = 0;
        for (COneButtonDialog* box : kavel_frame_fakes::VisibleNoticeBoxes())
            n += box->m_strMessage == text ? 1 : 0;
        return n;
    }
};

TEST_F(InsertTest, TwoFilesOfWhichOneIsNoPictureInsertTheOther) {
    CNoteEditView* view = Open("pictures.kvx", 1);
    ASSERT_NE(view, nullptr);
    TestProgress progress;
    view->SetInsertProgressDialog(&progress);
    const QStringList paths{Picture("one.png"), Junk("two.png")};
    EXPECT_EQ(SendKavelMessage(view, 1207, 0, 0, QVariant(paths), -1), 1);
    EXPECT_EQ(progress.runs, 1);
    EXPECT_EQ(progress.names, QStringList{"one.png"});
    EXPECT_EQ(Types(view), std::vector<int>{1});
    EXPECT_EQ(Boxes("Unsupported image file"), 1);
    EXPECT_FALSE(view->IsMultiInsertRunning());
    EXPECT_FALSE(view->Listeners().objectManager->getMultiInsertStatus());
    EXPECT_EQ(view->Listeners().objectManager->getOnProgressUpdateListener(), nullptr);
    // A late end message changes nothing.
    EXPECT_EQ(SendKavelMessage(view, 1216, 0, 0, {}, -1), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Types(view), std::vector<int>{1});
    // No path is no insert.
    EXPECT_EQ(SendKavelMessage(view, 1207, 0, 0, QVariant(QStringList{}), -1), 0);
}

TEST_F(InsertTest, CancellingKeepsWhatWasInsertedAndLeavesNothingRunning) {
    CNoteEditView* view = Open("cancel.kvx", 1);
    ASSERT_NE(view, nullptr);
    TestProgress progress;
    progress.cancelAtFirstStep = true;
    view->SetInsertProgressDialog(&progress);
    QStringList paths;
    for (int i = 0; i < 8; ++i) paths.push_back(Picture("p" + std::to_string(i) + ".png"));
    SendKavelMessage(view, 1207, 0, 0, QVariant(paths), -1);
    const size_t inserted = Types(view).size();
    EXPECT_GE(inserted, 1u);
    EXPECT_LT(inserted, 8u);
    EXPECT_FALSE(view->IsMultiInsertRunning());
    EXPECT_FALSE(view->Listeners().objectManager->getMultiInsertStatus());
    EXPECT_EQ(view->Listeners().objectManager->getOnProgressUpdateListener(), nullptr);
    // Nothing lands later, and a second stop does nothing.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(SendKavelMessage(view, 1290, 0, 0, {}, -1), 1);
    EXPECT_EQ(Types(view).size(), inserted);
}

TEST_F(InsertTest, TwentyPicturesWithTruncatedOnesAFolderAndAFifo) {
    CNoteEditView* view = Open("twenty.kvx", 1);
    ASSERT_NE(view, nullptr);
    TestProgress progress;
    view->SetInsertProgressDialog(&progress);
    QStringList paths;
    int whole = 0;
    for (int i = 0; i < 20; ++i) {
        const QString path = Picture("p" + std::to_string(i) + ".png");
        if (i % 5 == 4) {
            // Cut short inside its picture data.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.resize(file.size() / 2);
        } else {
            ++whole;
        }
        paths.push_back(path);
    }
    const std::string folder = m_dir.path() + "/folder.png";
    std::filesystem::create_directories(folder);
    paths.push_back(QString::fromStdString(folder));
    const std::string fifo = m_dir.path() + "/fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(QString::fromStdString(fifo));
    SendKavelMessage(view, 1207, 0, 0, QVariant(paths), -1);
    EXPECT_EQ(progress.names.size(), whole);
    EXPECT_EQ(static_cast<int>(Types(view).size()), whole);
    EXPECT_EQ(Boxes("Unsupported image file"), 1);
    EXPECT_FALSE(view->IsMultiInsertRunning());
}

TEST_F(InsertTest, EachKindGetsItsType) {
    CNoteEditView* view = Open("kinds.kvx", 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SendKavelMessage(view, 1207, 0, 0, QVariant(QStringList{Picture("a.png")}), -1), 1);
    EXPECT_EQ(SendKavelMessage(view, 1209, 0, 0, QVariant(Picture("clip.png")), -1), 1);
    const QStringList map{Picture("map.png"), "37.5,127.0", "Somewhere 1"};
    EXPECT_EQ(SendKavelMessage(view, 1339, 0, 0, QVariant(map), -1), 1);
    // A map payload of fewer than three strings inserts nothing.
    EXPECT_EQ(SendKavelMessage(view, 1339, 0, 0, QVariant(map.mid(0, 2)), -1), 0);
    EXPECT_EQ(SendKavelMessage(
                  view, 1210, 0, 0,
                  QVariant(QStringLiteral("preload/shape/panel_shape_icon_01_01_normal.html")), -1),
              1);
    const QStringList web{"dQw4w9WgXcQ", Picture("thumb.png")};
    EXPECT_EQ(SendKavelMessage(view, 1245, 0, 0, QVariant(web), -1), 1);
    std::vector<int> types = Types(view);
    // The map's caption is a text box of its own.
    std::erase_if(types, [](int t) { return t != 1 && t != 3 && t != 5 && t != 7 && t != 14; });
    EXPECT_EQ(types, (std::vector<int>{1, 3, 5, 7, 14}));
    // An unreadable single picture is refused with the notice.
    SendKavelMessage(view, 1207, 0, 0, QVariant(QStringList{Junk("bad.png")}), -1);
    EXPECT_EQ(Boxes("Unsupported image file"), 1);
}

TEST(InsertThumbnailTest, TheWebVideoMarkIsDoubledAboutTheCentreUnderABandOneAndAHalfHigh) {
    QImage thumbnail(200, 100, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::white);
    QImage play(10, 8, QImage::Format_ARGB32_Premultiplied);
    play.fill(Qt::red);
    QImage band(4, 6, QImage::Format_ARGB32_Premultiplied);
    band.fill(Qt::blue);
    const QImage out = CNoteEditView::ComposeWebVideoThumbnail(thumbnail, play, band);
    ASSERT_EQ(out.size(), QSize(200, 100));
    // The mark covers (w/2 - pw, h/2 - ph) .. (w/2 + pw, h/2 + ph), exclusive.
    EXPECT_EQ(out.pixel(90, 42), QColor(Qt::red).rgb());
    EXPECT_EQ(out.pixel(109, 57), QColor(Qt::red).rgb());
    EXPECT_EQ(out.pixel(110, 57), QColor(Qt::white).rgb());
    EXPECT_EQ(out.pixel(89, 50), QColor(Qt::white).rgb());
    EXPECT_EQ(out.pixel(109, 58), QColor(Qt::white).rgb());
    // The band: 9 rows, the whole width.
    EXPECT_EQ(out.pixel(0, 8), QColor(Qt::blue).rgb());
    EXPECT_EQ(out.pixel(199, 0), QColor(Qt::blue).rgb());
    EXPECT_EQ(out.pixel(0, 9), QColor(Qt::white).rgb());
}

TEST(InsertThumbnailTest, TheVideoMarkSitsSevenPixelsFromTheTopAndTheRight) {
    QImage thumbnail(300, 200, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::white);
    QImage mark(20, 10, QImage::Format_ARGB32_Premultiplied);
    mark.fill(Qt::black);
    const QImage out = CNoteEditView::MarkVideoThumbnail(thumbnail, mark);
    EXPECT_EQ(out.pixel(300 - 7 - 20, 7), QColor(Qt::black).rgb());
    EXPECT_EQ(out.pixel(300 - 8, 16), QColor(Qt::black).rgb());
    EXPECT_EQ(out.pixel(300 - 7, 7), QColor(Qt::white).rgb());
    EXPECT_EQ(out.pixel(300 - 8, 6), QColor(Qt::white).rgb());
    EXPECT_EQ(out.pixel(300 - 8, 17), QColor(Qt::white).rgb());
}

}  // namespace
