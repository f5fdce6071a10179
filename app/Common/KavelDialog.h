#pragma once

// The base of the program's skinned dialogs and the three message boxes used instead of the
// system's: a one-button notice, an OK/Cancel confirmation and a Yes/No/Cancel question.

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QString>

#include "orvi/Export.h"

class QLabel;
class QPushButton;

// Dialog results, as the program's callers compare them.
enum KavelDialogResult : int { IDOK = 1, IDCANCEL = 2, IDNO = 7 };

// The application's general font at 16 pixels (the boxes use weight 500) and the style's
// title-bar height; set once at start-up by InitDialogGlobals, before any window exists.
extern QFont UiLogFont;
extern int CaptionHeight;
void InitDialogGlobals();
// UiLogFont at 16 pixels and the given weight.
QFont KavelDialogFont(int weight);

// 1 while at least one skinned dialog is shown, else 0. Each dialog counts once, so closing
// one of two open dialogs leaves it at 1.
int DialogShownFlag();

// A text of the program's string table by id; "" for an id it does not hold.
// (Exported, as are the dialogs below: the program's web-page plug-in uses them from the
// program.)
ORVI_EXPORT QString KavelString(int id);

// A program picture with pure red made transparent; a null image when missing.
QImage KavelIconPicture(unsigned id);

// The parts the program's boxes share: a plain text label in the boxes' dark grey, and the
// grey one-pixel separator line above their buttons (placed by the box).
QLabel* MakeDialogText(QWidget* parent, const char* name);
QLabel* MakeDialogSeparator(QWidget* parent);
// Moves box so its centre lies on the centre of owner's frame.
void MoveCentredOver(QWidget* box, const QWidget* owner);

// Whether a label's or a button's whole text shows in its rectangle, as the font measures it (a
// word-wrapped label at its width); a control without text fits.
bool TextFitsControl(const QWidget* control);
// Makes a window's fixed layout give way to its texts: every label and button of the window
// (and of its plain panels) that its text does not fit is widened within its panel, or wrapped
// and made taller; what lies below a taller one moves down, the panels and the window grow, and
// a top-level window stays centred where it was. Windows laid out by a layout are left to it.
// Returns how much taller the window became.
int FitWindowTexts(QWidget* window);

class ORVI_EXPORT CKavelDialog : public QDialog {
    Q_OBJECT

public:
    explicit CKavelDialog(int templateId, QWidget* parent = nullptr);
    ~CKavelDialog() override;

    int GetTemplateId() const { return m_templateId; }
    // Shows the dialog modally and returns its result.
    int DoModal() { return exec(); }
    // A bar that stays open beside the work (a find bar) is not counted as a shown dialog while
    // it is modeless: the commands that refuse to run over a dialog run over it. Shown modally,
    // it counts as any dialog.
    void SetModelessBar(bool bar) { m_modelessBar = bar; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetShown(bool shown);

    int m_templateId;
    bool m_counted = false;
    bool m_modelessBar = false;
};

// Helpers the three boxes share: the separator line, the icon and the box font.
class ORVI_EXPORT CMessageBoxBase : public CKavelDialog {
    Q_OBJECT

public:
    CMessageBoxBase(int templateId, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override { done(IDCANCEL); }
    QLabel* MakeText(const char* name);
    QPushButton* MakeButton(const char* name, int result);

    QLabel* m_separator = nullptr;
    QImage m_icon;
    QSize m_iconSize;
};

class ORVI_EXPORT COneButtonDialog : public CMessageBoxBase {
    Q_OBJECT

public:
    explicit COneButtonDialog(QWidget* parent = nullptr);

    void SetTitle(const QString& text) { m_strTitle = text; }
    void SetMessage(const QString& text) { m_strMessage = text; }
    // "There is already a tag called <tag>. ..."
    void SetDuplicateTagMessage(const QString& tag);

    // Lays the box out from the members; DoModal does it first.
    void Prepare();

    int m_nIconStyle = 0;
    QString m_strTitle;
    QString m_strMessage;
    QString m_strSubMessage;
    QString m_strButtonText;

    QLabel* GetMessageLabel() const { return m_message; }
    QLabel* GetSubMessageLabel() const { return m_subMessage; }
    QLabel* GetSeparator() const { return m_separator; }
    QPushButton* GetButton() const { return m_button; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);

    QLabel* m_message;
    QLabel* m_subMessage;
    QPushButton* m_button;
};

class CYesNoDialog : public CMessageBoxBase {
    Q_OBJECT

public:
    CYesNoDialog();

    void SetMessage(const QString& text) { m_strMessage = text; }
    void Prepare();

    QString m_strMessage;
    int m_nTitleId = 0;
    bool m_bRecordingTitle = false;

    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QLabel* GetMessageLabel() const { return m_message; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_message;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

class CYesNoCancelDialog : public CMessageBoxBase {
    Q_OBJECT

public:
    explicit CYesNoCancelDialog(QWidget* parent = nullptr);

    void Prepare();

    QString m_strMessage;
    bool m_bLowMessage = false;

    QPushButton* GetYesButton() const { return m_yes; }
    QPushButton* GetNoButton() const { return m_no; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QLabel* GetMessageLabel() const { return m_message; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_message;
    QPushButton* m_yes;
    QPushButton* m_no;
    QPushButton* m_cancel;
};
