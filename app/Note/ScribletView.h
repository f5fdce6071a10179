#pragma once

// The canvas of the Scriblet quick-memo window: it opens the memo through an open-note registry
// of its own, shows its one page at a fixed zoom over the memo's theme, saves it in place or as an
// ordinary note of the library (which then opens in the editor), clears it, prints it as shown,
// and on closing asks about unsaved changes and removes a new memo nobody kept. UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "NoteHelper/NoteHelper.h"
#include "OpenNotes/OpenNotes.h"

class CToastPopup;
class CZoomToast;
class INotePrintDialog;
class QPrinter;

// What the window asks of the application.
class IScribletHost {
public:
    virtual ~IScribletHost() = default;
    // The picture of the theme 0 to 7; "" for another index.
    virtual QString GetScribletBackgroundPath(int index) const = 0;
    // A note newly added to the library gets the next default cover.
    virtual void ApplyNextDefaultCover(const QString& notePath) = 0;
};

class CScribletView : public QWidget {
    Q_OBJECT

public:
    static constexpr float kZoom = 0.27813f;
    static constexpr int kThemeCount = 7;
    static constexpr unsigned kBackgroundColor = 0xFFD6E6F5u;
    static constexpr const char* kThemeKey = "QuickMemoThemeID";
    static constexpr const char* kHeightKey = "QuickMemoHeight";
    static constexpr const char* kResizeKey = "isMaxNormalReSize";

    explicit CScribletView(QWidget* parent = nullptr);
    ~CScribletView() override;
    CScribletView(const CScribletView&) = delete;
    CScribletView& operator=(const CScribletView&) = delete;

    void ResetNoteInfo();
    // The open request: folder ending in "/", file name with ".kvx", password, the first page
    // (0 outside 0 to 500) and the new-memo flag.
    void SetNoteInfo(const ControlCore::NoteOpenInfo& info);
    void SetHost(IScribletHost* host) { m_host = host; }
    // The print dialog step (not owned; null: the system's dialog).
    void SetPrintDialog(INotePrintDialog* dialog) { m_printDialog = dialog; }

    // Opens the memo; false when it did not open (the user was told).
    bool OnInitialUpdate();
    // Kind 1 converts the memo into a library note, else saves it in place; the conversion's
    // result, 0 for a save.
    int OnScribletSave(int kind);
    // Saves in place; whether it was saved.
    bool OnSaveNote();
    // Saves the memo as folder + "/" + name + ".kvx", an ordinary note, and has the editor open
    // it; whether it was written.
    bool OnSaveNote(const QString& folder, const QString& name);
    // The first free name memo, memo_1, memo_2, ... in the data root, then OnSaveNote with it.
    int ConvertToLibraryNote();
    void ApplyTheme(const QString& picture, int index);
    // Asks about unsaved changes; false keeps the window.
    bool ConfirmClose();
    void DeleteNewNote();
    void ClearAll();
    // Prints the memo as it is shown; the number of sheets, -1 when nothing was printed.
    int PrintMemo();

    ControlCore::NoteHelper* GetNoteHelper() const { return m_note; }
    // The registry key the memo was opened under.
    const QString& GetOpenKey() const { return m_openKey; }
    int GetTheme() const { return m_theme; }
    CToastPopup* GetToast() const;
    // The theme the memo's extra data names (outside 0 to 6: 0).
    static int ThemeOf(int stored);

protected:
    // The Yes/No/Cancel box about unsaved changes: IDOK for yes, IDNO, IDCANCEL.
    virtual int AskSaveChanges();
    void mousePressEvent(QMouseEvent* event) override;

private:
    void InitCanvas();
    void SetPageTheme(const QString& picture);
    // Tells the library bar the memo or a folder changed.
    void TellLibrary(int kind, const QString& path);
    void CloseMemo();

    struct Bridges;
    ControlCore::Note m_registry;
    ControlCore::NoteOpenInfo m_request;
    ControlCore::NoteHelper* m_note = nullptr;
    QString m_openKey;
    int m_theme = 0;
    QPointer<CToastPopup> m_toast;
    QPointer<CZoomToast> m_zoomToast;
    IScribletHost* m_host = nullptr;
    INotePrintDialog* m_printDialog = nullptr;
    std::unique_ptr<Bridges> m_bridges;
};
