// The taps on links in text boxes: the hypertext box, what its first button opens, and "Select
// text" in the real editor.

#include "Object/ObjectHyperTextDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "EditorTestRig.h"
#include "Note/NoteTextObjectConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/CanvasHelperHyperTextListenerImple.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "kavel_test/ModalSteps.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using editor_test::EditorTest;
using kavel_test::Str;
using Listener = CanvasHelperHyperTextListenerImple;

// Records what the desktop was asked to open, for every scheme a link could carry.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Qt calls the slot by the name given here, so a renamed open() would still compile and record
    // nothing. While these handlers are set, openUrl for a listed scheme ends in this object
    // instead of starting a program.
    UrlRecorder() {
        for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handlers are registered for the whole process and point at this object, so they have to
    // go with it. Two recorders alive at once would share one registration per scheme, and the
    // first to die would remove it for both.
    ~UrlRecorder() override {
        for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    }
    // Filled during the openUrl call itself, in call order, so a test can read it as soon as the
    // tap returns.
    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }

private:
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "javascript",
                                               "ftp",  "data",  "tel",    "sms",  "HTTP"};
};

// The box's buttons by result: 1 open, 7 select, 0 Escape, -1 the close button.
void Answer(QWidget* modal, int button) {
    // A modal of another type is left unanswered. Escape goes through the dialog's key handling
    // and close() through its close event, so the two ways of leaving the box are tested apart.
    auto* box = qobject_cast<CObjectHyperTextDlg*>(modal);
    if (!box) return;
    if (button == IDOK) box->openButton()->click();
    if (button == IDNO) box->selectButton()->click();
    if (button == 0) QTest::keyClick(box, Qt::Key_Escape);
    if (button == -1) box->close();
}

// One tap and its answer. The kind goes to onSelected as it stands: 3 is expected to offer a Web
// address, 1 an email.
struct Tap {
    int kind;
    int button;
    QString text;
    const char* expected;  // the URL opened, or null
};

// The lookup is set through a static function and so outlasts a test. It is emptied on both sides
// of each test, so that none starts with a lookup another one installed.
class ObjectHyperTextTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CNoteTextObjectConnector::SetLookup({});
    }
    void TearDown() override {
        CNoteTextObjectConnector::SetLookup({});
        EditorTest::TearDown();
    }
};

