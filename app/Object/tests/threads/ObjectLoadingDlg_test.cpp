// The multi-picture insertion's dialog in the editor over a real note: its label at the start
// and at each picture (file names, or "Image" for the clipboard's pictures), the bar, Cancel
// after the fourth of ten (files or clipboard pictures), Return and Escape while it runs, and
// the insertion's worker thread.

#include "Object/ObjectLoadingDlg.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QThread>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestRig.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NoteObjectClipboard.h"
#include "Object/ObjectInsertThread.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

using editor_test::EditorTest;

// What one dialog showed: its first label, title and size, the label and bar at each step, and
// whether Return and Escape at its start left it open.
struct Seen {
    QString first;
    QString title;
    QSize size;
    bool openAfterKeys = false;
    std::vector<QString> labels;
    std::vector<int> bars;
    // Insertion threads alive at each step.
    std::vector<int> threads;
    int made = 0;
};

class ShowWatch : public QObject {
public:
    ShowWatch(CObjectLoadingDlg* dialog, Seen* seen) : m_dialog(dialog), m_seen(seen) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Show || m_seen->first.size() > 0) return false;
        m_seen->first = m_dialog->LabelText();
        m_seen->title = m_dialog->windowTitle();
        m_seen->size = m_dialog->size();
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(m_dialog, &press);
        }
        m_seen->openAfterKeys = m_dialog->isVisible() && m_dialog->result() == 0;
        return false;
    }

private:
    CObjectLoadingDlg* m_dialog;
    Seen* m_seen;
};

// The real dialog, watched; cancelAt > 0 presses Cancel at that step.
void MakeWatchedDialogs(Seen* seen, int cancelAt) {
    CNoteEditView::SetInsertProgressDialogMaker(
        [seen, cancelAt]() -> std::unique_ptr<IInsertProgressDialog> {
            auto dialog = std::make_unique<CObjectLoadingDlg>();
            CObjectLoadingDlg* d = dialog.get();
            ++seen->made;
            auto* watch = new ShowWatch(d, seen);
            watch->setParent(d);
            d->installEventFilter(watch);
            QObject::connect(d, &CObjectLoadingDlg::stepped, d, [d, seen, cancelAt](int done) {
                seen->labels.push_back(d->LabelText());
                seen->bars.push_back(d->ProgressValue());
                seen->threads.push_back(CObjectInsertThread::Alive());
                if (done == cancelAt)
                    for (QPushButton* button : d->findChildren<QPushButton*>()) button->click();
            });
            return dialog;
        });
}

class LoadingDialogTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CObjectInsertThread::Install();
    }
    void TearDown() override {
        CObjectLoadingDlg::Install();
        EditorTest::TearDown();
    }
    QString Picture(const std::string& name, int side = 40) {
        QImage image(side, side * 3 / 4, QImage::Format_ARGB32);
        image.fill(QColor(30, 120, 200));
        for (int y = 0; y < image.height(); y += 7)
            image.setPixel(y % image.width(), y, qRgb(9, 9, 9));
        const QString path = QString::fromStdString(m_dir.path() + "/" + name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    static size_t Objects(CNoteEditView* view) {
        Orvi::PageDoc* page = view->GetNoteHelper()->getCurrentPageDoc();
        const Orvi::ObjectList* list = page != nullptr ? page->GetObjectList() : nullptr;
        return list != nullptr ? static_cast<size_t>(list->GetCount()) : 0;
    }
    static int DialogsLeft() {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            n += qobject_cast<CObjectLoadingDlg*>(w) ? 1 : 0;
        return n;
    }
    static void ExpectNothingLeft(CNoteEditView* view) {
        EXPECT_FALSE(view->IsMultiInsertRunning());
        EXPECT_FALSE(view->Listeners().objectManager->getMultiInsertStatus());
        EXPECT_EQ(view->Listeners().objectManager->getOnProgressUpdateListener(), nullptr);
        EXPECT_EQ(DialogsLeft(), 0);
        EXPECT_EQ(CObjectInsertThread::Alive(), 0);
    }
};

TEST(ObjectInsertThreadTest, RunsTheBodyOnAThreadOfItsName) {
    std::array<char, 32> systemName{};
    QString qtName;
    bool onOwnThread = false;
    const QThread* caller = QThread::currentThread();
    std::unique_ptr<ControlCore::MultiImageInsertion::Worker> worker =
        CObjectInsertThread::Start([&] {
            pthread_getname_np(pthread_self(), systemName.data(), systemName.size());
            qtName = QThread::currentThread()->objectName();
            onOwnThread = QThread::currentThread() != caller;
        });
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(CObjectInsertThread::Alive(), 1);
    worker->join();
    EXPECT_TRUE(onOwnThread);
    EXPECT_EQ(qtName, "CObjectInsertThread");
    // The system keeps 15 characters of a thread's name.
    EXPECT_STREQ(systemName.data(), "CObjectInsertTh");
    worker.reset();
    EXPECT_EQ(CObjectInsertThread::Alive(), 0);
}

TEST_F(LoadingDialogTest, TenFilesShowEachNameWithItsCount) {
    CNoteEditView* view = Open("ten.kvx", 1);
    ASSERT_NE(view, nullptr);
    Seen seen;
    MakeWatchedDialogs(&seen, 0);
    QStringList paths;
    for (int i = 1; i <= 10; ++i) paths.push_back(Picture("picture" + std::to_string(i) + ".png"));
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_INSERT_IMAGE, 0, 0, QVariant(paths), -1), 1);
    EXPECT_EQ(seen.made, 1);
    EXPECT_EQ(seen.first, "Image (0/10)");
    EXPECT_EQ(seen.title, "Insert");
    EXPECT_EQ(seen.size, QSize(458, 182));
    EXPECT_TRUE(seen.openAfterKeys);
    std::vector<QString> expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back(QStringLiteral("picture%1.png (%1/10)").arg(i));
    EXPECT_EQ(seen.labels, expected);
    ASSERT_EQ(seen.bars.size(), 10u);
    EXPECT_EQ(seen.bars.front(), 10);
    EXPECT_EQ(seen.bars.back(), 100);
    // Each step came while the insertion's thread object still stood.
    EXPECT_EQ(seen.threads, std::vector<int>(10, 1));
    EXPECT_EQ(Objects(view), 10u);
    ExpectNothingLeft(view);
}

TEST_F(LoadingDialogTest, CancelAfterTheFourthKeepsFour) {
    CNoteEditView* view = Open("cancel4.kvx", 1);
    ASSERT_NE(view, nullptr);
    Seen seen;
    MakeWatchedDialogs(&seen, 4);
    QStringList paths;
    for (int i = 1; i <= 10; ++i) paths.push_back(Picture("c" + std::to_string(i) + ".png"));
    SendKavelMessage(view, UM_NOTE_INSERT_IMAGE, 0, 0, QVariant(paths), -1);
    EXPECT_EQ(seen.labels.size(), 4u);
    EXPECT_EQ(Objects(view), 4u);
    ExpectNothingLeft(view);
    // A stop with nothing running does nothing.
    EXPECT_EQ(SendKavelMessage(view, UM_NOTE_INSERT_FORCE_STOP, 0, 0, {}, -1), 1);
    EXPECT_EQ(Objects(view), 4u);
}

TEST_F(LoadingDialogTest, AViewDestroyedMidwayStopsTheWorkerFirst) {
    QPointer<CNoteEditView> view = Open("gone.kvx", 1);
    ASSERT_FALSE(view.isNull());
    Seen seen;
    CNoteEditView::SetInsertProgressDialogMaker(
        [&seen, view]() -> std::unique_ptr<IInsertProgressDialog> {
            auto dialog = std::make_unique<CObjectLoadingDlg>();
            QObject::connect(dialog.get(), &CObjectLoadingDlg::stepped, dialog.get(),
                             [&seen, view](int done) {
                                 seen.labels.push_back(QString::number(done));
                                 if (done == 2 && view) view->deleteLater();
                             });
            return dialog;
        });
    QStringList paths;
    for (int i = 1; i <= 10; ++i) paths.push_back(Picture("g" + std::to_string(i) + ".png", 1600));
    SendKavelMessage(view.data(), UM_NOTE_INSERT_IMAGE, 0, 0, QVariant(paths), -1);
    EXPECT_TRUE(view.isNull());
    // However far it got, nothing of it is left.
    EXPECT_GE(seen.labels.size(), 2u);
    EXPECT_EQ(DialogsLeft(), 0);
}

