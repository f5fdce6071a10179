#pragma once

// The dockable pane at the top of the main window that holds the main toolbar and keeps it
// sized to its client area: a dock widget without title bar.

#include <QDockWidget>
#include <functional>

#include "ToolBar/KavelToolBar.h"

class QAction;

// Stored properties of the toolbar pane; nothing reads them but their holders.
class IKavelToolBarPane : public QDockWidget {
    Q_OBJECT

public:
    using QDockWidget::QDockWidget;

    virtual bool GetFlag1() const = 0;
    virtual void SetFlag1(bool value) = 0;
    virtual bool GetFlag2() const = 0;
    virtual void SetFlag2(bool value) = 0;
    virtual bool GetFlag3() const = 0;
    virtual void SetFlag3(bool value) = 0;
    virtual bool GetFlag4() const = 0;
    virtual void SetFlag4(bool value) = 0;
    virtual bool GetFlag5() const = 0;
    virtual void SetFlag5(bool value) = 0;
    virtual bool GetFlag6() const = 0;
    virtual void SetFlag6(bool value) = 0;
    virtual int GetValue() const = 0;
    virtual void SetValue(int value) = 0;
};

class CKavelToolBarPane : public IKavelToolBarPane {
    Q_OBJECT

public:
    CKavelToolBarPane();
    ~CKavelToolBarPane() override;

    // Creates the pane under the main window with the caption and its toolbar; false when the
    // toolbar cannot be made.
    bool Create(const QString& caption, QWidget* parent);
    // Sends the toolbar's commands to the route (the frame's), and keeps each button enabled
    // as the route answers whenever the action of its command changes.
    void AttachRoute(IToolBarCommandTarget* route, const std::function<QAction*(int id)>& actionOf);

    // The frame's operations on the toolbar: remove true takes the My menu row away, false
    // builds it again and repaints; the button of a command (null when none).
    void ShowMyMenuRow(bool remove);
    QWidget* FindButton(int id) const;

    CKavelToolBar& GetToolBar() { return *m_toolBar; }
    // Shows Sync animation frame 0 to 11 on the Sync button.
    void SetSyncFrame(int frame) { m_toolBar->SetSyncFrame(frame); }
    QString GetMyMenuItemName(int index) const { return m_toolBar->GetMyMenuItemName(index); }

    bool GetFlag1() const override { return m_flags[0]; }
    void SetFlag1(bool value) override { m_flags[0] = value; }
    bool GetFlag2() const override { return m_flags[1]; }
    void SetFlag2(bool value) override { m_flags[1] = value; }
    bool GetFlag3() const override { return m_flags[2]; }
    void SetFlag3(bool value) override { m_flags[2] = value; }
    bool GetFlag4() const override { return m_flags[3]; }
    void SetFlag4(bool value) override { m_flags[3] = value; }
    bool GetFlag5() const override { return m_flags[4]; }
    void SetFlag5(bool value) override { m_flags[4] = value; }
    bool GetFlag6() const override { return m_flags[5]; }
    void SetFlag6(bool value) override { m_flags[5] = value; }
    int GetValue() const override { return m_value; }
    void SetValue(int value) override { m_value = value; }

protected:
    // Creates the toolbar; tests hand in their own.
    explicit CKavelToolBarPane(CKavelToolBar* toolBar);

private:
    CKavelToolBar* m_toolBar;
    IToolBarCommandTarget* m_route = nullptr;
    bool m_flags[6] = {};
    int m_value = 0;
};