TEST_F(ObjectHyperTextTest, TheBoxOffersTheKindsTextAndOpensOnlyWebAndMailAddresses) {
    // 16 characters and 100000 more: a proper Web address in all but its length, which the box
    // still has to show in full as its caption.
    const QString longText = QStringLiteral("www.example.com/") + QString(100000, QLatin1Char('a'));
    // A null URL does not mean that no box appears: even the empty text must bring one up, and the
    // refusal comes after the first button. The last four rows hold good addresses that stay
    // closed because another way out of the box was taken.
    const std::vector<Tap> taps = {
        {3, IDOK, "www.example.com", "http://www.example.com"},
        {3, IDOK, "https://example.org/a?b=c", "https://example.org/a?b=c"},
        {3, IDOK, "HTTP://EXAMPLE.COM", "http://example.com"},
        {3, IDOK, "www.example.com:8080/a", "http://www.example.com:8080/a"},
        {3, IDOK, "example.com:8080", "http://example.com:8080"},
        {3, IDOK, "www.example.com:80x", nullptr},
        {3, IDOK, "www.example.com:/etc/passwd", nullptr},
        {3, IDOK, "javascript:alert(1)", nullptr},
        {3, IDOK, "file:///etc/passwd", nullptr},
        {3, IDOK, "ftp://example.com", nullptr},
        {3, IDOK, "/etc/passwd", nullptr},
        {3, IDOK, "~/.ssh/id_rsa", nullptr},
        {3, IDOK, "www.example.com\nfile:///etc/passwd", nullptr},
        {3, IDOK, "www.exa mple.com", nullptr},
        {3, IDOK, "", nullptr},
        {3, IDOK, longText, nullptr},
        {1, IDOK, "a@b.c", "mailto:a@b.c"},
        {1, IDOK, "a@b.c?attach=/etc/passwd", nullptr},
        {1, IDOK, "a@b.c&attach=x", nullptr},
        {1, IDOK, "a%40b@c.d", nullptr},
        {1, IDOK, "a@@b", nullptr},
        {1, IDOK, "ab.c", nullptr},
        {1, IDOK, "@b.c", nullptr},
        {1, IDOK, "a@b.c\r\nbcc:x@y.z", nullptr},
        {1, IDOK, "", nullptr},
        {3, 0, "www.example.com", nullptr},
        {1, 0, "a@b.c", nullptr},
        {3, -1, "www.example.com", nullptr},
        {1, IDNO, "a@b.c", nullptr},
    };
    // Built on null, and the taps below pass a null object too, so the row answered with "Select
    // text" must also cope with having nothing to select in.
    Listener listener(nullptr);
    for (const Tap& tap : taps) {
        // Cut to 60 characters so that a failure on the long row does not print all of it.
        SCOPED_TRACE(tap.text.left(60).toStdString() + " kind " + std::to_string(tap.kind) +
                     " button " + std::to_string(tap.button));
        // A new recorder for each tap, so the count of one below belongs to this row alone.
        UrlRecorder recorder;
        QString caption, openText, selectText;
        bool shown = false;
        // Runs while onSelected is still waiting in the modal box. The texts are copied before
        // Answer, which ends the box.
        kavel_test::ModalSteps steps([&](QWidget* modal) {
            auto* box = qobject_cast<CObjectHyperTextDlg*>(modal);
            if (!box) return;
            shown = true;
            caption = box->windowTitle();
            openText = box->openButton()->text();
            selectText = box->selectButton()->text();
            Answer(modal, tap.button);
        });
        // The checks below rely on this call returning after the box has been answered and a URL,
        // if there is one, handed over.
        listener.onSelected(tap.text, tap.kind, nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(caption, tap.text);
        EXPECT_EQ(openText, tap.kind == 1 ? "Send email" : "Open Web address");
        EXPECT_EQ(selectText, "Select text");
        // The fatal assertion leaves the test when nothing was opened, so the element read after
        // it exists.
        if (tap.expected) {
            ASSERT_EQ(recorder.opened.size(), 1u);
            EXPECT_EQ(recorder.opened[0].toString(), QString::fromLatin1(tap.expected));
        } else {
            // The streamed message is evaluated when the check fails, and then there is a first
            // element for front() to read.
            EXPECT_TRUE(recorder.opened.empty())
                << recorder.opened.front().toString().left(80).toStdString();
        }
    }
}

// Six kinds with four texts make 24 taps, among them texts that kinds 1 and 3 would open.
TEST_F(ObjectHyperTextTest, OtherKindsShowNothing) {
    Listener listener(nullptr);
    UrlRecorder recorder;
    int boxes = 0;
    // Counts modals of whatever type, and still answers a hypertext box so that one shown by
    // mistake ends instead of blocking the test.
    kavel_test::ModalSteps steps([&](QWidget* modal) {
        ++boxes;
        Answer(modal, IDOK);
    });
    for (int kind : {0, 2, 4, 5, 99, -1})
        for (const char* text : {"www.example.com", "a@b.c", "+49 30 1234567", ""})
            listener.onSelected(QString::fromLatin1(text), kind, nullptr);
    // Gives a box or URL that was merely queued the chance to turn up before the counts are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(recorder.opened.empty());
}

TEST_F(ObjectHyperTextTest, TheBoxHasItsTemplatesSizeAndSitsAtTheCursorOnItsScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Place {
        QPoint cursor;
        bool inside;
    };
    // The first place leaves room for the box to the right and below. The second is 5 pixels from
    // the corner, so a box 201 wide and 76 high has to be moved back onto the screen.
    for (const Place& place : {Place{area.topLeft() + QPoint(40, 30), true},
                               Place{area.bottomRight() - QPoint(5, 5), false}}) {
        QCursor::setPos(place.cursor);
        // The position is judged against the cursor, so the test stops here if the platform did
        // not move it.
        ASSERT_EQ(QCursor::pos(), place.cursor);
        QRect geometry;
        QRect open, select;
        kavel_test::ModalSteps steps([&](QWidget* modal) {
            auto* box = qobject_cast<CObjectHyperTextDlg*>(modal);
            if (!box) return;
            geometry = box->geometry();
            open = box->openButton()->geometry();
            select = box->selectButton()->geometry();
            box->reject();
        });
        CObjectHyperTextDlg box;
        box.setHyperText(QStringLiteral("www.example.com"));
        EXPECT_EQ(box.DoModal(), IDCANCEL);
        // The numbers fit together: the buttons end at 10 + 180 = 190, leaving 11 on the right,
        // and the second ends at 42 + 23 = 65, leaving 11 below. Changing one of them means
        // checking the others.
        EXPECT_EQ(geometry.size(), QSize(201, 76));
        EXPECT_EQ(open, QRect(10, 11, 180, 23));
        EXPECT_EQ(select, QRect(10, 42, 180, 23));
        // The frame is measured with its border and title bar. The lower right corner is the one
        // that would leave the screen when the box opens from the cursor.
        EXPECT_TRUE(area.contains(box.frameGeometry().bottomRight()));
        if (place.inside) {
            EXPECT_EQ(box.pos(), place.cursor);
        }
    }
}

// Uses the connector's own listener in an open note, so a tap works on the real page. The refused
// taps come first, while no text control is open yet that could hide a wrong result.
TEST_F(ObjectHyperTextTest, SelectTextSelectsTheLinkInItsTextBox) {
    editor_test::TestEditView* view = Open("links.kvx");
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    CObjectPanelConnector* connector = CObjectPanelConnector::ForView(view);
    ASSERT_NE(connector, nullptr);
    ASSERT_NE(connector->getObjectManager(), nullptr);
    auto* box = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, true));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(setObjectType(box, 17));
    box->SetRect(Orvi::RectF{100, 100, 700, 260}, true);
    ASSERT_TRUE(box->SetText(Str("see www.example.com today").get()));
    // From here the page holds the box and the test does not delete it, unlike the stray one
    // below.
    ASSERT_TRUE(note->getCurrentPageDoc()->AppendObject(box));
    note->getCanvasHelper()->setCanvasMode(4);
    note->updateCanvasView();
    QCoreApplication::processEvents();

    CanvasHelperHyperTextListenerImple* listener = connector->hyperTextListener();
    ASSERT_NE(listener, nullptr);
    UrlRecorder recorder;
    // Each tap's box answered with "Select text".
    auto tap = [&](const QString& text, Orvi::ObjectBase* object) {
        kavel_test::ModalSteps steps([](QWidget* modal) { Answer(modal, IDNO); });
        listener->onSelected(text, 3, object);
    };
    // Looks the control up afresh at each call. A control that is already closed counts as none,
    // as does one that is not for text.
    auto editing = [&]() -> Orvi::OrviControlTextBox* {
        Orvi::OrviControlBase* control = note->getCanvasHelper()->getControl();
        auto* text = dynamic_cast<Orvi::OrviControlTextBox*>(control);
        return text && !control->IsClosed() ? text : nullptr;
    };
    // A link the box does not hold, a missing box and one that is not on the page select nothing.
    Orvi::ObjectTextBox* stray = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, true));
    // The stray box holds the very link that is tapped, so its absence from the page is the one
    // reason left to refuse it.
    ASSERT_TRUE(stray->SetText(Str("www.example.com").get()));
    tap(QStringLiteral("www.example.org"), box);
    tap(QStringLiteral("www.example.com"), nullptr);
    tap(QStringLiteral("www.example.com"), stray);
    // An empty string is found in any text, so a plain search would succeed here and open the box
    // for editing.
    tap(QString(), box);
    EXPECT_EQ(editing(), nullptr);
    EXPECT_EQ(note->getCurrentPageDoc()->GetSelectedObjectCount(), 0);
    delete stray;

    tap(QStringLiteral("www.example.com"), box);
    Orvi::OrviControlTextBox* control = editing();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsEditable());
    EXPECT_EQ(control->GetControlObject(), box);
    // The text is handed back to the control through DeleteText once it has been copied, and
    // before the comparison.
    Orvi::String* selected = control->GetText(true);
    ASSERT_NE(selected, nullptr);
    std::string utf8;
    Orvi::ToUtf8(selected, utf8);
    control->DeleteText(selected);
    EXPECT_EQ(utf8, "www.example.com");
    EXPECT_TRUE(recorder.opened.empty());
}

