#pragma once

// The small pop-up of a selected check box of a check list: check, uncheck, delete and close
// buttons under a title band. Check and uncheck give the box its picture and keep the pop-up
// open; delete removes the check box and closes it. It has no frame: its top band of 22 pixels
// moves it (it moves itself; the window system's move is not asked for). Opened modally when a
// check-list container is selected. UI thread.

#include <QImage>
#include <QPoint>
#include <QStringList>

#include "Common/KavelDialog.h"

class CSelectButton;
class QMouseEvent;
class QPaintEvent;

namespace ControlCore {
class ObjectManager;
class ObjectPanelManager;
}  // namespace ControlCore

class CObjectCheckPopUpDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 692;
    static constexpr int kCheckOnId = 33019;
    static constexpr int kCheckOffId = 33020;
    static constexpr int kDeleteId = 33021;
    static constexpr int kCloseId = 33022;
    static constexpr int kWidth = 99;
    static constexpr int kHeight = 56;
    // The band that moves the pop-up.
    static constexpr int kTitleHeight = 22;

    explicit CObjectCheckPopUpDlg(QWidget* parent = nullptr);
    ~CObjectCheckPopUpDlg() override;

    void setObjectManager(ControlCore::ObjectManager* objects) { m_objects = objects; }
    void setPanelManager(ControlCore::ObjectPanelManager* panels) { m_panels = panels; }

    // Builds the pop-up once, then runs it modally.
    int DoModal();
    // Closing (close box, Escape) ends it with IDCANCEL.
    void reject() override { done(IDCANCEL); }
    bool OnInitDialog();
    void OnCommand(int id);

    // The button of the id (null before OnInitDialog or for another id).
    CSelectButton* Button(int id) const;
    const QStringList& CheckPictures() const { return m_checkPictures; }
    const QImage& TitleImage() const { return m_title; }
    // Whether a press at the point of the pop-up (its own coordinates) starts a move.
    bool InMoveBand(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ControlCore::ObjectManager* m_objects = nullptr;
    ControlCore::ObjectPanelManager* m_panels = nullptr;
    bool m_initialised = false;
    QStringList m_checkPictures;
    // Children of the pop-up: on, off, delete, close.
    CSelectButton* m_buttons[4] = {};
    QImage m_title;
    bool m_moving = false;
    QPoint m_pressGlobal;
    QPoint m_pressPos;
};
