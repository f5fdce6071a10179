#pragma once

// The modal "Show Grid" dialog: no guide grid or one of four dot spacings, shown as five
// pictures. Every choice is sent to the editor at once (1255 with the spacing) so the page shows
// it; OK keeps the last one, Cancel leaves the editor to put back the spacing it had.

#include <QFont>
#include <QImage>
#include <QObject>

#include "Common/KavelDialog.h"
#include "Note/PageOptionDialogs.h"

class QListWidget;
class QPushButton;

class CPageOptionGridView : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kDialogTemplate = 645;
    static constexpr int IDC_GRID_LIST = 1243;
    static constexpr int kChoiceCount = 5;
    static constexpr int kPictures[kChoiceCount] = {646, 647, 648, 649, 650};
    static constexpr int kSpacings[kChoiceCount] = {0, 36, 72, 90, 126};
    static constexpr int kIconSide = 78;
    static constexpr int kClientWidth = 375;
    static constexpr int kClientHeight = 255;

    // The choice a spacing opens on: the open ranges (0, 37), (37, 73), (73, 91) and (91, 127)
    // give choices 1 to 4; anything else, NaN and the limits themselves, choice 0.
    static int ChoiceForSpacing(float spacing);
    // A choice's picture at icon size: the picture on opaque black, stretched into the square
    // one pixel inside; a null image when the picture cannot be had.
    static QImage ChoiceIcon(int pictureId);

    // Choices go to editor (the editor view) as they are made; a null editor is sent nothing.
    explicit CPageOptionGridView(QObject* editor, QWidget* parent = nullptr);
    ~CPageOptionGridView() override;

    // Set by the owner before the dialog is shown.
    float m_fGridSize = 0.0f;

    int GetCurrentChoice() const { return m_nCurrent; }
    int GetInitialChoice() const { return m_nInitial; }
    QListWidget* GetList() const { return m_list; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

    // Selects the choice, scrolls it into view and applies it.
    void Choose(int choice);
    // Enables OK when the choice differs from the initial one and sends its spacing; -1
    // disables OK and sends nothing.
    void ApplyChoice(int choice);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { done(IDCANCEL); }
    void accept() override { done(IDOK); }

private:
    void OnInitDialog();
    void DrawGridImage();
    bool HandleKey(int key);

    QObject* m_editor;
    int m_nCurrent = -1;
    int m_nInitial = 0;
    bool m_initialised = false;
    QFont m_font;
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The editor's grid dialog in the program: one CPageOptionGridView a run, over the editor.
class CPageGridDialogRunner : public IPageGridDialog {
public:
    bool Run(CNoteEditView& view, int spacing) override;
};
