// The editor's object clipboard over real notes: copied objects as the clip file's path beside
// their picture, pasted into another note; the path taken only when it is our own clip file; the
// pictures a copied web page names; the bookmark tab's tool tip; the object panel's messages.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NoteObjectClipboard.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectManager/ObjectManager.h"
#include "PageIndexManager/PageIndexManager.h"
#include "kavel_test/ModalSteps.h"
#include "orvi/ObjectBase.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace object_clipboard_test {

namespace fs = std::filesystem;
using editor_test::EditorTest;
using editor_test::MessageCapture;

QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

QByteArray PathBytes(const QString& path, bool nul = true) {
    QByteArray bytes(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    if (nul) bytes.append(2, '\0');
    return bytes;
}

// A clipboard whose web-page pictures are made here, counting the fetches.
class PictureClipboard : public CNoteObjectClipboard {
public:
    PictureClipboard(int pictures, int* fetches) : m_pictures(pictures), m_fetches(fetches) {}

protected:
    QList<QImage> FetchHtmlImages(const QString& html) override {
        ++*m_fetches;
        lastHtml = html;
        QList<QImage> images;
        for (int i = 0; i < m_pictures; ++i) {
            QImage image(20 + i, 10, QImage::Format_ARGB32);
            image.fill(QColor(10 * i, 100, 200));
            images.append(image);
        }
        return images;
    }

public:
    QString lastHtml;

private:
    int m_pictures;
    int* m_fetches;
};

class ObjectClipboardTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Clipboard()->clear();
        frame_->resize(1600, 900);
        view_ = Open("c.kvx", 1);
        ASSERT_NE(view_, nullptr);
        note_ = view_->GetNoteHelper();
        objects_ = view_->Listeners().objectManager.get();
        ASSERT_NE(objects_, nullptr);
    }
    void TearDown() override {
        Clipboard()->clear();
        std::error_code ignored;
        fs::remove_all(CNoteObjectClipboard::ClipFilePath().toStdString(), ignored);
        EditorTest::TearDown();
    }
    static int Objects(CNoteEditView* view) {
        return view->GetNoteHelper()->getCurrentPageDoc()->GetObjectCount(true);
    }
    static Orvi::ObjectBase* LastObject(CNoteEditView* view) {
        Orvi::PageDoc* page = view->GetNoteHelper()->getCurrentPageDoc();
        const int count = page->GetObjectCount(true);
        return count > 0 ? page->GetObject(count - 1) : nullptr;
    }
    void CloseControl() { note_->getView()->CloseControl(); }
    // A picture with a transparent margin around a red middle, pasted and left selected.
    Orvi::ObjectBase* SelectedPicture() {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 30; ++x) image.setPixel(x, y, qRgba(255, 0, 0, 255));
        Clipboard()->setImage(image);
        CloseControl();
        SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
        return LastObject(view_);
    }
    static void PutMime(QMimeData* data) { Clipboard()->setMimeData(data); }

    CNoteEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    ControlCore::ObjectManager* objects_ = nullptr;
};

TEST_F(ObjectClipboardTest, CopiedObjectsGoAsTheirClipFileBesideAPictureAndPasteIntoAnotherNote) {
    Orvi::ObjectBase* picture = SelectedPicture();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(objects_->getCurrentControl(), nullptr);
    const Orvi::RectF original = picture->GetRect();
    SendKavelMessage(view_, UM_NOTE_COPY_OBJECT, 0, 0);

    const QMimeData* data = Clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QString clip = CNoteObjectClipboard::ClipFilePath();
    EXPECT_EQ(data->data(QStringLiteral("orvi")), PathBytes(clip));
    EXPECT_TRUE(fs::is_regular_file(clip.toStdString()));
    ASSERT_TRUE(data->hasImage());
    const QImage offered = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(offered.isNull());
    // Where nothing was drawn the picture is transparent white; nothing is all zero.
    int clear = 0, red = 0;
    for (int y = 0; y < offered.height(); ++y)
        for (int x = 0; x < offered.width(); ++x) {
            const QRgb p = offered.pixel(x, y);
            EXPECT_NE(p, 0u) << x << "," << y;
            if (p == qRgba(255, 255, 255, 0)) ++clear;
            if (qRed(p) > 200 && qGreen(p) < 50 && qAlpha(p) == 255) ++red;
        }
    EXPECT_GT(clear, 0);
    EXPECT_GT(red, 0);
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT_CHECK, 0, 0), 1);

    CNoteEditView* other = Open("d.kvx", 1);
    ASSERT_NE(other, nullptr);
    const int before = Objects(other);
    other->GetNoteHelper()->getView()->CloseControl();
    EXPECT_EQ(SendKavelMessage(other, UM_NOTE_PASTE_OBJECT, 0, 0), 1);
    ASSERT_EQ(Objects(other), before + 1);
    Orvi::ObjectBase* pasted = LastObject(other);
    EXPECT_EQ(pasted->GetType(), picture->GetType());
    const Orvi::RectF r = pasted->GetRect();
    EXPECT_NEAR(r.right - r.left, original.right - original.left, 1.0f);
    EXPECT_NEAR(r.bottom - r.top, original.bottom - original.top, 1.0f);
    EXPECT_NE(pasted, picture);
}

