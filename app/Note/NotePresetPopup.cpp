/*
 * Links the pen form to its preset list dialog. Commands go from the form to the dialog, and the
 * dialog's requests come back through the listener. Either end may be gone before the other, so
 * the calls check their pointers, and ForgetForm cuts the link from both sides.
 */
#include "Note/NotePresetPopup.h"

#include "Note/PresetListDialog.h"

// Answers the popup from the form: every request is the form's own, nothing once the form is
// gone.
class CNotePresetPopup::PresetListDialogListenerImpl
    : public CPresetListDialog::IPresetListDialogListener {
public:
    explicit PresetListDialogListenerImpl(CNoteToolFormPen* form) : m_form(form) {}
    ~PresetListDialogListenerImpl() override { m_form = nullptr; }
    void Forget() { m_form = nullptr; }

    void DrawPenPresetPreview(QPainter* painter, int index) override {
        if (m_form != nullptr) m_form->DrawPenPresetPreview(painter, index);
    }
    void DeletePresetByIndex(int index) override {
        if (m_form != nullptr) m_form->DeletePresetByIndex(index);
    }
    void SelectPresetByIndex(int index) override {
        if (m_form != nullptr) m_form->SelectPresetByIndex(index);
    }
    // Without a form the three getters give neutral answers: an empty name, size 0 and alpha 0.
    QString GetPresetPenName(int index) override {
        return m_form != nullptr ? m_form->GetPresetPenName(index) : QString();
    }
    float GetPresetPenSize(int index) override {
        return m_form != nullptr ? m_form->GetPresetPenSize(index) : 0.0f;
    }
    int GetPresetPenAlpha(int index) override {
        return m_form != nullptr ? m_form->GetPresetPenAlpha(index) : 0;
    }

private:
    CNoteToolFormPen* m_form;
};

CNotePresetPopup::CNotePresetPopup(CNoteToolFormPen* form)
    : m_listener(std::make_unique<PresetListDialogListenerImpl>(form)),
      m_dialog(new CPresetListDialog(form)) {
    // The dialog gets a bare pointer; m_listener keeps the ownership and has to outlast the
    // dialog's use of it.
    m_dialog->SetListener(m_listener.get());
}

CNotePresetPopup::~CNotePresetPopup() {
    // QPointer reads null if the dialog was already deleted elsewhere, which prevents a second
    // delete. The listener is taken away first, so the dialog no longer holds it while it is
    // destroyed.
    if (m_dialog != nullptr) {
        m_dialog->SetListener(nullptr);
        delete m_dialog.data();
    }
}

void CNotePresetPopup::ForgetForm() {
    m_listener->Forget();
    if (m_dialog != nullptr) m_dialog->SetListener(nullptr);
}

void CNotePresetPopup::SetPresetCount(int count) {
    if (m_dialog != nullptr) m_dialog->SetPresetCount(count);
}

void CNotePresetPopup::ShowAt(const QPoint& topLeft) {
    if (m_dialog == nullptr) return;
    m_dialog->move(topLeft);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void CNotePresetPopup::Hide() {
    if (m_dialog != nullptr) m_dialog->hide();
}

bool CNotePresetPopup::IsVisible() const {
    return m_dialog != nullptr && m_dialog->isVisible();
}
