#pragma once

// The small modal question asked when a page is added to a note whose template has a plain
// variant: two picture buttons, "Plain" and "Template", and OK and Cancel. OK stays disabled
// until one of the two is chosen; a double click on either chooses it and accepts. The dialog
// also knows, for each built-in template, the file of its plain variant and its picture.

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;

class CAddPageType : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kDialogTemplate = 1700;
    // The client area, without a caption.
    static constexpr int kClientWidth = 474;
    static constexpr int kClientHeight = 263;
    // The line above OK and Cancel.
    static constexpr int kSeparatorY = 223;
    static constexpr unsigned kSeparatorColour = 0xFFA0A0A0u;
    // Pictures: the plain page (portrait, landscape) and the frame over a chosen button.
    static constexpr int kPlainPicturePortrait = 1694;
    static constexpr int kPlainPictureLandscape = 1705;
    static constexpr int kSelectionFrame = 831;
    enum Control : int {
        IDC_PLAIN_LABEL = 7019,
        IDC_TEMPLATE_LABEL = 1035,
        IDC_BUTTON_PLAIN = 7021,
        IDC_BUTTON_TEMPLATE = 7022,
    };

    // A template's plain variant (relative to the program folder) and its picture; the path
    // itself and picture 0 for a template without one.
    struct PlainVariant {
        QString path;
        int picture = 0;
    };
    static PlainVariant PlainVariantOf(const QString& templateUri, bool landscape);
    // 1 when the path names one of the built-in templates with a plain variant, else 0.
    static int HasPlainTemplate(const QString& templateUri);

    explicit CAddPageType(QWidget* parent = nullptr);
    ~CAddPageType() override;

    // Non-zero for a landscape note.
    void setOrientation(int orientation);
    // Sets the plain choice's template path and the "Template" button's picture by the tables.
    void setTemplateUri(const QString& templateUri);
    QString getTemplateUri() const { return m_templatePath; }
    // 1 after "Plain" was chosen, 0 after "Template".
    int getSelectPlain() const { return m_plainChosen ? 1 : 0; }
    int getPreviewPicture() const { return m_previewPicture; }
    bool isLandscape() const { return m_landscape != 0; }

    void OnBnClickedButtonPlain();
    void OnBnClickedMfcbutton1();

    // The parts; the picture buttons exist once the dialog was first shown.
    QPushButton* PlainButton() const { return m_plainButton; }
    QPushButton* TemplateButton() const { return m_templateButton; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QLabel* Label(int id) const;

    // A button's picture: the resource scaled into the button's size on white, one pixel in and
    // framed when selected.
    static QImage FitBitmapCover(int pictureId, QSize size, bool selected);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab moves nowhere while OK is disabled.
    bool focusNextPrevChild(bool next) override;

private:
    void OnInitDialog();
    void SetBtnImage();
    void SetPicture(QPushButton* button, int pictureId, bool selected);
    QSize PictureSize() const;
    int PlainPicture() const;

    int m_landscape = 0;
    int m_previewPicture = 0;
    bool m_plainChosen = false;
    bool m_initialised = false;
    QString m_templatePath;
    QFont m_font;
    QLabel* m_plainLabel;
    QLabel* m_templateLabel;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_plainButton = nullptr;
    QPushButton* m_templateButton = nullptr;
};
