/*
 * Checks the page background dialog against a tree of real picture files built anew for each test.
 * The first tests call the list and file functions directly; the later ones open the dialog, click
 * or press keys, and compare what BackgroundRecordingEditor has received with the expected paths
 * and order. Boxes and the crop dialog run modal loops, so their answers are queued with a timer
 * before the step that opens them. Positions in the list matter throughout: the portrait list has
 * 15 entries, and a picture and its thumbnail share one index.
 */
#include "Note/PageOptionBackground.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "Common/CutImageDlg.h"
#include "Common/KavelMessage.h"
#include "Note/PageOptionBackgroundAddImage.h"
#include "kavel_test/TempDir.h"

namespace {

using namespace PageOptionBackgroundFiles;

// The editor's side: every path and preview it is sent, in order.
class BackgroundRecordingEditor : public QObject {
public:
    // One received message. The path stays empty for 1213 and for a message that came without one.
    struct Sent {
        int message;
        QString path;
    };
    std::vector<Sent> sent;

protected:
    bool event(QEvent* e) override {
        if (e->type() == CKavelMessageEvent::EventType()) {
            auto* m = static_cast<CKavelMessageEvent*>(e);
            // The message carries the address of a QString. The text is copied at once, since the
            // sender's string need not outlive the event.
            const QString path =
                m->wParam != 0 ? *reinterpret_cast<const QString*>(m->wParam) : QString();
            sent.push_back({m->message, m->message == 1213 ? QString() : path});
            // Marks the message as answered for the sender. Events of other types go on to
            // QObject.
            m->result = 1;
            return true;
        }
        return QObject::event(e);
    }
};

// Answers the next one-button box with OK and keeps its text.
void AnswerNextBox(QString* text) {
    // Call this before the step that opens the box. That step blocks inside the box's modal loop,
    // and the zero timer fires there, when the box is the active modal widget. The string must
    // live until then.
    QTimer::singleShot(0, qApp, [text] {
        auto* box = qobject_cast<COneButtonDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *text = box->m_strMessage;
        box->done(IDOK);
    });
}

// Stands in for the file dialog. It hands out the prepared paths in order and, once they are used
// up, an empty string, as when the user cancels. The count shows how often the dialog asked.
class ScriptedChooser : public IPictureFileChooser {
public:
    QStringList answers;
    int asked = 0;
    QString ChoosePicture(QWidget*, const QString&, const QString&) override {
        ++asked;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

class BackgroundTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = QString::fromStdString(dir_.path());
        places_.templateFolder = root_ + "/Template";
        places_.ownFolderPortrait = root_ + "/own/portrait";
        places_.ownFolderLandscape = root_ + "/own/landscape";
        const QString bg = places_.templateFolder + "/background/";
        for (int i = 0; i <= 9; ++i)
            Picture(bg + QString("thumbnail/thumbnail_%1.png").arg(i, 2, 10, QChar('0')));
        // Number 8 is left out because its picture lies in a folder of its own, thumbnail_08,
        // created just below.
        for (int i : {1, 2, 3, 4, 5, 6, 7, 9})
            Picture(bg + QString("background/0%1_pattern.png").arg(i));
        Picture(bg + "thumbnail/thumbnail_08/background_8.png");
        Picture(bg + "thumbnail/thumbnail_08/bg_08_pattern.png");
        Picture(bg + "thumbnail_portrait/thumbnail_a.png");
        Picture(bg + "thumbnail_portrait/thumbnail_b.png");
        Picture(bg + "background_portrait/background_a.png");
        Picture(bg + "background_portrait/background_b.png");
        Picture(bg + "thumbnail_landscape/landscape_thumbnail_a.png");
        Picture(bg + "background_landscape/landscape_bg_a.png");
        Picture(bg + "template_thumbnail/meeting_bg.png");
        Picture(bg + "template_background/meeting_bg.png");
        Picture(bg + "template_thumbnail/landscape_meeting_bg.png");
        Picture(bg + "template_background/landscape_meeting_bg.png");
        for (int i = 1; i <= 3; ++i)
            Picture(places_.templateFolder + QString("/pattern/pattern%1.png").arg(i));
        // Just the portrait folder gets an own picture; a test that needs a landscape one adds it.
        Picture(places_.ownFolderPortrait + "/Kavel_Gallery_bg.png");
        // Each entry holds a thumbnail, a picture and whether it is landscape. The last one names
        // files that do not exist, so it must not turn up in a list.
        places_.downloads = {
            {Picture(root_ + "/dl/p1/Thumbnail.png"), Picture(root_ + "/dl/p1/Background_1.png"),
             false},
            {Picture(root_ + "/dl/l1/Thumbnail.png"), Picture(root_ + "/dl/l1/Background.png"),
             true},
            {Picture(root_ + "/dl/p2/Thumbnail.png"), Picture(root_ + "/dl/p2/Background_2.png"),
             false},
            {root_ + "/dl/gone/Thumbnail.png", root_ + "/dl/gone/Background.png", false}};
    }
    // Creates missing folders, writes a one-coloured image in the format that the suffix names,
    // and returns the path, so that a call can stand where a path is needed.
    QString Picture(const QString& path, QColor colour = Qt::darkCyan, QSize size = QSize(40, 30)) {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }
    QString Bg(const QString& rest) const { return places_.templateFolder + "/background/" + rest; }

