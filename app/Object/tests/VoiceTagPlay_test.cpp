/*
 * Checks that choosing Play voice on a selected voice tag posts the tag's stored path and position
 * to the frame around the note view, and that an unsuitable path or position posts nothing. The
 * fixture opens a note, finds the frame above the view and puts an event filter on it, so a posted
 * play request is recorded and goes no further. A test selects a tag, runs the menu command,
 * drains the frame's posted events and reads what the filter kept. The last two tests look at the
 * panel the canvas shows for a voice tag and for a text box.
 */
#include "Object/VoiceTagPlay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "ChildFrm.h"
#include "Common/KavelMessage.h"
#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelContainerVoiceTag/ObjectPanelContainerVoiceTag.h"
#include "ObjectPanelTable/ObjectPanelTable.h"
#include "ObjectPanelText/ObjectPanelText.h"
#include "SelectOnNote.h"
#include "VoiceMemoControl/VoiceMemoControl.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

namespace voice_tag_play_test {

using editor_test::EditorTest;
using kavel_test::Str;

// Keeps the 1250 messages that reach the note window (the voice bar would open its dialogs).
class PlayRecorder : public QObject {
public:
    struct Play {
        QString path;
        intptr_t time;
    };
    std::vector<Play> plays;

protected:
    // Returning false lets an event go on to the frame; only a recorded play request is swallowed
    // with true. The message's payload holds the path and its wParam the position.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return false;
        auto* message = static_cast<CKavelMessageEvent*>(event);
        if (message->message != 1250) return false;
        plays.push_back({message->payload.toString(), message->wParam});
        return true;
    }
};

class VoiceTagPlayTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = Open("voice.kvx");
        ASSERT_NE(view_, nullptr);
        note_ = view_->GetNoteHelper();
        connector_ = CObjectPanelConnector::ForView(view_);
        ASSERT_NE(connector_, nullptr);
        // The frame may sit at any depth above the view, so the parents are walked until one casts
        // to CChildFrame or the chain ends in null.
        frame_ = view_->parentWidget();
        while (frame_ && !qobject_cast<CChildFrame*>(frame_)) frame_ = frame_->parentWidget();
        ASSERT_NE(frame_, nullptr);
        frame_->installEventFilter(&recorder_);
    }
    void TearDown() override {
        // frame_ is a QPointer, so it reads null if the frame is already gone. The filter comes
        // off before the base class takes the editor down.
        if (frame_) frame_->removeEventFilter(&recorder_);
        EditorTest::TearDown();
    }

    // A voice tag typed 23 with the memo path (none when null) and position, selected on the
    // view.
    void SelectTag(const char* filePath, int time) {
        // Each call appends one more tag and leaves the earlier ones on the page, so the selection
        // decides which tag Play voice acts on. A failed ASSERT here ends only this helper, not
        // the test that called it.
        Orvi::PageDoc* page = note_->getCurrentPageDoc();
        auto* tag = new Orvi::ObjectContainer;
        ASSERT_TRUE(tag->Construct());
        ASSERT_TRUE(setObjectType(tag, 23));
        // A null path leaves the filePath key out altogether, while the time is stored in either
        // case.
        if (filePath) {
            ASSERT_TRUE(tag->SetExtraDataString(Str("filePath").get(), Str(filePath).get()));
        }
        ASSERT_TRUE(tag->SetExtraDataInt(Str("time").get(), time));
        tag->SetRect(Orvi::RectF{100, 100, 300, 196}, true);
        ASSERT_TRUE(page->AppendObject(tag));
        ASSERT_TRUE(note_test::SelectOnNote(note_, {tag}));
    }
    // What choosing Play voice posted.
    std::vector<PlayRecorder::Play> PlayChosen() {
        recorder_.plays.clear();
        connector_->onMenuSelected(ObjectPanelTable::kMenuPlayVoice);
        // The request is posted, so it reaches the filter only when the frame's queue is drained
        // here.
        QCoreApplication::sendPostedEvents(frame_);
        return recorder_.plays;
    }
    // The file a stored path names in the note's working folder.
    std::string Resolved(const std::string& stored) {
        ControlCore::VoiceMemoControl memos;
        EXPECT_TRUE(memos.construct(nullptr, note_));
        // A path that does not resolve becomes an empty string, which the caller has to check for
        // before using it.
        return memos.getAbsoluteFilepath(stored).value_or(std::string());
    }

    editor_test::TestEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
    QPointer<QWidget> frame_;
    PlayRecorder recorder_;
};

