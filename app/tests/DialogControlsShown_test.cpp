// Every dialog shows the controls it makes: each dialog is opened as the program opens it
// (show() for a dialog shown modeless or set up by its showEvent, DoModal where its caller runs
// that), and every button, edit, list, combo box and label with text it holds must be visible,
// but for the controls the dialog's own state hides on purpose, named in the table with why.
//
// Dialogs not opened here, and why:
// - CUpdateDlg, CDownloadsTab, COptionTab, CWindowsDialog, CObjectPropertyMain,
//   CNotePrintPreview, CPageOptionBackground, CPageOptionBackgroundAddImage, CPageOptionGridView,
//   CScribletDlg: each needs the program part it serves (the update settings and download page,
//   the background packages, the options host, the main frame, an editor with a note, a print
//   preview note, a picture and canvas, the scriblet host); the journeys open them in the program.
// - CWebCamDlg, CTakePictureDlg, CRecordVideoDlg: they open the machine's camera as they show.
// - CObjectGoogleMapsDlg, CObjectYoutubeListDlg, CSignInHtmlDlg: they load web pages as they show.
// - CPagePreview: a pop-up over a tile that reads the note's pages from its file.
// - PrintDialog: Qt's own print dialog.
// - CVoiceMemoPlayListDlg, CObjectContainerImageList: they make their controls only for a
//   note's voice memos or a container's pictures, which need an open note.
// - CLoadingAniDlg: it holds no control, only its animation's picture.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Common/CheckPasswordDlg.h"
#include "Common/FileExistDialog.h"
#include "Common/GDInstallDialog.h"
#include "Common/ImportProgress.h"
#include "Common/KavelDialog.h"
#include "FileManager/DeleteMessage.h"
#include "FileManager/EditCover.h"
#include "FileManager/EditTags.h"
#include "FileManager/EnterLock.h"
#include "FileManager/RenameDlg.h"
#include "FileManager/SelectCover.h"
#include "FileManager/TagRename.h"
#include "FileManager/TagsDelete.h"
#include "FileManager/WelcomeDlg.h"
#include "HelpDlg/HelpAbout.h"
#include "Note/AddPageType.h"
#include "Note/NoteReplaceText.h"
#include "Note/PageIndexDlg.h"
#include "Note/PresetListDialog.h"
#include "Note/TagDlg.h"
#include "Note/VoiceMemoSelectListDlg.h"
#include "Note/ZoomTo.h"
#include "Object/DateTimePickerDlg.h"
#include "Object/ObjectAddImageDlg.h"
#include "Object/ObjectCheckPopUpDlg.h"
#include "Object/ObjectClipartShapeSelectDlg.h"
#include "Object/ObjectGoogleMapsCapturePreviewDlg.h"
#include "Object/ObjectHyperTextDlg.h"
#include "Object/ObjectLoadingDlg.h"
#include "Object/ObjectRatingBar.h"
#include "Object/VoiceTagRenameDlg.h"
#include "Option/OptionSyncChange.h"
#include "ToolBar/MyMenu.h"
#include "ToolBar/SearchPopup.h"
#include "sync/DatabaseError.h"
#include "sync/EvernoteSignIn.h"
#include "sync/SelectSyncServer.h"
#include "sync/SyncStatusDialogs.h"

namespace {

// A control a user sees and works: not the parts Qt's own composite controls keep inside them
// (a combo box's edit, a tab bar's scroll arrows, a spin box's edit).
bool ShownIsQtPart(const QWidget* control, const QWidget* window) {
    for (const QWidget* up = control->parentWidget(); up != nullptr && up != window;
         up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QTabBar*>(up) ||
            qobject_cast<const QCalendarWidget*>(up) || qobject_cast<const QAbstractSpinBox*>(up))
            return true;
    }
    return control->objectName().startsWith(QStringLiteral("qt_"));
}

bool ShownIsControl(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(control) ||
           qobject_cast<const QLineEdit*>(control) || qobject_cast<const QTextEdit*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control) ||
           qobject_cast<const QAbstractItemView*>(control) ||
           qobject_cast<const QComboBox*>(control) ||
           qobject_cast<const QAbstractSpinBox*>(control);
}

// How a control is named in a failure and in the table: its object name, else its text.
std::string ShownNameOf(const QWidget* control) {
    QString name = control->objectName();
    if (name.isEmpty()) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            name = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(control))
            name = label->text();
    }
    return name.toStdString();
}

struct ShownLook {
    std::set<std::string> hidden;  // the controls not visible, by name
    int visible = 0;
    bool looked = false;
};

ShownLook LookAtControls(QWidget* window) {
    ShownLook look;
    look.looked = true;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() != window || ShownIsQtPart(control, window) ||
            !ShownIsControl(control))
            continue;
        if (control->isVisible())
            ++look.visible;
        else
            look.hidden.insert(std::string(control->metaObject()->className()) + " " +
                               ShownNameOf(control));
    }
    return look;
}

