#pragma once

// The strip at the top of the library pane: the search box's slot, the "Note list", "Tags" and
// "Time" buttons with the toggle between the folder tree and the thumbnails at the right, and
// the path bar of the shown folder below them. The bar changes no view itself: it asks the pane,
// which calls back UpdateButtons, AdjustHeight and SetViewTitle.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

#include "FileManager/LibraryViews.h"

class CMyMenuButton;
class CLibraryToolBarListCtrl;
class CFileSearchToolbar;

class CActionBar : public QWidget, public ILibraryActionBar {
    Q_OBJECT

public:
    enum Command : int {
        ID_NOTE_LIST = 7078,
        ID_TAGS = 7075,
        ID_TIME = 7076,
        ID_TOGGLE = 7077,
    };
    static constexpr int kShortHeight = 72;
    static constexpr int kTallHeight = 98;
    static constexpr int kButtonTop = 41;
    static constexpr int kButtonHeight = 27;
    static constexpr int kPathBarTop = 72;
    static constexpr int kPathBarHeight = 25;
    static constexpr int kSearchBoxHeight = 34;
    static constexpr int kLabelPixels = 13;

    explicit CActionBar(QWidget* parent = nullptr);
    ~CActionBar() override;

    // ILibraryActionBar.
    void SetViewTitle(const QString& folderPath, int viewType) override;
    void UpdateButtons(int viewType) override;
    void AdjustHeight(int viewType) override;
    bool IsListMode() const override { return m_bListMode; }
    void SetListMode(bool listMode) override;
    void SetStoredViewType(int viewType) override { m_nViewType = viewType; }

    int StoredViewType() const { return m_nViewType; }
    void OnCommand(int id);
    // The segments the path bar is built from.
    const QStringList& TitleSegments() const { return m_title; }
    CLibraryToolBarListCtrl* PathBar() const { return m_pPathBar; }
    CFileSearchToolbar* SearchBox() const { return m_wndSearchBox; }
    CMyMenuButton* Button(int id) const;
    int LabelButtonWidth(int i) const { return m_nLabelButtonWidth[static_cast<size_t>(i)]; }
    QString ToggleToolTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MeasureLabels();
    void RenderLabelImages(int i);
    void RenderToggleImages();
    void LayoutControls();
    void RebuildPathBar();
    void AssignToggleImages();

    QRect m_rcClient;
    bool m_bListMode = false;
    QStringList m_title;
    std::array<QString, 3> m_strLabel;
    std::array<int, 3> m_nLabelTextWidth{};
    std::array<int, 3> m_nLabelButtonWidth{};
    // Per label button: normal (grey text) and pressed/disabled (black text).
    std::array<QImage, 3> m_labelNormal, m_labelPressed;
    // The toggle's two sets: normal, pressed, hover.
    std::array<QImage, 3> m_toggleList, m_toggleThumbnail;
    CMyMenuButton* m_pBtnNoteList = nullptr;
    CMyMenuButton* m_pBtnTags = nullptr;
    CMyMenuButton* m_pBtnTime = nullptr;
    CMyMenuButton* m_pBtnToggle = nullptr;
    CLibraryToolBarListCtrl* m_pPathBar = nullptr;
    CFileSearchToolbar* m_wndSearchBox = nullptr;
    QImage m_backBuffer;
    bool m_bBackBufferDirty = true;
    int m_nViewType = 2;
};
