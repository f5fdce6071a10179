#pragma once

// The print preview: a modal dialog over the active note that shows one page at a time (the page
// view) or a grid of all pages (the page list), in which the user picks the pages to print. Print
// hands the picked pages to the note's document as its print page list and asks for the ordinary
// print; closing empties the list again, so no choice outlives the dialog.

#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "Common/KavelDialog.h"
#include "Note/PrintPreviewList.h"

class QLabel;
class QLineEdit;
class CPrintButton;
class CSelectButton;

// What the print preview asks of the open note and its document.
class INotePrintPreviewNote {
public:
    virtual ~INotePrintPreviewNote() = default;
    // Whether a note is open; without one the dialog shows no page.
    virtual bool HasNote() const = 0;
    virtual int GetPageCount() const = 0;
    // 0 portrait; anything else is shown as landscape.
    virtual int GetOrientation() const = 0;
    // The thumbnails for the page list.
    virtual PrintPreviewPages GetPages() const = 0;
    // The 0-based page drawn at the scale; null when it cannot be drawn.
    virtual QImage CapturePage(int index, float scale) = 0;
    // Replaces the document's print page list; false without a document.
    virtual bool SetPrintPageList(const QStringList& pages) = 0;
    virtual void ClearPrintPageList() = 0;
    // The ordinary print command of the note.
    virtual void Print() = 0;
};

// The page view: the checked backdrop and one page, fitted to the width (landscape) or the
// height (portrait). The picture of the page is kept until another page is shown.
class CNotePrintPreviewGridview : public QWidget {
    Q_OBJECT

public:
    static constexpr float kCaptureScale = 0.5f;

    explicit CNotePrintPreviewGridview(INotePrintPreviewNote* note, QWidget* parent = nullptr);

    // Loads the backdrop.
    void OnInitialUpdate();
    void SetPage(int page);
    int Page() const { return m_page; }
    bool m_landscape = true;
    bool m_hidePage = false;
    // Where the page goes in a client area of the size for a capture of the size; an empty
    // rectangle for an empty capture.
    QRect PageRect(QSize client, QSize capture) const;
    // How many times the page has been drawn from the note.
    int CaptureCount() const { return m_captures; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    INotePrintPreviewNote* m_note;
    int m_page = 1;
    QImage m_background;
    QImage m_capture;
    int m_capturedPage = 0;
    int m_captures = 0;
};

class CNotePrintPreview : public CKavelDialog {
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 898,
        kTitleId = 2169,
        kPrintId = 1350,
        kPrevId = 1345,
        kNextId = 1346,
        kPageModeId = 1348,
        kThumbnailModeId = 1349,
        kPageEditId = 1351,
        kPageCountId = 1352,
        kListId = 1353,
        kGridViewId = 59648,
        kPrintCommand = 57607,
    };
    static constexpr int kEditTimerMs = 300;

    CNotePrintPreview(INotePrintPreviewNote* note, QWidget* parent = nullptr);
    ~CNotePrintPreview() override;

    // Sets the dialog up: the controls' pictures and places, the page count and the first page.
    // False without a note.
    bool OnInitDialog();

    void ShowCurrentPage();
    void UpdateNavigation();
    void GoToTypedPage();
    void OnPrevPage();
    void OnNextPage();
    void OnPageMode();
    void OnThumbnailMode();
    void OnClickedPrint();

    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return m_pageCount; }
    bool ThumbnailMode() const { return m_thumbnailMode; }

    CNotePrintPreviewGridview* GridView() const { return m_gridView; }
    CPrintButton* PrintButton() const { return m_printButton; }
    CSelectButton* PrevButton() const { return m_prevButton; }
    CSelectButton* NextButton() const { return m_nextButton; }
    CSelectButton* PageModeButton() const { return m_pageModeButton; }
    CSelectButton* ThumbnailModeButton() const { return m_thumbnailModeButton; }
    QLineEdit* PageEdit() const { return m_pageEdit; }
    QLabel* PageCountLabel() const { return m_pageCountLabel; }
    CPrintPreviewList* ThumbnailList() const { return m_thumbnailList; }
    bool EditTimerActive() const { return m_editTimer.isActive(); }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();
    void OnPageEditChange();
    void OnEditTimer();
    // The keys the dialog takes before its controls; true when one was consumed.
    bool PreTranslateKey(QKeyEvent* event);
    bool ThumbnailKey(QKeyEvent* event);
    // The edit's digits as a page number; a number too long for an int counts as the page count.
    int TypedValue(const QString& digits) const;

    INotePrintPreviewNote* m_note;
    CNotePrintPreviewGridview* m_gridView = nullptr;
    CPrintButton* m_printButton = nullptr;
    CSelectButton* m_prevButton = nullptr;
    CSelectButton* m_nextButton = nullptr;
    CSelectButton* m_pageModeButton = nullptr;
    CSelectButton* m_thumbnailModeButton = nullptr;
    QLineEdit* m_pageEdit = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    CPrintPreviewList* m_thumbnailList = nullptr;
    QTimer m_editTimer;
    bool m_thumbnailMode = false;
    int m_currentPage = 1;
    int m_pageCount = 0;
    bool m_cleared = false;
};
