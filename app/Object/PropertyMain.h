#pragma once

// The "Properties" window: a modal dialog with the list of the property groups the selection
// supports on the left and, on the right, one pane per group (Font, Paragraph, Fill, Line,
// Frame, Effect, Size), of which the selected entry's is shown. Every change a pane makes goes
// at once to the selected objects through the window's bridge operations, each of which writes
// one "[APP] ..." log line; closing the window undoes nothing.
//
// Made by the panel connector with the note's panel manager and object manager; the title and
// the group mask are set before it is shown. UI thread only.

#include <QPointer>
#include <QRect>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "Common/KavelDialog.h"

class CObjectListBoxEx;
class CObjectPropertyPane;
class IObjectPropertyPanelLayer;
class QPushButton;

namespace ControlCore {
class ObjectManager;
class ObjectPanelManager;
}  // namespace ControlCore

class CObjectPropertyMain : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 422;
    static constexpr int kMenuListId = 1092;

    // Group mask bits.
    static constexpr unsigned kSizeBit = 0x001;
    static constexpr unsigned kFillBit = 0x004;
    static constexpr unsigned kFrameBit = 0x010;
    static constexpr unsigned kEffectBit = 0x020;
    static constexpr unsigned kLineBit = 0x040;
    static constexpr unsigned kFontBit = 0x100;
    static constexpr unsigned kParagraphBit = 0x200;
    // The Size pane keeps the aspect ratio, its check box checked and disabled.
    static constexpr unsigned kKeepRatioBit = 0x1000;

    // The groups in the order the panes are made and listed.
    enum Group : int {
        kGroupFont = 0,
        kGroupParagraph,
        kGroupFill,
        kGroupLine,
        kGroupFrame,
        kGroupEffect,
        kGroupSize,
        kGroupCount
    };
    // A group's mask bit, title string id and pane template id.
    static unsigned GroupBit(Group group);
    static int GroupTitleId(Group group);
    static int GroupTemplateId(Group group);

    // Window sizes: the dialog's client before the final growth, the list's and the panes'
    // rectangles, the Close button's right edge and top.
    static constexpr int kWidth = 547;
    static constexpr int kHeight = 396;
    static constexpr int kGrowWidth = 13;
    static constexpr int kGrowHeight = 15;

    // Over the note's panel manager (not owned).
    CObjectPropertyMain(ControlCore::ObjectPanelManager* panels,
                        ControlCore::ObjectManager* objects, QWidget* parent = nullptr);
    // Over another panel layer (owned), for a window without a note's panel manager.
    CObjectPropertyMain(std::unique_ptr<IObjectPropertyPanelLayer> layer,
                        ControlCore::ObjectManager* objects, QWidget* parent = nullptr);
    ~CObjectPropertyMain() override;

    // Set before the window is shown.
    void setTitle(const QString& title) { m_title = title; }
    void setPropertyMask(unsigned mask) { m_mask = mask; }
    const QString& title() const { return m_title; }
    unsigned propertyMask() const { return m_mask; }
    // The selection's rectangle on the screen: the window opens beside it, not over it. An
    // empty rectangle (the default) leaves the window centred over its owner.
    void setSelectionRect(const QRect& screenRect) { m_selectionRect = screenRect; }

    // Where a window whose frame has the size goes beside the selection within the screen's
    // area: to its right where there is room, else to its left, else below it, each a gap
    // away and kept inside the area; none when no side has room.
    static constexpr int kSelectionGap = 20;
    static std::optional<QPoint> PlaceBesideSelection(const QSize& frame, const QRect& selection,
                                                      const QRect& screen);

    // Builds the list and the panes and shows the first group; run once, when the window is
    // first shown (or earlier by a caller that wants the panes without showing it).
    void OnInitDialog();
    bool isInitialised() const { return m_initDone; }

    // Fills the list with the titles of the groups present and shows the first one's pane.
    void onMenuTitleSet();
    // Shows the first pane, in group order, whose title is the text; hides the others.
    void onMenuSet(const QString& title);
    // Shows the pane of the list entry (each entry its own group's pane); the same entry again
    // changes nothing.
    void onMenuEntrySelected(int index);

    // ---- Bridge operations to the panel layer
    void setFontValue(const QString& font);
    QString getFontValue();
    void setFontSize(int size);
    int getFontSize();
    void setFontColor(int argb);
    void setFontBoldCheck(bool on);
    void setFontItalicCheck(bool on);
    void setFontUnderlineCheck(bool on);
    int getFontStyle();
    void setParagraphLineSize(float spacing, int mode);
    float getParagraphLineSize();
    int getParagraphLineValueOption();
    void setParagraphLineValueSort(int align);
    void setFillColorREF(int argb);
    void setLineColorREF(int argb);
    void setLineSize(int size);
    int getLineSize();
    int getMinLineSize();
    int getMaxLineSize();
    void setBorderNone();
    void setBorderColor(int argb);
    int getBorderColor();
    void setBorderWidth(int width);
    int getBorderWidth();
    void setImageBorder(const QString& path, int index, int stretchLeft, int stretchTop,
                        int stretchRight, int stretchBottom, float insetLeft, float insetTop,
                        float insetRight, float insetBottom);
    void setSketchEffect(int type, int level);
    void setObjectRect(float width, float height);
    float getObjectWidth();
    float getObjectHeight();
    void setSizeKeepRatioCheck(bool keep);
    bool getSizeKeepRatioCheck();

    // The fill and border type reads the panes make on the panel layer directly.
    unsigned getFill();
    int getBorderType();

    // The open note's display density: the stored value when above 0, else the note's (when
    // finite and above 0), else 3.0; stored.
    float getDensity();

    // ---- What the panes and tests reach
    IObjectPropertyPanelLayer* panelLayer() const { return m_layer.get(); }
    ControlCore::ObjectPanelManager* panelManager() const;
    ControlCore::ObjectManager* objectManager() const { return m_objects; }
    CObjectListBoxEx* menuList() const { return m_menuList; }
    QPushButton* closeButton() const { return m_close; }
    // The group's pane, null when the group is absent.
    CObjectPropertyPane* pane(Group group) const;
    // The pane shown, null before the first entry.
    CObjectPropertyPane* currentPane() const;
    int currentEntry() const { return m_current; }
    // The group of a list entry; kGroupCount for none.
    Group groupOfEntry(int index) const;
    // Gives the Close button the focus (the panes' Tab from their last control).
    void focusCloseButton();
    // Esc, Enter and Close end the window with IDCANCEL; nothing is undone.
    void reject() override;

protected:
    // The open note's density as its setting view gives it; 0 without a constructed note.
    virtual float noteDensity();
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPanes();
    void placeBesideSelection();
    bool handleKeyBeforeDispatch(QWidget* receiver, QKeyEvent* event);
    void showGroup(Group group);

    std::unique_ptr<IObjectPropertyPanelLayer> m_layer;
    ControlCore::ObjectManager* m_objects;
    QString m_title;
    unsigned m_mask = 0;
    QRect m_selectionRect;
    float m_density = 0.0f;
    CObjectListBoxEx* m_menuList = nullptr;
    QPushButton* m_close = nullptr;
    int m_current = -1;
    std::array<QPointer<CObjectPropertyPane>, kGroupCount> m_panes{};
    // The group of each list entry, in list order.
    std::array<Group, kGroupCount> m_entryGroups{};
    int m_entryCount = 0;
    bool m_initDone = false;
    bool m_filtering = false;
};
