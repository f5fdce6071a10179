// The voice play bar over a real note and voice memo service (a recording player): the button,
// a tapped tag whose memo exists or is gone, and the bar's place on the view.

#include "Note/NoteVoicePlayBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "FakeVoicePlayer.h"
#include "Note/VoiceMemoPlayListDlg.h"
#include "VoiceMemoService/VoiceMemoService.h"
#include "VoiceMemoTestNote.h"
#include "kavel_test/ModalSteps.h"

namespace {

using voice_test::FakeVoicePlayer;
using voice_test::VoiceNote;

// The note window as the bar sees it: the note, the view and the frame's messages.
class TestHost : public CNoteVoicePlayBar::Host, public QObject {
public:
    ControlCore::VoiceMemoNoteAccess* Note() override { return note; }
    QWidget* ActiveView() override { return view; }
    QObject* Frame() override { return this; }
    void MarkNoteChanged() override { ++titleMarks; }
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QObject::event(event);
        messages.push_back(static_cast<CKavelMessageEvent*>(event)->message);
        return true;
    }
    ControlCore::VoiceMemoNoteAccess* note = nullptr;
    QWidget* view = nullptr;
    std::vector<int> messages;
    int titleMarks = 0;
};

using kavel_test::ModalSteps;

class NoteVoicePlayBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        note_.attach("a", 4000);
        note_.attach("b", 4000);
        note_.setArray("VoiceMemo", {"a", "b"});
        note_.setArray("VoiceMemo_DisplayName", {"A", "B"});
        host_.note = &note_.access;
        window_.resize(800, 600);
        view_ = new QWidget(&window_);
        view_->setGeometry(0, 20, 700, 500);
        host_.view = view_;
        bar_ = new CNoteVoicePlayBar(&host_, &window_);
        bar_->SetPlayerFactory([this] {
            auto player = std::make_unique<FakeVoicePlayer>(record_);
            player->length = 4.0;
            return player;
        });
        window_.show();
        bar_->show();
    }

    VoiceNote note_;
    TestHost host_;
    FakeVoicePlayer::Record record_;
    QWidget window_;
    QWidget* view_ = nullptr;
    CNoteVoicePlayBar* bar_ = nullptr;
};

TEST(NoteVoicePlayBarNameTest, TheVoiceNameIgnoresFoldersAndTheExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"", ""},
        {"/", ""},
        {"memo", "memo"},
        {"memo.", "memo"},
        {"a.b/memo", "memo"},
        {"/x/y/memo.m4a", "memo"},
        {"other/folder/z.tar.m4a", "z.tar"},
        {".m4a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNoteVoicePlayBar::VoiceNameOf(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.name))
            << c.path;
}

TEST_F(NoteVoicePlayBarTest, SitsAtTheViewsTopRight) {
    bar_->Place();
    EXPECT_EQ(bar_->geometry(), QRect(700 - 60, 20 + 30, 35, 35));
    EXPECT_EQ(bar_->VoiceButton()->geometry(), QRect(0, 0, 35, 35));
    EXPECT_FALSE(bar_->mask().isEmpty());
    EXPECT_EQ(bar_->VoiceButton()->toolTip(), QStringLiteral("Voice memo"));
}

TEST_F(NoteVoicePlayBarTest, ATagOpensTheListOnItsMemoAtItsTime) {
    CVoiceMemoPlayListDlg* seen = nullptr;
    int autoplay = -2;
    int state = -1;
    ControlCore::VoiceMemoService* service = nullptr;
    ModalSteps steps([&](QWidget* modal) {
        seen = qobject_cast<CVoiceMemoPlayListDlg*>(modal);
        if (seen == nullptr) return;
        autoplay = seen->m_nAutoPlayRow;
        state = seen->Service()->getState();
        service = bar_->Service();
        // A second tap while the list is open is ignored.
        bar_->OnPlayVoicetag(QStringLiteral("/elsewhere/a.m4a"), 0);
        EXPECT_EQ(bar_->Service(), service);
        EXPECT_EQ(bar_->Dialog(), seen);
        seen->done(IDOK);
    });
    bar_->OnPlayVoicetag(QStringLiteral("/some/other/folder/b.m4a"), 2500);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(autoplay, 1);
    EXPECT_EQ(state, 2);
    EXPECT_DOUBLE_EQ(record_.seekedTo, 2.5);
    EXPECT_EQ(bar_->Dialog(), nullptr);
    EXPECT_TRUE(bar_->isVisible());
}