TEST_F(ObjectClipboardTest, ObjectsAndTextPasteTheObjectsOnly) {
    Orvi::ObjectBase* picture = SelectedPicture();
    ASSERT_NE(picture, nullptr);
    const int pictureType = picture->GetType();
    SendKavelMessage(view_, UM_NOTE_COPY_OBJECT, 0, 0);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("orvi"), PathBytes(CNoteObjectClipboard::ClipFilePath()));
    data->setText(QStringLiteral("also text"));
    PutMime(data);
    CloseControl();
    const int before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    ASSERT_EQ(Objects(view_), before + 1);
    EXPECT_EQ(LastObject(view_)->GetType(), pictureType);
}

TEST_F(ObjectClipboardTest, OnlyOurOwnClipFileIsPasted) {
    ASSERT_NE(SelectedPicture(), nullptr);
    SendKavelMessage(view_, UM_NOTE_COPY_OBJECT, 0, 0);
    const QString clip = CNoteObjectClipboard::ClipFilePath();
    const std::string elsewhere = m_dir.path() + "/elsewhere.clip";
    fs::copy_file(clip.toStdString(), elsewhere);
    const std::string fifo = m_dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a copy elsewhere", PathBytes(QString::fromStdString(elsewhere))},
        {"/etc/passwd", PathBytes(QStringLiteral("/etc/passwd"))},
        {"a folder", PathBytes(QString::fromStdString(m_dir.path()))},
        {"a FIFO", PathBytes(QString::fromStdString(fifo))},
        {"our path with a dot step", PathBytes(QFileInfo(clip).path() + "/./clipData.clip")},
        {"an odd byte", PathBytes(clip) + QByteArray(1, 'x')},
        {"empty", QByteArray()},
        {"a long text", QByteArray(100000, 'a')},
    };
    for (const auto& c : cases) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("orvi"), c.bytes);
        PutMime(data);
        CloseControl();
        const int before = Objects(view_);
        SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
        EXPECT_EQ(Objects(view_), before) << c.what;
    }
    // Our own path without its NUL is still our path.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("orvi"), PathBytes(clip, false));
    PutMime(data);
    CloseControl();
    int before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(Objects(view_), before + 1);

    // A link planted at the clip file's name, and a removed clip file, paste nothing.
    fs::remove(clip.toStdString());
    fs::create_symlink(elsewhere, clip.toStdString());
    data = new QMimeData;
    data->setData(QStringLiteral("orvi"), PathBytes(clip));
    PutMime(data);
    CloseControl();
    before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(Objects(view_), before);
    fs::remove(clip.toStdString());
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(Objects(view_), before);
}

TEST_F(ObjectClipboardTest, AClipFileThatCannotBeWrittenLeavesThePictureOnly) {
    ASSERT_NE(SelectedPicture(), nullptr);
    // A folder where the clip file goes: the save cannot replace it.
    const std::string clip = CNoteObjectClipboard::ClipFilePath().toStdString();
    fs::create_directories(clip + "/inside");
    SendKavelMessage(view_, UM_NOTE_COPY_OBJECT, 0, 0);
    const QMimeData* data = Clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_FALSE(data->hasFormat(QStringLiteral("orvi")));
    // Pasted, it is a picture again.
    CloseControl();
    const int before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(Objects(view_), before + 1);
}

