#pragma once

// The cover lists of the edit-cover dialog: owner-painted icon lists of 99 x 143 cover pictures
// without labels. The selected cover is framed in blue, the cover under the mouse blended with
// the highlight. A left click stores the selection index and tells the parent
// (UM_EDIT_COVER_LIST_CLICKED with the list's wParam); Enter stores it and goes on to the dialog.
// CEditCoverListCtrl lists the ten catalogue covers; the Presets list is its twin in
// EditCoverPresetsListCtrl.h.

#include <QImage>
#include <QListWidget>
#include <QString>
#include <vector>

// The edit-cover dialog's texts by string id: the program's string table, else the dialog's own.
QString EditCoverString(int id);

class CEditCoverListBase : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 99;
    static constexpr int kPictureHeight = 143;
    static constexpr int kSpacingX = 104;
    static constexpr int kSpacingY = 164;
    static constexpr int kFrameWidth = 5;

    // The cover picture of the index: the shadow and the catalogue picture, or for index 0 the
    // note's first page as a transparent cover with the "Title" label. workFolder is where the
    // transparent cover is made and removed again.
    static QImage FitBitmapCover(int coverIndex, const QString& notePath,
                                 const QString& workFolder);
    // The cover index of a cover type: 4 gives 0, 7 gives 10, 10 to 18 give 1 to 9, else -1.
    static int CoverIndexOfType(int coverType);
    // The note's current cover index (-1 when none).
    static int CurrentCoverIndex(const QString& notePath);

    // The item the user last picked (-1 none), read by the dialog's OK.
    int m_nSelectedIndex = -1;

    int ItemCoverIndex(int item) const;
    const QImage& itemImage(int item) const;
    int hoveredItem() const { return m_hovered; }
    int clickWParam() const { return m_wParam; }

protected:
    CEditCoverListBase(int wParam, const QString& notePath, const QString& workFolder,
                       QWidget* parent);
    // Adds one item per cover index, then selects selectItem (none when outside the items).
    void Fill(const std::vector<int>& coverIndices, int selectItem);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QString m_notePath;
    QString m_workFolder;

private:
    class Delegate;
    void setHovered(int item);

    int m_wParam;
    std::vector<QImage> m_images;
    std::vector<int> m_coverIndices;
    int m_hovered = -1;
    int m_lastHovered = -1;
};

// All Covers: items 0 to 9 show cover indices 0 to 9; the note's current cover is selected.
class CEditCoverListCtrl : public CEditCoverListBase {
    Q_OBJECT
public:
    CEditCoverListCtrl(const QString& notePath, const QString& workFolder,
                       QWidget* parent = nullptr);
};