TEST_F(NoteVoicePlayBarTest, ATagWhoseMemoIsGoneIsReportedAndRemoved) {
    note_.addTag(0, "/some/folder/gone.m4a", "Gone_1", 1000);
    note_.addTag(0, "a.m4a", "A_1", 1000);
    QStringList boxes;
    ModalSteps steps([&](QWidget* modal) {
        if (auto* box = qobject_cast<COneButtonDialog*>(modal)) {
            boxes << box->m_strTitle + QStringLiteral(": ") + box->m_strMessage;
            box->done(IDOK);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(IDCANCEL);
        }
    });
    bar_->OnPlayVoicetag(QStringLiteral("/some/folder/gone.m4a"), 1000);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Delete: The voice memo that this tag was attached to has "
                                       "been deleted. This voice tag will be deleted."));
    EXPECT_EQ(note_.tagPaths(note_.note, 0), (std::vector<std::string>{"a.m4a"}));
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(host_.messages.back(), 1294);
}

TEST_F(NoteVoicePlayBarTest, ANoteWithoutMemosReportsEveryTag) {
    note_.setArray("VoiceMemo", {});
    note_.setArray("VoiceMemo_DisplayName", {});
    note_.addTag(0, "a.m4a", "A_1", 0);
    int boxes = 0;
    ModalSteps steps([&](QWidget* modal) {
        if (auto* box = qobject_cast<COneButtonDialog*>(modal)) {
            ++boxes;
            box->done(IDOK);
        }
    });
    bar_->OnPlayVoicetag(QStringLiteral("a.m4a"), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(note_.tagPaths(note_.note, 0).empty());
    // No path: nothing is asked.
    bar_->OnPlayVoicetag(QString(), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(bar_->Service(), nullptr);
}

TEST_F(NoteVoicePlayBarTest, TheMessageFromTheFrameCarriesTheTag) {
    int autoplay = -2;
    ModalSteps steps([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<CVoiceMemoPlayListDlg*>(modal)) {
            autoplay = dialog->m_nAutoPlayRow;
            dialog->done(IDOK);
        }
    });
    SendKavelMessage(bar_, 1250, 0, 0, QVariant(QStringLiteral("x/a.m4a")), 0);
    EXPECT_EQ(autoplay, 0);
}

TEST_F(NoteVoicePlayBarTest, DeletingTheLastMemoHidesTheBar) {
    note_.setArray("VoiceMemo", {"a"});
    note_.setArray("VoiceMemo_DisplayName", {"A"});
    bool opened = false;
    ModalSteps steps([&](QWidget* modal) {
        auto* dialog = qobject_cast<CVoiceMemoPlayListDlg*>(modal);
        if (dialog == nullptr) return;
        opened = true;
        // Nothing plays when the list opens from the button.
        EXPECT_EQ(dialog->Service()->getState(), 0);
        dialog->List()->SetDeleteConfirmation([] { return true; });
        dialog->List()->Row(0)->RunCommand(CVoicePlayListItem::kDeleteCommand);
        dialog->done(IDOK);
    });
    QTest::mouseClick(bar_->VoiceButton(), Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(host_.titleMarks, 1);
    EXPECT_FALSE(bar_->isVisible());
    // The frame heard 1388 and 1294 before the list opened.
    ASSERT_GE(host_.messages.size(), 2u);
    EXPECT_EQ(host_.messages[0], 1388);
    EXPECT_EQ(host_.messages[1], 1294);
}

TEST_F(NoteVoicePlayBarTest, HidingTheBarEndsTheList) {
    int result = 0;
    ModalSteps steps([&](QWidget* modal) {
        auto* dialog = qobject_cast<CVoiceMemoPlayListDlg*>(modal);
        if (dialog == nullptr) return;
        QObject::connect(dialog, &QDialog::finished, [&](int r) { result = r; });
        bar_->hide();
    });
    bar_->OnPlayVoicetag(QStringLiteral("a.m4a"), 0);
    EXPECT_EQ(result, 24);
    EXPECT_EQ(bar_->Service()->getState(), 0);
}

TEST_F(NoteVoicePlayBarTest, WithoutANoteTheButtonDoesNothing) {
    host_.note = nullptr;
    QTest::mouseClick(bar_->VoiceButton(), Qt::LeftButton);
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_EQ(bar_->Service(), nullptr);
    bar_->OnPlayVoicetag(QStringLiteral("a.m4a"), 0);
    EXPECT_EQ(bar_->Service(), nullptr);
}

}  // namespace
