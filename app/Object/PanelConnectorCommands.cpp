// The object menu's commands whose windows the panel connector runs itself: the image-list
// choosers, the picture from the webcam and the voice tag's delete and rename; and the editor
// view's side of the connector, through which its check pop-up message arrives.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "Common/KavelDialog.h"
#include "Note/NoteEditView.h"
#include "Object/ObjectCheckPopUpDlg.h"
#include "Object/ObjectContainerImageList.h"
#include "Object/ObjectPanelConnector.h"
#include "Object/TakePictureDlg.h"
#include "Object/VoiceTagRenameDlg.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kVoiceTagType = 23;
constexpr int kImageListType = 6;
constexpr int kCheckListType = 3;
constexpr int kTitleText = 57344;            // "Kavel"
constexpr int kOkText = 59441;               // "OK"
constexpr int kCloseText = 59448;            // "Close"
constexpr int kNoCaptureDeviceText = 59576;  // no capture device
constexpr int kDeleteVoiceTagText = 59506;   // "This voice tag will be deleted."
constexpr int kRenameTitleText = 59491;      // "Rename"
constexpr int kNoSpacesText = 59508;         // "Voice tag name cannot contain spaces."

void ShowBox(QWidget* parent, int titleId, int textId, int buttonId) {
    COneButtonDialog box(parent);
    box.SetTitle(KavelString(titleId));
    box.SetMessage(KavelString(textId));
    box.m_strButtonText = KavelString(buttonId);
    box.DoModal();
}

// The selection's Types; empty without a selection.
std::vector<int> SelectedTypes(const ControlCore::ObjectManager* objects) {
    std::vector<int> types;
    if (!objects) return types;
    Orvi::List list;
    if (!list.Construct()) return types;
    objects->getObjectTypeList(&list);
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* value = static_cast<int*>(list.Get(i));
        types.push_back(value ? *value : 0);
        delete value;
    }
    list.RemoveAll();
    return types;
}

}  // namespace

// The editor view asks its connector for the check pop-up; the rating bar is not one of the
// windows here.
void CObjectPanelConnector::setPictureDialogMaker(PictureDialogMaker maker) {
    m_pictureDialogMaker = std::move(maker);
}

void CObjectPanelConnector::editImageList() {
    ORVI_LOG(1, kLogPrefix, "editImageList()");
    CObjectContainerImageList chooser(m_editorView);
    chooser.setObjectManager(m_objectManager);
    chooser.setPanelManager(m_panelManager.get());
    chooser.DoModal();
}

void CObjectPanelConnector::showCheckPopUp() {
    ORVI_LOG(1, kLogPrefix, "showCheckPopUp()");
    // The request was posted: by now the selection may be another. The pop-up's buttons act on
    // the container panel, so it opens only over a check box's.
    if (!m_panelManager || !m_panelManager->getContainerPanel()) return;
    const std::vector<int> types = SelectedTypes(m_objectManager);
    if (types.size() != 1 || types[0] != kImageListType ||
        m_objectManager->getObjectExtraDataInt(QStringLiteral("ListType")) != kCheckListType)
        return;
    CObjectCheckPopUpDlg popUp(m_editorView);
    popUp.setObjectManager(m_objectManager);
    popUp.setPanelManager(m_panelManager.get());
    popUp.DoModal();
}

void CObjectPanelConnector::replaceImageFromCamera() {
    ORVI_LOG(1, kLogPrefix, "replaceImageFromCamera()");
    std::unique_ptr<CTakePictureDlg> dialog = m_pictureDialogMaker
                                                  ? m_pictureDialogMaker(m_editorView)
                                                  : std::make_unique<CTakePictureDlg>(m_editorView);
    if (!dialog) return;
    const int result = dialog->DoModal();
    if (result == -1) {
        ShowBox(m_editorView, kTitleText, kNoCaptureDeviceText, kOkText);
        return;
    }
    if (result != IDOK || !m_panelManager) return;
    // The file the dialog wrote, read at the pixel size of the picture it replaces; the panel
    // is asked afresh, the dialog having run a loop.
    const Orvi::Bitmap* shown = m_panelManager->getObjectBitmap();
    if (!shown || shown->GetWidth() <= 0 || shown->GetHeight() <= 0) return;
    Orvi::Bitmap* shot =
        LoadContainerPicture(dialog->GetPicturePath(), shown->GetWidth(), shown->GetHeight());
    if (!shot) {
        ORVI_LOG(0, kLogPrefix, "replaceImageFromCamera: the picture could not be loaded");
        return;
    }
    m_panelManager->changeImage(shot, 0);
    ObjectUtil::destroyBitmap(shot);
}

void CObjectPanelConnector::deleteVoiceTag() {
    ORVI_LOG(1, kLogPrefix, "deleteVoiceTag()");
    const std::vector<int> types = SelectedTypes(m_objectManager);
    if (types.size() != 1 || types[0] != kVoiceTagType) return;
    CYesNoDialog ask;
    ask.SetMessage(KavelString(kDeleteVoiceTagText));
    if (ask.DoModal() != IDOK || !m_panelManager) return;
    // The container panel's tag goes, then its panel.
    m_panelManager->removeCheckBoxObject();
}

void CObjectPanelConnector::renameVoiceTag() {
    ORVI_LOG(1, kLogPrefix, "renameVoiceTag()");
    if (!m_panelManager) return;
    QString name;
    if (!m_panelManager->getVoiceTagNameString(name)) return;
    for (;;) {
        CVoiceTagRenameDlg dialog(m_editorView);
        dialog.setName(name);
        if (dialog.DoModal() != IDOK) return;
        const QString entered = dialog.getName();
        if (entered.contains(QLatin1Char(' '))) {
            ShowBox(m_editorView, kRenameTitleText, kNoSpacesText, kCloseText);
            name = entered;
            continue;
        }
        if (!entered.isEmpty()) m_panelManager->setVoiceTagNameString(entered);
        return;
    }
}