TEST_F(ObjectClipboardTest, AWebPagesPicturesFollowItsTextWhenOnline) {
    int fetches = 0;
    view_->SetObjectClipboardFactory(
        [&fetches] { return std::make_unique<PictureClipboard>(3, &fetches); });
    bool online = true;
    view_->SetOnlineCheck([&online] { return online; });
    const auto putPage = [] {
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<html><body>Hi<img src=\"http://h/a.png\"></body></html>"));
        data->setText(QStringLiteral("Hi"));
        Clipboard()->setMimeData(data);
    };
    putPage();
    CloseControl();
    int before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(Objects(view_), before + 1 + 3);
    EXPECT_FALSE(objects_->getMultiInsertStatus());

    // Offline: the text only.
    online = false;
    putPage();
    CloseControl();
    before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(Objects(view_), before + 1);

    // A picture on the clipboard is pasted alone.
    online = true;
    auto* data = new QMimeData;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    data->setImageData(image);
    data->setHtml(QStringLiteral("<body><img src=\"http://h/b.png\"></body>"));
    PutMime(data);
    CloseControl();
    before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(Objects(view_), before + 1);

    // Copied objects never fetch the page's pictures.
    fetches = 0;
    ASSERT_NE(SelectedPicture(), nullptr);
    SendKavelMessage(view_, UM_NOTE_COPY_OBJECT, 0, 0);
    data = new QMimeData;
    data->setData(QStringLiteral("orvi"), PathBytes(CNoteObjectClipboard::ClipFilePath()));
    data->setHtml(QStringLiteral("<body><img src=\"http://h/c.png\"></body>"));
    PutMime(data);
    CloseControl();
    before = Objects(view_);
    SendKavelMessage(view_, UM_NOTE_PASTE_OBJECT, 0, 0);
    EXPECT_EQ(Objects(view_), before + 1);
    EXPECT_EQ(fetches, 0);
}

TEST_F(ObjectClipboardTest, TheHtmlIsFetchedOnceAndItsPicturesAreBounded) {
    const struct {
        int made;
        int listed;
    } cases[] = {{0, 0}, {1, 1}, {50, 50}, {51, 50}, {200, 50}};
    for (const auto& c : cases) {
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<body><img src=\"http://h/a.png\"></body>"));
        PutMime(data);
        int fetches = 0;
        PictureClipboard clipboard(c.made, &fetches);
        EXPECT_EQ(clipboard.LoadHtmlImages(), c.listed) << c.made;
        EXPECT_EQ(clipboard.LoadHtmlImages(), c.listed) << c.made;
        EXPECT_EQ(fetches, 1) << c.made;
        EXPECT_TRUE(clipboard.HtmlImage(c.listed).isNull());
        EXPECT_TRUE(clipboard.HtmlImage(-1).isNull());
        EXPECT_EQ(clipboard.HtmlImage(0).isNull(), c.listed == 0);
    }
    // Without HTML nothing is fetched; the editor's own clipboard fetches nothing.
    Clipboard()->setText(QStringLiteral("plain"));
    int fetches = 0;
    PictureClipboard clipboard(3, &fetches);
    EXPECT_EQ(clipboard.LoadHtmlImages(), 0);
    EXPECT_EQ(fetches, 0);
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<body><img src=\"http://h/a.png\"></body>"));
    PutMime(data);
    CNoteObjectClipboard own;
    EXPECT_EQ(own.LoadHtmlImages(), 0);
}

// ---- The bookmark tab's tool tip

// A bookmark tab on the second page, drawn at (100, 10)-(140, 50) in window coordinates.
class ToolTipTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("tip.kvx", 2);
        ASSERT_NE(view_, nullptr);
        ControlCore::PageIndexManager* tabs = view_->Listeners().pageIndexManager.get();
        ASSERT_NE(tabs, nullptr);
        ASSERT_TRUE(tabs->setPageIndex(1, "  Second  ", "color01", true));
        tabs->loadPageIndexInfo();
        ASSERT_TRUE(tabs->setPageIndexDraw(0, {100, 10, 140, 50}));
    }
    void Hover(int x, int y) { view_->Listeners().cursor->onCursorPosChanged(0, x, y); }
    CNoteEditView* view_ = nullptr;
};

