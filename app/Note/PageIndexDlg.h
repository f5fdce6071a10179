#pragma once

// The page bookmark dialog: gives a page a bookmark (a title of at most 10 characters and one of
// twelve colours), changes it, or removes it. The caller fills it from the page's bookmark, runs
// it and on IDOK stores the returned title and colour name; removing is done by the dialog
// itself, which then ends with IDCANCEL.

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "Common/KavelDialog.h"
#include "Note/NotePageBoxes.h"

class INoteEditDocument;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ControlCore {
class NoteHelper;
class PageIndexManager;
}  // namespace ControlCore

// One colour swatch: the colour under PNG 1746, framed in white while selected.
class CPageIndexDlgColorPalette : public QWidget {
    Q_OBJECT

public:
    CPageIndexDlgColorPalette(int id, const QColor& colour, QWidget* parent);
    int GetId() const { return m_id; }
    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }

signals:
    void clicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_id;
    bool m_bSelected = false;
    QColor m_colour;
    QImage m_picture;
};

// The veil over the title and the colours while "No index" is chosen: PNG 1747.
class CPageIndexDlgDim : public QWidget {
    Q_OBJECT

public:
    explicit CPageIndexDlgDim(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

class CPageIndexDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 657;
    static constexpr int kMaxTitle = 10;
    // The controls' ids.
    static constexpr int kNoIndexRadio = 1244;
    static constexpr int kIndexRadio = 1245;
    static constexpr int kFirstSwatch = 1250;
    static constexpr int kTitleEdit = 1262;

    // What a removal changes besides the bookmark: the open note, its index, the window's
    // document, and the tile of the page in the thumbnails (redrawn through the note window).
    struct NoteContext {
        ControlCore::NoteHelper* note = nullptr;
        ControlCore::PageIndexManager* index = nullptr;
        INoteEditDocument* document = nullptr;
        std::function<void(int page)> redrawTile;
    };

    explicit CPageIndexDlg(QWidget* parent = nullptr);
    ~CPageIndexDlg() override;

    // Starts from the page's bookmark: "Index" chosen, its colour selected (none for a name
    // that is not one of the twelve, which then counts as no colour).
    void SetPageIndex(const QString& title, const QString& colourName);
    const QString& GetTitle() const { return m_strTitle; }
    const QString& GetColorName() const { return m_strColorName; }
    void SetNoteContext(NoteContext context) { m_context = std::move(context); }

    int m_nPage = -1;

    // For tests and the editor's callers.
    int GetIndexFlag() const { return m_nIndex; }
    int GetSelectedColor() const { return m_nSelectColor; }
    QRadioButton* GetNoIndexRadio() const { return m_noIndex; }
    QRadioButton* GetIndexRadio() const { return m_index; }
    QLineEdit* GetTitleEdit() const { return m_titleEdit; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    CPageIndexDlgDim* GetDim() const { return m_dim; }
    CPageIndexDlgColorPalette* GetSwatch(int position) const { return m_swatches.at(position); }
    // The notice shown for a title that was too long, while it is open.
    COneButtonDialog* GetNotice() const { return m_notice; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();
    void EnableIndexControls(bool enable);
    void ControlsFromMembers();
    void OnNoIndex();
    void OnIndex();
    void OnSwatch(int id);
    void OnTitleChanged();
    void OnOk();
    void RemovePageIndex();
    void SelectSwatch(int position);

    int m_nIndex = 0;
    int16_t m_nSelectColor = -1;
    QString m_strTitle;
    QString m_strColorName;
    NoteContext m_context;
    bool m_initialised = false;
    bool m_writing = false;

    QRadioButton* m_noIndex = nullptr;
    QRadioButton* m_index = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_colorLabel = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    CPageIndexDlgDim* m_dim = nullptr;
    std::array<CPageIndexDlgColorPalette*, 12> m_swatches{};
    COneButtonDialog* m_notice = nullptr;
};

// The editor's bookmark box over the dialog: the note it works on is the editor's (the parent
// the editor runs it over).
class CPageIndexBox : public IPageIndexBox {
public:
    void SetPage(int page) override { m_page = page; }
    bool Run(QWidget* parent, bool editMode, const QString& title, const QString& colour,
             QString* chosenTitle, QString* chosenColour) override;

    // Called with the dialog before it runs (tests answer it from here).
    std::function<void(CPageIndexDlg&)> beforeRun;

private:
    int m_page = -1;
};