// The clipboard's web-page pictures, made here.
class ClipboardPictures : public CNoteObjectClipboard {
public:
    explicit ClipboardPictures(int count) : m_count(count) {}

protected:
    QList<QImage> FetchHtmlImages(const QString&) override {
        QList<QImage> images;
        for (int i = 0; i < m_count; ++i) {
            QImage image(20 + i, 12, QImage::Format_ARGB32);
            image.fill(QColor(20 * i, 90, 160));
            images.append(image);
        }
        return images;
    }

private:
    int m_count;
};

// Pastes a web page whose count pictures the clipboard fetches.
void PastePictures(CNoteEditView* view, int count) {
    view->SetObjectClipboardFactory([count] { return std::make_unique<ClipboardPictures>(count); });
    view->SetOnlineCheck([] { return true; });
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<body><img src=\"http://h/a.png\"></body>"));
    QGuiApplication::clipboard()->setMimeData(data);
    view->GetNoteHelper()->getView()->CloseControl();
    SendKavelMessage(view, UM_NOTE_PASTE_OBJECT, 0, 0, {}, -1);
    QGuiApplication::clipboard()->clear();
}

TEST_F(LoadingDialogTest, CancelAfterTheFourthClipboardPictureKeepsFour) {
    CNoteEditView* view = Open("clipcancel.kvx", 1);
    ASSERT_NE(view, nullptr);
    Seen seen;
    MakeWatchedDialogs(&seen, 4);
    const size_t before = Objects(view);
    PastePictures(view, 10);
    EXPECT_EQ(seen.first, "Image (0/10)");
    EXPECT_EQ(seen.labels, (std::vector<QString>{"Image (1/10)", "Image (2/10)", "Image (3/10)",
                                                 "Image (4/10)"}));
    EXPECT_EQ(seen.threads, std::vector<int>(4, 1));
    EXPECT_EQ(Objects(view), before + 4);
    ExpectNothingLeft(view);
}

TEST_F(LoadingDialogTest, ThreeClipboardPicturesCountAsImages) {
    CNoteEditView* view = Open("clip3.kvx", 1);
    ASSERT_NE(view, nullptr);
    Seen seen;
    MakeWatchedDialogs(&seen, 0);
    const size_t before = Objects(view);
    PastePictures(view, 3);
    EXPECT_EQ(seen.first, "Image (0/3)");
    EXPECT_EQ(seen.labels, (std::vector<QString>{"Image (1/3)", "Image (2/3)", "Image (3/3)"}));
    EXPECT_EQ(seen.bars.back(), 100);
    EXPECT_EQ(seen.threads, std::vector<int>(3, 1));
    EXPECT_EQ(Objects(view), before + 3);
    ExpectNothingLeft(view);
}

// A view destroyed while its clipboard pictures go in: the paste returns without touching it.
TEST_F(LoadingDialogTest, AViewDestroyedDuringAClipboardPasteIsLeftAlone) {
    QPointer<CNoteEditView> view = Open("clipgone.kvx", 1);
    ASSERT_FALSE(view.isNull());
    Seen seen;
    CNoteEditView::SetInsertProgressDialogMaker(
        [&seen, view]() -> std::unique_ptr<IInsertProgressDialog> {
            auto dialog = std::make_unique<CObjectLoadingDlg>();
            QObject::connect(dialog.get(), &CObjectLoadingDlg::stepped, dialog.get(),
                             [&seen, view](int done) {
                                 seen.labels.push_back(QString::number(done));
                                 if (done == 2 && view) view->deleteLater();
                             });
            return dialog;
        });
    PastePictures(view.data(), 10);
    EXPECT_TRUE(view.isNull());
    EXPECT_GE(seen.labels.size(), 2u);
    EXPECT_EQ(DialogsLeft(), 0);
}

}  // namespace