    void Open(const QString& picture, const QString& pattern = {}, int orientation = 0,
              const QString& templateName = {}) {
        // The new dialog reports to the same editor, so messages of an earlier Open stay in the
        // record unless a test clears them.
        dialog_ = std::make_unique<CPageOptionBackground>(&editor_, places_, orientation,
                                                          QSize(1080, 1920));
        // The current names have to be set before the dialog is shown, because a match is expected
        // to be selected and sent by the time Open returns.
        dialog_->m_strCurrentPictureName = picture;
        dialog_->m_strCurrentPatternName = pattern;
        dialog_->SetTemplateBackground(templateName);
        dialog_->show();
    }
    // The same list widget serves both tabs: it holds 15 pictures on the image tab and 3 entries
    // on the pattern tab.
    QListWidget* List() const { return dialog_->GetList(); }
    void Click(int row) const {
        QListWidgetItem* item = List()->item(row);
        ASSERT_NE(item, nullptr) << row;
        // An item outside the visible part cannot be hit, so it is scrolled into view first. Its
        // rectangle is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list.
        List()->scrollToItem(item);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(item).center());
    }

    kavel_test::TempDir dir_;
    QString root_;
    PageBackgroundPlaces places_;
    // Declared before dialog_ and so destroyed after it, which keeps the dialog's pointer to the
    // editor valid to the end.
    BackgroundRecordingEditor editor_;
    std::unique_ptr<CPageOptionBackground> dialog_;
};