struct ShownDialogCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // How the program opens it when not by show(): runs the dialog's own modal loop.
    std::function<void(QWidget*)> run;
    // The controls the dialog's state hides on purpose, as "Class name", with why.
    std::vector<std::pair<std::string, const char*>> hidden;
};

template <typename Dialog>
std::function<void(QWidget*)> ShownByDoModal() {
    return [](QWidget* dialog) { static_cast<Dialog*>(dialog)->DoModal(); };
}

std::unique_ptr<QWidget> ShownOneButton(const QString& title, const QString& message,
                                        const QString& sub = QString()) {
    auto box = std::make_unique<COneButtonDialog>();
    box->SetTitle(title);
    box->SetMessage(message);
    box->m_strSubMessage = sub;
    box->m_strButtonText = KavelString(59441);
    return box;
}

const ShownDialogCase kShownDialogs[] = {
    {"the start-up sync chooser", [] { return std::make_unique<CSelectSyncServer>(0); }, {}, {}},
    {"a notice", [] { return ShownOneButton(KavelString(2062), KavelString(2264)); }, {}, {}},
    {"a two-text notice",
     [] { return ShownOneButton(KavelString(57344), KavelString(2264), KavelString(2000)); },
     {},
     {}},
    {"the database error",
     [] {
         auto dialog = std::make_unique<CDatabaseError>();
         dialog->m_strMessage = QStringLiteral("The library rows could not be read.");
         return std::unique_ptr<QWidget>(std::move(dialog));
     },
     ShownByDoModal<CDatabaseError>(),
     {}},
    {"sync not set", [] { return std::make_unique<CSyncNoSetDialog>(); }, {}, {}},
    {"the sync information",
     [] {
         auto box = std::make_unique<CSyncInfoDlg>();
         box->m_strTitle = KavelString(2336);
         box->m_strText = KavelString(2000);
         return std::unique_ptr<QWidget>(std::move(box));
     },
     {},
     {}},
    {"the second service's sign-in",
     [] {
         auto dialog = std::make_unique<CEvernoteSignIn>();
         dialog->m_mode = 2;
         dialog->m_showError = true;
         return std::unique_ptr<QWidget>(std::move(dialog));
     },
     {},
     {{"QLabel KeychainNote", "the keychain is there: no note about its absence"}}},
    {"the import's replace question",
     [] {
         auto prompt = std::make_unique<FileExistDialog>();
         prompt->m_strPath = QStringLiteral("/home/someone/Documents/Meeting notes 2026.kvx");
         prompt->m_nMessageKind = 1;
         prompt->m_bNoNotify = true;
         return std::unique_ptr<QWidget>(std::move(prompt));
     },
     {},
     {}},
    {"an OK/Cancel question",
     [] {
         auto box = std::make_unique<CYesNoDialog>();
         box->SetMessage(KavelString(2210));
         return std::unique_ptr<QWidget>(std::move(box));
     },
     {},
     {}},
    {"the save question",
     [] {
         auto box = std::make_unique<CYesNoCancelDialog>();
         box->m_strMessage = KavelString(2183);
         return std::unique_ptr<QWidget>(std::move(box));
     },
     {},
     {}},
    {"About", [] { return std::make_unique<CHelpAbout>(); }, {}, {}},
    {"the clip-art chooser",
     [] { return std::make_unique<CObjectClipartShapeSelectDlg>(); },
     {},
     {{"CObjectThumbnailListCtrl ShapeList", "the shape list shows when its tab is chosen"}}},
    {"the sync service change", [] { return std::make_unique<COptionSyncChange>(); }, {}, {}},
    {"the note password prompt", [] { return std::make_unique<CCheckPasswordDlg>(); }, {}, {}},
    {"the drive install question", [] { return std::make_unique<CGDInstallDialog>(); }, {}, {}},
    {"the rename box",
     [] {
         auto dialog = std::make_unique<CRenameDlg>();
         dialog->m_strName = QStringLiteral("Meeting notes");
         dialog->m_strCaption = KavelString(59414);
         return std::unique_ptr<QWidget>(std::move(dialog));
     },
     {},
     {}},
    {"the tag rename", [] { return std::make_unique<CTagRename>(); }, {}, {}},
    {"the tags deletion", [] { return std::make_unique<CTagsDelete>(); }, {}, {}},
    {"a deletion of notes and folders",
     [] {
         auto dialog = std::make_unique<CDeleteMessage>();
         dialog->m_nKind = CDeleteMessage::kDelete;
         dialog->m_nNotes = 3;
         dialog->m_nFolders = 2;
         return std::unique_ptr<QWidget>(std::move(dialog));
     },
     {},
     {}},
    {"the lock password", [] { return std::make_unique<CEnterLock>(); }, {}, {}},
    {"the unlock password", [] { return std::make_unique<CEnterUnlock>(); }, {}, {}},
    {"the welcome", [] { return std::make_unique<CWelcomeDlg>(); }, {}, {}},
    {"the voice tag rename",
     [] { return std::make_unique<CVoiceTagRenameDlg>(); },
     ShownByDoModal<CVoiceTagRenameDlg>(),
     {}},
    {"the zoom", [] { return std::make_unique<CZoomTo>(); }, {}, {}},
    {"the page type", [] { return std::make_unique<CAddPageType>(); }, {}, {}},
    {"the page index", [] { return std::make_unique<CPageIndexDlg>(); }, {}, {}},
    {"the note's tags", [] { return std::make_unique<CTagDlg>(); }, {}, {}},
    {"the preset list", [] { return std::make_unique<CPresetListDialog>(); }, {}, {}},
    {"the rating bar", [] { return std::make_unique<CObjectRatingBar>(); }, {}, {}},
    {"the date picker",
     [] { return std::make_unique<CDateTimePickerDlg>(); },
     ShownByDoModal<CDateTimePickerDlg>(),
     {{"QTimeEdit DateTimePickerTime", "a date is picked: the time field is for picking a time"}}},
    {"the check box pop-up",
     [] { return std::make_unique<CObjectCheckPopUpDlg>(); },
     ShownByDoModal<CObjectCheckPopUpDlg>(),
     {}},
    {"the link question",
     [] { return std::make_unique<CObjectHyperTextDlg>(); },
     ShownByDoModal<CObjectHyperTextDlg>(),
     {}},
    {"the object loading", [] { return std::make_unique<CObjectLoadingDlg>(); }, {}, {}},
    {"the picture insert", [] { return std::make_unique<CObjectAddImageDlg>(); }, {}, {}},
    {"the map capture preview",
     [] { return std::make_unique<CObjectGoogleMapsCapturePreviewDlg>(); },
     {},
     {}},
    {"the voice memo chooser", [] { return std::make_unique<CVoiceMemoSelectListDlg>(); }, {}, {}},
    {"the search pop-up", [] { return std::make_unique<CSearchPopup>(); }, {}, {}},
    {"the tool menu", [] { return std::make_unique<CMyMenu>(); }, {}, {}},
    {"the import progress", [] { return std::make_unique<CImportProgress>(); }, {}, {}},
    {"the replace text",
     [] { return std::make_unique<CNoteReplaceText>(nullptr); },
     {},
     {{"QCheckBox MatchCase", "the bar never offers it: every search ignores case"}}},
    {"the edit cover",
     [] { return std::make_unique<EditCover>(QStringLiteral("/nonexistent/A note.kvx")); },
     {},
     {{"CEditCoverListCtrl ", "the built-in covers show when their source is chosen"},
      {"CEditCoverPresetsListCtrl ", "the presets show when their source is chosen"},
      {"CEditCoverThumbListCtrl ", "the note's pages show when their source is chosen"},
      {"QLabel A note", "the note's name heads its pages, shown with them"}}},
    {"the library's tags", [] { return std::make_unique<CEditTags>(QStringList()); }, {}, {}},
    {"the cover chooser",
     [] { return std::make_unique<CSelectCover>(nullptr); },
     {},
     {{"QLabel templateCaption",
       "the page-style step's heading; the chooser opens at the cover step"},
      {"QPushButton Back", "a wizard's button; the cover-only chooser has OK and Cancel"},
      {"QPushButton Done", "a wizard's button; the cover-only chooser has OK and Cancel"},
      {"QPushButton Next", "a wizard's button; the cover-only chooser has OK and Cancel"}}},
};