// Goes the whole way from a mouse click on the canvas through the box to the browser, where the
// other tests call the listener themselves.
TEST_F(ObjectHyperTextTest, ATapOnALinkInTheEditorOffersItAndOpensTheBrowser) {
    editor_test::TestEditView* view = Open("tap.kvx");
    ASSERT_NE(view, nullptr);
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    auto* box = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, true));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(setObjectType(box, 17));
    // The box where the view shows the page.
    Orvi::OrviView* canvas = note->getCanvasHelper()->getView();
    ASSERT_NE(canvas, nullptr);
    const float ratio = canvas->GetZoomRatio();
    const Orvi::PointF pan = canvas->GetPan();
    // Placed relative to the pan, so the box is in view wherever the page is scrolled to. The
    // click point then comes to (70, 65) times the zoom: at a ratio of 0.5 that is pixel (35, 32).
    const float left = pan.x + 40, top = pan.y + 40;
    box->SetRect(Orvi::RectF{left, top, left + 700, top + 300}, true);
    // Whichever of the three copies the click meets, caption and URL are the same.
    ASSERT_TRUE(box->SetText(Str("www.example.com www.example.com www.example.com").get()));
    // Has to follow SetText, since the links are taken from the text. The click depends on them,
    // whereas the test above names its link directly.
    ASSERT_TRUE(box->ParseHyperText());
    ASSERT_TRUE(note->getCurrentPageDoc()->AppendObject(box));
    note->getCanvasHelper()->setCanvasMode(4);
    note->updateCanvasView();
    QCoreApplication::processEvents();

    // Into the first line of the box, on its first link.
    const QPoint at(static_cast<int>((left + 30 - pan.x) * ratio),
                    static_cast<int>((top + 25 - pan.y) * ratio));
    // A click outside the canvas would fail later as a missing box, so the point is checked first
    // and the values behind it are printed.
    ASSERT_TRUE(canvas->rect().contains(at))
        << at.x() << "," << at.y() << " ratio " << ratio << " pan " << pan.x << "," << pan.y
        << " size " << canvas->width() << "x" << canvas->height();
    UrlRecorder recorder;
    QString caption;
    kavel_test::ModalSteps steps([&](QWidget* modal) {
        auto* shown = qobject_cast<CObjectHyperTextDlg*>(modal);
        if (!shown) return;
        caption = shown->windowTitle();
        Answer(modal, IDOK);
    });
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(caption, "www.example.com");
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0], QUrl("http://www.example.com"));
}

}  // namespace

#include "ObjectHyperTextDlg_test.moc"