TEST_F(BackgroundTest, TemplateNamesGiveTheirBackgrounds) {
    // Upper and lower case are treated alike, and neither the folder nor text after ".kvx"
    // prevents a match. The orientation has to fit too: the portrait meeting note asked for as
    // landscape gives an empty name.
    const struct {
        QString name;
        bool landscape;
        QString file;
    } cases[] = {
        {"Template/meetingnote.kvx", false, "meeting_bg.png"},
        {"Template/Meetingnote.kvx", false, "meeting_bg.png"},
        {"x/meetingnote.kvx.bak", false, "meeting_bg.png"},
        {"Template/CheckList.kvx", false, "checklist_bg.png"},
        {"Template/landscape_meetingnote.kvx", true, "landscape_meeting_bg.png"},
        {"Template/landscape_schedule.kvx", true, "landscape_schedule.png"},
        {"Template/meetingnote.kvx", true, ""},
        {"NOTE.KVX", false, ""},
        {"", false, ""},
        {"Template/plain.kvx", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateBackgroundName(c.name, c.landscape), c.file) << c.name.toStdString();
}

TEST_F(BackgroundTest, APortraitListInItsOrder) {
    const PageBackgroundList list =
        BuildList(places_, false, Bg("template_thumbnail/meeting_bg.png"),
                  Bg("template_background/meeting_bg.png"));
    // The order is the template's picture at 0, the numbered ones at 1 to 9, the extra folder at
    // 10 and 11, the own picture at 12 and the downloads at 13 and 14. The downloads come in
    // reverse, the last one given first.
    QStringList pictures;
    pictures << Bg("template_background/meeting_bg.png");
    for (int i = 1; i <= 9; ++i)
        pictures << (i == 8 ? Bg("thumbnail/thumbnail_08/background_8.png")
                            : Bg(QString("background/0%1_pattern.png").arg(i)));
    pictures << Bg("background_portrait/background_a.png")
             << Bg("background_portrait/background_b.png")
             << places_.ownFolderPortrait + "/Kavel_Gallery_bg.png"
             << root_ + "/dl/p2/Background_2.png" << root_ + "/dl/p1/Background_1.png";
    EXPECT_EQ(list.pictures, pictures);
    // The two lists run in parallel, so their sizes are compared before entries are read by index.
    ASSERT_EQ(list.thumbnails.size(), pictures.size());
    EXPECT_EQ(list.thumbnails[0], Bg("template_thumbnail/meeting_bg.png"));
    EXPECT_EQ(list.thumbnails[10], Bg("thumbnail_portrait/thumbnail_a.png"));
    // The own picture has no separate thumbnail and serves as its own.
    EXPECT_EQ(list.thumbnails[12], list.pictures[12]);
    // Two of the four downloads count: one is landscape, and another has no files on disk.
    EXPECT_EQ(list.downloaded, 2);
    // Without a template background, thumbnail_00 is its own picture.
    const PageBackgroundList plain = BuildList(places_, false, {}, {});
    EXPECT_EQ(plain.pictures[0], Bg("thumbnail/thumbnail_00.png"));
    EXPECT_EQ(plain.thumbnails[0], plain.pictures[0]);
}

TEST_F(BackgroundTest, ALandscapeListLeavesOutThumbnail08AndTakesTheLandscapeFolders) {
    Picture(places_.ownFolderLandscape + "/Kavel_Gallery_bg.png");
    const PageBackgroundList list = BuildList(places_, true, {}, {});
    EXPECT_FALSE(list.thumbnails.contains(Bg("thumbnail/thumbnail_08.png")));
    // Ten numbered thumbnails less number 08 make 9; then come one picture from the landscape
    // folder, one own picture and one download.
    EXPECT_EQ(list.pictures.size(), 9 + 1 + 1 + 1);
    EXPECT_EQ(list.pictures[9], Bg("background_landscape/landscape_bg_a.png"));
    EXPECT_EQ(list.pictures[10], places_.ownFolderLandscape + "/Kavel_Gallery_bg.png");
    EXPECT_EQ(list.pictures[11], root_ + "/dl/l1/Background.png");
    EXPECT_EQ(list.downloaded, 1);
}

TEST_F(BackgroundTest, UnequalExtraFoldersPairAsFarAsBothGoAndNothingIsDeleted) {
    // A third thumbnail without a background to go with it. The pairs stop at two, so the list
    // keeps its 15 entries and the ones that follow keep their places.
    Picture(Bg("thumbnail_portrait/thumbnail_c.png"));
    const PageBackgroundList list = BuildList(places_, false, {}, {});
    EXPECT_EQ(list.pictures.mid(10, 2), (QStringList{Bg("background_portrait/background_a.png"),
                                                     Bg("background_portrait/background_b.png")}));
    EXPECT_EQ(list.pictures.size(), 15);
    EXPECT_TRUE(QFileInfo::exists(Bg("thumbnail_portrait/thumbnail_c.png")));
    EXPECT_TRUE(QFileInfo::exists(Bg("background_portrait/background_a.png")));
}

TEST_F(BackgroundTest, OddFolderEntriesAreLeftOut) {
    const QString own = places_.ownFolderPortrait;
    // The folder gets a subfolder, a link to nothing and a named pipe, two of them with a
    // picture's suffix, so a check of the name alone would let them in.
    QDir().mkpath(own + "/a folder");
    ASSERT_EQ(::symlink((own + "/nowhere.png").toLocal8Bit().constData(),
                        (own + "/dangling.png").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::mkfifo((own + "/fifo.png").toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(ListPlainFiles(own), (QStringList{own + "/Kavel_Gallery_bg.png"}));
    EXPECT_TRUE(ListPlainFiles(root_ + "/missing").isEmpty());
    EXPECT_TRUE(ListPlainFiles("").isEmpty());
    // Missing asset folders give empty groups.
    PageBackgroundPlaces none;
    none.templateFolder = root_ + "/nothing";
    EXPECT_TRUE(BuildList(none, false, {}, {}).pictures.isEmpty());
}

TEST_F(BackgroundTest, AHugeFolderIsListedOnlyAsFarAsTheLimit) {
    const QString own = places_.ownFolderPortrait;
    // With the own picture from SetUp the folder holds 10001 files. These are empty, which does
    // not matter here, since listing does not decode them.
    for (int i = 0; i < 10000; ++i) {
        QFile f(own + QString("/f%1.png").arg(i, 5, 10, QChar('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList listed = ListPlainFiles(own);
    ASSERT_EQ(listed.size(), kMaxFolderFiles);
    // A capital K has a lower character code than a small f, so the own picture sorts first. It
    // takes one place of the limit, so the last file listed is number kMaxFolderFiles - 2, counted
    // from 0.
    EXPECT_EQ(listed.front(), own + "/Kavel_Gallery_bg.png");
    EXPECT_EQ(listed.back(), own + QString("/f%1.png").arg(kMaxFolderFiles - 2, 5, 10, QChar('0')));
    // The 12 are ten numbered pictures and two from the extra folder; the 2 at the end are the
    // downloads.
    EXPECT_EQ(BuildList(places_, false, {}, {}).pictures.size(), 12 + kMaxFolderFiles + 2);
}

TEST_F(BackgroundTest, BadPicturesAreRefused) {
    const QString empty = root_ + "/empty.png";
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = root_ + "/text.png";
    {
        // The block closes the file before it is read, so its buffered bytes are on disk by then.
        // The blocks below do the same.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture\n");
    }
    const QString good = Picture(root_ + "/good.png");
    const QString cut = root_ + "/cut.png";
    {
        QFile in(good);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Forty bytes hold the PNG signature and the whole header chunk, 8 + 25 = 33, but not the
        // image data. The size can thus still be read, while decoding has to fail.
        out.write(in.readAll().left(40));
    }
    // A bitmap header claiming 30,000 x 30,000 pixels.
    const QString huge = root_ + "/huge.bmp";
    {
        QByteArray h(54, '\0');
        // Writes a number with its lowest byte first, as bitmap headers need it: 30000 is 0x7530
        // and becomes the bytes 0x30, 0x75, 0, 0.
        auto le32 = [&h](int at, quint32 v) {
            for (int i = 0; i < 4; ++i) h[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        };
        h[0] = 'B';
        h[1] = 'M';
        le32(2, 54 + 16);
        le32(10, 54);
        le32(14, 40);
        // Width and height. At 24 bits per pixel such a picture takes 2.7 billion bytes, while the
        // file has 70, so a reader that trusts the header would ask for a huge amount of memory.
        le32(18, 30000);
        le32(22, 30000);
        h[26] = 1;
        h[28] = 24;
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(h + QByteArray(16, '\0'));
    }
    const QString fifo = root_ + "/fifo.png";
    // Opening a named pipe for reading waits until somebody writes to it, so a reader that did not
    // look at the file type first would hang the test.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // A line break in the name is no reason to refuse a file, so this one belongs with the good
    // pictures.
    const QString lineBreak = Picture(root_ + "/line\nbreak.png");
    for (const QString& bad :
         {empty, text, cut, huge, fifo, root_, root_ + "/missing.png", QString()})
        EXPECT_TRUE(ReadPicture(bad).isNull()) << bad.toStdString();
    EXPECT_EQ(ReadPicture(good).size(), QSize(40, 30));
    EXPECT_EQ(ReadPicture(lineBreak).size(), QSize(40, 30));
}

TEST_F(BackgroundTest, NoMatchOpensWithOkOffAndRefusesThePatternTab) {
    // No entry has this file name, so nothing is selected and nothing is sent on opening. Other
    // tests use it for the same neutral start.
    Open("elsewhere.png");
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Background"));
    EXPECT_EQ(dialog_->GetSelectedPicture(), -1);
    EXPECT_FALSE(dialog_->GetOkButton()->isEnabled());
    EXPECT_EQ(List()->count(), 15);
    EXPECT_TRUE(editor_.sent.empty());
    QString text;
    AnswerNextBox(&text);
    // The box opens within this call, which returns once the box is answered. The dialog has gone
    // back to the image tab by then.
    dialog_->GetTabs()->setCurrentIndex(CPageOptionBackground::kPatternTab);
    EXPECT_EQ(text, QStringLiteral("To select pattern, select image first"));
    EXPECT_EQ(dialog_->GetTabs()->currentIndex(), CPageOptionBackground::kImageTab);
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(BackgroundTest, AMatchIsSelectedAndSentWithoutAPreview) {
    Open("03_pattern.png", "pattern2.png");
    EXPECT_EQ(dialog_->GetSelectedPicture(), 3);
    EXPECT_EQ(List()->currentRow(), 3);
    EXPECT_TRUE(dialog_->GetOkButton()->isEnabled());
    // Opening sends the picture's path with 1257 and then the pattern's with 1256. The message
    // 1213, which follows a path after a click, does not come.
    ASSERT_EQ(editor_.sent.size(), 2u);
    EXPECT_EQ(editor_.sent[0].message, 1257);
    EXPECT_EQ(editor_.sent[0].path, Bg("background/03_pattern.png"));
    EXPECT_EQ(editor_.sent[1].message, 1256);
    EXPECT_EQ(editor_.sent[1].path, places_.templateFolder + "/pattern/pattern2.png");
    // Names compare exactly, and a name with a folder in it names no entry.
    for (const char* name :
         {"03_PATTERN.png", "../03_pattern.png", "background/03_pattern.png", "/"}) {
        Open(name);
        EXPECT_EQ(dialog_->GetSelectedPicture(), -1) << name;
    }
}

TEST_F(BackgroundTest, TheTemplatePictureStandsForThumbnail00) {
    // Position 0 belongs to the template's picture when the template has one. Further down, a
    // template without a background leaves that place to thumbnail_00.
    Open("meeting_bg.png", {}, 0, "Template/meetingnote.kvx");
    EXPECT_TRUE(dialog_->HasTemplateBackground());
    EXPECT_EQ(dialog_->GetSelectedPicture(), 0);
    EXPECT_EQ(dialog_->GetCurrentPicturePath(), Bg("template_background/meeting_bg.png"));
    Open("thumbnail_00.png", {}, 0, "Template/plain.kvx");
    EXPECT_FALSE(dialog_->HasTemplateBackground());
    EXPECT_EQ(dialog_->GetSelectedPicture(), 0);
    EXPECT_EQ(dialog_->GetCurrentPicturePath(), Bg("thumbnail/thumbnail_00.png"));
}

TEST_F(BackgroundTest, ClicksPreviewAndOkSendsTheChoice) {
    Open("elsewhere.png");
    // A click sends two messages: the path of the picture, then 1213.
    Click(5);
    ASSERT_EQ(editor_.sent.size(), 2u);
    EXPECT_EQ(editor_.sent[0].message, 1257);
    EXPECT_EQ(editor_.sent[0].path, Bg("background/05_pattern.png"));
    EXPECT_EQ(editor_.sent[1].message, 1213);
    EXPECT_TRUE(dialog_->GetOkButton()->isEnabled());
    // A click beside the thumbnails disables OK and sends nothing.
    List()->scrollToBottom();
    // The arrow key test below shows rows of four, so 15 entries leave the last cell of the bottom
    // row free. After scrolling down, a point 3 pixels from the lower right corner hits no
    // thumbnail.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      QPoint(List()->viewport()->width() - 3, List()->viewport()->height() - 3));
    EXPECT_FALSE(dialog_->GetOkButton()->isEnabled());
    EXPECT_EQ(editor_.sent.size(), 2u);
    // Selects the picture again, because the pattern tab refuses to open without one. The messages
    // of this click are then dropped, so that the indices below still count from the first two.
    Click(5);
    editor_.sent.erase(editor_.sent.begin() + 2, editor_.sent.end());
    // The pattern tab now opens on pattern 0; a click previews a pattern.
    dialog_->GetTabs()->setCurrentIndex(CPageOptionBackground::kPatternTab);
    EXPECT_EQ(dialog_->GetSelectedPattern(), 0);
    EXPECT_EQ(List()->count(), 3);
    EXPECT_FALSE(dialog_->GetInsertButton()->isVisible());
    Click(2);
    // Two messages came from the first click and two from the click on the pattern, so opening the
    // tab sent nothing by itself.
    ASSERT_EQ(editor_.sent.size(), 4u);
    EXPECT_EQ(editor_.sent[2].message, 1256);
    EXPECT_EQ(editor_.sent[2].path, places_.templateFolder + "/pattern/pattern3.png");
    EXPECT_EQ(editor_.sent[3].message, 1213);
    dialog_->GetApplyToAll()->setChecked(true);
    dialog_->GetOkButton()->click();
    EXPECT_EQ(dialog_->result(), IDOK);
    EXPECT_TRUE(dialog_->m_bApplyToAll);
    // OK sends the choice once more, with the pattern last and no 1213 after it.
    EXPECT_EQ(editor_.sent.back().message, 1256);
    EXPECT_EQ(editor_.sent.back().path, places_.templateFolder + "/pattern/pattern3.png");
}

TEST_F(BackgroundTest, ArrowKeysAtBothEnds) {
    // Up and Down move by a row of four: 5 goes to 1 or 9. From 13 there is no entry 17, so Down
    // goes to the last one, 14. Where there is nowhere to go, the selection stays.
    const struct {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {{0, Qt::Key_Left, 0},   {14, Qt::Key_Right, 14}, {2, Qt::Key_Up, 2},
                 {13, Qt::Key_Down, 14}, {5, Qt::Key_Up, 1},      {5, Qt::Key_Down, 9},
                 {5, Qt::Key_Left, 4},   {5, Qt::Key_Right, 6}};
    // Turns a position into the file name with which the dialog has to be opened to start there.
    const PageBackgroundList list = BuildList(places_, false, {}, {});
    for (const auto& c : cases) {
        Open(FileNameOf(list.pictures[c.from]));
        // Drops what opening sent, so that the count below covers the key alone: a move sends two
        // messages, a key without effect none.
        editor_.sent.clear();
        QTest::keyClick(List(), c.key);
        EXPECT_EQ(List()->currentRow(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(dialog_->GetSelectedPicture(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(editor_.sent.size(), c.from == c.to ? 0u : 2u) << c.from << " key " << c.key;
    }
}

TEST_F(BackgroundTest, AMissingFileShowsTheBoxAndCancels) {
    Open("elsewhere.png");
    // The file is removed after the dialog has listed it, so the entry is still there to be
    // clicked and its absence is noticed at the click.
    ASSERT_TRUE(QFile::remove(Bg("background/04_pattern.png")));
    QString text;
    AnswerNextBox(&text);
    Click(4);
    EXPECT_EQ(text, QStringLiteral("file does not exist."));
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), IDCANCEL);
    // A thumbnail gone before a redraw.
    Open("03_pattern.png");
    // The pattern's file goes before its tab is first drawn, so this time the switch of tabs runs
    // into the missing file.
    ASSERT_TRUE(QFile::remove(places_.templateFolder + "/pattern/pattern1.png"));
    AnswerNextBox(&text);
    text.clear();
    dialog_->GetTabs()->setCurrentIndex(CPageOptionBackground::kPatternTab);
    EXPECT_EQ(text, QStringLiteral("file does not exist."));
    EXPECT_EQ(dialog_->result(), IDCANCEL);
}

TEST_F(BackgroundTest, AnAddedOwnPictureIsSelectedAndPreviewed) {
    // Without the earlier own picture the list is one shorter at first, and the added one has to
    // appear as a new entry.
    QFile::remove(places_.ownFolderPortrait + "/Kavel_Gallery_bg.png");
    const QString picked = Picture(root_ + "/mine.jpg", Qt::red, QSize(64, 48));
    const QString bad = root_ + "/bad.png";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    ScriptedChooser chooser;
    // The first file is not a picture, so a box reports it and the chooser is asked again. One
    // press of the button thus uses up both answers.
    chooser.answers = {bad, picked};
    Open("elsewhere.png");
    dialog_->SetFileChooser(&chooser);
    QSize given;
    // Takes the place of the crop dialog, which would otherwise wait for input. It saves the
    // picture as it is, and its return value tells the dialog whether a file was stored.
    dialog_->m_addOwnPicture = [&](QWidget*, const QImage& picture, const QString& folder,
                                   QSize canvas) {
        given = picture.size();
        EXPECT_EQ(canvas, QSize(1080, 1920));
        return picture.save(folder + "/Kavel_Gallery_bg.png");
    };
    QDir().mkpath(places_.ownFolderPortrait);
    QString text;
    AnswerNextBox(&text);
    dialog_->GetInsertButton()->click();
    EXPECT_EQ(text, "File cannot found '" + bad + "'");
    EXPECT_EQ(chooser.asked, 2);
    EXPECT_EQ(given, QSize(64, 48));
    // Ten numbered pictures and two from the extra folder come before it.
    const int own = 12;
    EXPECT_EQ(dialog_->GetSelectedPicture(), own);
    EXPECT_EQ(List()->currentRow(), own);
    EXPECT_EQ(dialog_->GetPictureList().pictures[own],
              places_.ownFolderPortrait + "/Kavel_Gallery_bg.png");
    ASSERT_GE(editor_.sent.size(), 2u);
    EXPECT_EQ(editor_.sent[editor_.sent.size() - 2].path,
              places_.ownFolderPortrait + "/Kavel_Gallery_bg.png");
    EXPECT_EQ(editor_.sent.back().message, 1213);
    // The user cancelling the file dialog changes nothing.
    editor_.sent.clear();
    // The chooser has no answers left and returns an empty path.
    dialog_->GetInsertButton()->click();
    EXPECT_TRUE(editor_.sent.empty());
}

TEST_F(BackgroundTest, PlusTakesAPictureThroughTheCropDialog) {
    QFile::remove(places_.ownFolderPortrait + "/Kavel_Gallery_bg.png");
    ScriptedChooser chooser;
    chooser.answers = {Picture(root_ + "/mine.jpg", Qt::red, QSize(1600, 600))};
    Open("elsewhere.png");
    dialog_->SetFileChooser(&chooser);
    QSize shown;
    // The chooser answers at once without a window, so the crop dialog is the first modal widget
    // to appear, and the timer fires in its loop.
    QTimer::singleShot(0, qApp, [&shown] {
        auto* crop =
            qobject_cast<CPageOptionBackgroundAddImage*>(QApplication::activeModalWidget());
        ASSERT_NE(crop, nullptr);
        shown = crop->GetCropWindow()->size();
        crop->GetOkButton()->click();
    });
    dialog_->GetInsertButton()->click();
    // 1600 x 600 is halved to fit the width of 800.
    EXPECT_EQ(shown, QSize(800, 300));
    const QString saved = places_.ownFolderPortrait + "/Kavel_Gallery_bg.png";
    EXPECT_EQ(QImage(saved).size(), QSize(1080, 1920));
    EXPECT_EQ(dialog_->GetSelectedPicture(), 12);
    EXPECT_EQ(dialog_->GetChosenPicturePath(), saved);
    ASSERT_GE(editor_.sent.size(), 2u);
    EXPECT_EQ(editor_.sent.back().message, 1213);
    // Cancel in the crop dialog saves nothing and chooses nothing.
    QFile::remove(saved);
    // The picked picture is still there from the first round, while the saved one was just
    // removed. If the file existed at the end, this round would have written it.
    chooser.answers = {root_ + "/mine.jpg"};
    editor_.sent.clear();
    QTimer::singleShot(0, qApp, [] {
        auto* crop =
            qobject_cast<CPageOptionBackgroundAddImage*>(QApplication::activeModalWidget());
        ASSERT_NE(crop, nullptr);
        crop->GetCancelButton()->click();
    });
    dialog_->GetInsertButton()->click();
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_TRUE(editor_.sent.empty());
}

TEST_F(BackgroundTest, NoOpenNoteListsNothing) {
    // The orientation -1 stands for no open note. The picture and template names given here would
    // match in a portrait list, so the empty list comes from the orientation alone.
    Open("03_pattern.png", {}, -1, "Template/meetingnote.kvx");
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(dialog_->GetOkButton()->isEnabled());
}

}  // namespace