TEST_F(ToolTipTest, TheHoveredTabsTitleShowsLeftOfThePointer) {
    QLabel* tip = view_->GetPageIndexToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->isVisible());
    const QPoint pointer(600, 300);
    QCursor::setPos(view_->mapToGlobal(pointer));
    Hover(120, 30);
    ASSERT_TRUE(view_->IsHoverTimerActive());
    view_->OnHoverTimer();
    EXPECT_FALSE(view_->IsHoverTimerActive());
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), QStringLiteral("Second"));
    const QFontMetrics metrics(tip->font());
    const int w = metrics.horizontalAdvance(QStringLiteral("Second"));
    const int h = metrics.height();
    EXPECT_EQ(tip->geometry(), QRect(pointer.x() - w - 10, pointer.y() - 2, w + 2, h + 5));
    EXPECT_TRUE(view_->Listeners().hoverTimerOn);
    // Shown once: a second firing keeps where it is.
    QCursor::setPos(view_->mapToGlobal(QPoint(700, 400)));
    view_->OnHoverTimer();
    EXPECT_EQ(tip->geometry().topLeft(), QPoint(pointer.x() - w - 10, pointer.y() - 2));
    // Off the tab the hover ends and the tip goes.
    Hover(300, 300);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(view_->Listeners().hoverTimerOn);
}

TEST_F(ToolTipTest, ATimerFiringOffTheTabEndsTheHover) {
    QLabel* tip = view_->GetPageIndexToolTip();
    ASSERT_NE(tip, nullptr);
    Hover(120, 30);
    NoteEditViewListeners& l = view_->Listeners();
    ASSERT_TRUE(l.hoverTimerOn);
    // The pointer last reported past the tab's right edge.
    l.hoverX = 140;
    view_->OnHoverTimer();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(l.hoverTimerOn);
    EXPECT_FALSE(view_->IsHoverTimerActive());
    // No hovered tab at all.
    l.hoverTimerOn = true;
    l.hoverItem.reset();
    view_->OnHoverTimer();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(l.hoverTimerOn);
}

// ---- The object panel's messages

TEST_F(ObjectClipboardTest, ThePanelsMessagesReachItsConnector) {
    ASSERT_NE(child_, nullptr);
    MessageCapture closePanel(child_.data(), UM_NOTE_CLOSE_OBJECT_PANEL);
    // The modal windows the messages run, closed as they open.
    std::vector<QWidget*> parents;
    kavel_test::ModalSteps answer([&parents](QWidget* modal) {
        parents.push_back(modal->parentWidget());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    // The view holds its note's own connector.
    CObjectPanelConnector* connector = CObjectPanelConnector::ForView(view_);
    ASSERT_NE(connector, nullptr);
    // Without a connector nothing runs; the frame still closes its panel.
    view_->SetObjectPanelConnector(nullptr);
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_OBJECT_REPOSITION, 0, 0), 1);
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_RATING_DIALOG, 0, 0), 1);
    EXPECT_EQ(SendKavelMessage(view_, UM_NOTE_CHECK_POPUP_DIALOG, 0, 0), 1);
    EXPECT_EQ(closePanel.seen.size(), 2u);
    EXPECT_TRUE(parents.empty());

    view_->SetObjectPanelConnector(connector);
    // No video plays over a panel: the reposition closes nothing.
    EXPECT_FALSE(connector->HasPanelPopup());
    SendKavelMessage(view_, UM_NOTE_OBJECT_REPOSITION, 0, 0);
    EXPECT_EQ(closePanel.seen.size(), 2u);
    // The rating bar runs modally over the view, then the frame closes the panel.
    SendKavelMessage(view_, UM_NOTE_RATING_DIALOG, 0, 0);
    EXPECT_EQ(parents, std::vector<QWidget*>{view_});
    EXPECT_EQ(closePanel.seen.size(), 3u);
    SendKavelMessage(view_, UM_NOTE_CHECK_POPUP_DIALOG, 0, 0);
    EXPECT_EQ(closePanel.seen.size(), 4u);
}

}  // namespace object_clipboard_test