void PrintTo(const ShownDialogCase& dialog, std::ostream* out) {
    *out << dialog.name;
}

class DialogControlsShownTest : public ::testing::TestWithParam<ShownDialogCase> {
protected:
    void SetUp() override { InitDialogGlobals(); }
};

TEST_P(DialogControlsShownTest, EveryControlItMakesIsShown) {
    const ShownDialogCase& c = GetParam();
    std::unique_ptr<QWidget> dialog = c.make();
    ShownLook look;
    if (!c.run) {
        dialog->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog->isVisible());
        look = LookAtControls(dialog.get());
        dialog->hide();
    } else {
        // The dialog's own modal loop: looked at once it is shown and has taken its events,
        // then closed.
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, dialog.get(), [&] {
            if (!dialog->isVisible()) return;
            poll.stop();
            look = LookAtControls(dialog.get());
            static_cast<QDialog*>(dialog.get())->done(0);
        });
        poll.start();
        c.run(dialog.get());
    }
    ASSERT_TRUE(look.looked) << "the dialog never showed";
    EXPECT_GT(look.visible, 0);
    std::set<std::string> expected;
    for (const auto& [control, why] : c.hidden) expected.insert(control);
    EXPECT_EQ(look.hidden, expected) << ::testing::PrintToString(look.hidden);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogControlsShownTest, ::testing::ValuesIn(kShownDialogs),
                         [](const ::testing::TestParamInfo<ShownDialogCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