TEST_F(VoiceTagPlayTest, PlayVoiceIsOfferedOnAVoiceTagAndPostsItsMemoAndTime) {
    SelectTag("kvx://VoiceMemo/memo_1.m4a", 1500);
    // Stays false when the entry is missing as well as when it is disabled, so one check covers
    // both.
    bool offered = false;
    for (const Orvi::OrviContextMenuItemInfo* item : connector_->menuItems()) {
        if (item->id == ObjectPanelTable::kMenuPlayVoice) offered = item->enabled;
        // Rename and delete are offered beside it.
        if (item->id == ObjectPanelTable::kMenuRenameVoiceTag ||
            item->id == ObjectPanelTable::kMenuDeleteVoiceTag) {
            EXPECT_TRUE(item->enabled) << item->id;
        }
    }
    EXPECT_TRUE(offered);
    const auto plays = PlayChosen();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].path, QStringLiteral("kvx://VoiceMemo/memo_1.m4a"));
    EXPECT_EQ(plays[0].time, 1500);
}

TEST_F(VoiceTagPlayTest, OnlyAMemoOfTheNoteAtAPositionOfZeroOrMoreIsPlayed) {
    const std::string fifo = Resolved("kvx://pipe.m4a");
    ASSERT_FALSE(fifo.empty());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* path;
        int time;
        bool played;
    };
    // The memo_2.m4a rows keep the path fixed and vary the position, so -1 alone causes the
    // refusal there. The other rows keep the position at 10, so the path causes it: another
    // scheme, a device path, a climb out with .., the pipe, an empty path and none.
    for (const Case& c :
         {Case{"kvx://VoiceMemo/memo_2.m4a", 0, true},
          Case{"kvx://VoiceMemo/memo_2.m4a", INT_MAX, true},
          Case{"kvx://VoiceMemo/memo_2.m4a", -1, false}, Case{"http://x", 10, false},
          Case{"/dev/zero", 10, false}, Case{"kvx://../outside.m4a", 10, false},
          Case{"kvx://pipe.m4a", 10, false}, Case{"", 10, false}, Case{nullptr, 10, false}}) {
        SCOPED_TRACE(testing::Message() << (c.path ? c.path : "(none)") << " at " << c.time);
        SelectTag(c.path, c.time);
        const auto plays = PlayChosen();
        EXPECT_EQ(plays.size(), c.played ? 1u : 0u);
        // A failed EXPECT does not stop the loop, so the emptiness check keeps plays[0] in range.
        if (c.played && !plays.empty()) {
            EXPECT_EQ(plays[0].time, c.time);
        }
    }
}

// On the view, a voice tag gets its panel: a frame without handles.
TEST_F(VoiceTagPlayTest, ASelectedVoiceTagGetsItsPanelWithoutHandles) {
    SelectTag("kvx://VoiceMemo/memo_3.m4a", 0);
    Orvi::OrviControlBase* control = note_->getCanvasHelper()->getControl();
    ASSERT_NE(control, nullptr);
    EXPECT_NE(dynamic_cast<ControlCore::ObjectPanelContainerVoiceTag*>(control), nullptr);
    EXPECT_EQ(control->GetStyle(), ObjectPanelTable::kStyleFrameOnly);
    // The connector must name the very object the canvas holds, not just a panel of the same
    // class.
    EXPECT_EQ(connector_->currentPanel(ObjectPanelTable::PanelKind::Container), control);
}

// A text box typed earlier gets the text panel with handles and Properties.
TEST_F(VoiceTagPlayTest, ASelectedTextBoxGetsTheTextPanelWithProperties) {
    Orvi::PageDoc* page = note_->getCurrentPageDoc();
    auto* box = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(setObjectType(box, 17));
    ASSERT_TRUE(box->SetText(Str("typed earlier").get()));
    box->SetRect(Orvi::RectF{100, 300, 300, 360}, true);
    ASSERT_TRUE(page->AppendObject(box));
    Orvi::ObjectList list;
    ASSERT_TRUE(list.Construct());
    list.Add(box);
    note_->getCanvasHelper()->setCanvasMode(4);
    ASSERT_TRUE(page->SelectObject(&list));
    note_->updateCanvasView();
    QCoreApplication::processEvents();
    Orvi::OrviControlBase* control = note_->getCanvasHelper()->getControl();
    ASSERT_NE(control, nullptr);
    auto* panel = dynamic_cast<ControlCore::ObjectPanelTextBasic*>(control);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetStyle(), ObjectPanelTable::kStyleNormal);
    EXPECT_EQ(panel->GetControlObject(), box);
    EXPECT_EQ(connector_->currentPanel(ObjectPanelTable::PanelKind::Text), control);
    // Set only when Properties turns up, since the loop alone would also pass on a menu without
    // it.
    bool listed = false;
    for (const Orvi::OrviContextMenuItemInfo* item : connector_->menuItems()) {
        if (item->id != ObjectPanelTable::kMenuProperties) continue;
        listed = true;
        EXPECT_TRUE(item->enabled);
    }
    EXPECT_TRUE(listed);
}

}  // namespace voice_tag_play_test
