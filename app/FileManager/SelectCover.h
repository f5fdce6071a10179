#pragma once

// The new-note wizard: the modal dialog in which the user chooses the covers new notes get and
// the template they are made from. Three modes, set before DoModal: 0 covers only (Tools >
// Covers), 1 a template only (Tools > Templates with the store flag, the new-note-with-template
// commands and the editor's page template without it, the editor filtering by orientation), 2
// the first-run wizard (covers, Next, template, Done). Results: 10 + n for the template at list
// position n, -1 after Cancel (and Escape in the wizard), 1 after OK with nothing to return, 2
// when the dialog is cancelled (Escape in modes 0 and 1, the close box).

#include <QPointer>
#include <array>

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;
class QFrame;
class CCoverGroupListCtrl;
class CTemplateGroupList;
class CTemplatePreviewDialog;

namespace ControlCore {
class Template;
}

class CSelectCover : public CKavelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogTemplate = 323;
    static constexpr int kCoverWidth = 656;
    static constexpr int kTemplateWidth = 674;
    static constexpr int kClientHeight = 455;
    // The controls by their ids.
    enum Control : int {
        IDC_COVER_CAPTION = 1017,
        IDC_TEMPLATE_CAPTION = 1035,
        IDC_UPPER_LINE = 1285,
        IDC_LOWER_LINE = 1286,
        IDC_NEXT = 1031,
        IDC_BACK = 1032,
        IDC_DONE = 1033,
        IDC_OK = 1070,
        IDC_CANCEL = 1069,
    };

    // The catalogue fills the template list; a null one gives an empty list.
    explicit CSelectCover(const ControlCore::Template* catalogue, QWidget* parent = nullptr);
    ~CSelectCover() override;

    void SetChangeCoverMode();
    // Mode 1: store flag 1 stores the chosen template as the default; filter 0 all templates, 1
    // portrait only, 2 landscape only.
    void SetChangeTemplateMode(int storeFlag, int templateFilter);
    // Mode 2, the first-run wizard.
    void SetWizardMode();
    int GetMode() const { return m_mode; }

    // Whether a cover is checked (before the cover list exists: whether DefaultCoverName is set).
    bool isCkecked() const;

    void OnBnClickedNext();
    void OnBnClickedBack();
    void OnBnClickedDone();
    void OnBnClickedCancel();

    // The parts, for the frame's callers and tests; null before they exist.
    QPushButton* Button(int id) const;
    QLabel* Caption(int id) const;
    QFrame* Line(int id) const;
    CCoverGroupListCtrl* CoverList() const { return m_coverList; }
    CTemplateGroupList* TemplateList() const { return m_templateList; }
    CTemplatePreviewDialog* Preview() const;

    void accept() override;
    void reject() override { done(IDCANCEL); }
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void DrawSelectCoverScreen();
    void DrawSelectTemplateScreen();
    // Builds DefaultCoverName from the check flags and stores it.
    void StoreDefaultCovers();
    void StoreTemplate(int index);
    int DoneResult();
    void ShowPreview(int position, const QPoint& itemCorner);
    void DestroyPreview();
    void OnPreviewClosed(intptr_t wParam, intptr_t lParam);
    void FocusFirstButton();
    bool CoverKey(QKeyEvent* key);
    bool TemplateKey(QKeyEvent* key);
    void Watch(QWidget* widget);
    bool Shows(const QWidget* widget) const;
    void SelectTemplate(int item);

    const ControlCore::Template* m_catalogue;
    int m_mode = 0;
    int m_storeFlag = 0;
    int m_templateFilter = 0;
    bool m_initialised = false;

    QLabel* m_coverCaption;
    QLabel* m_templateCaption;
    QFrame* m_upperLine;
    QFrame* m_lowerLine;
    QPushButton* m_next;
    QPushButton* m_back;
    QPushButton* m_doneButton;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    CCoverGroupListCtrl* m_coverList = nullptr;
    CTemplateGroupList* m_templateList = nullptr;
    QPointer<QWidget> m_preview;
};
