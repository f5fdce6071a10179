#pragma once

// The opener's quick-memo window: the Scriblet window run modally over the main frame, with the
// application's theme pictures and covers.

#include <memory>

#include "NoteOpener.h"

class CScribletDlg;
class QWidget;

class CScribletWindow : public IScribletWindow {
public:
    explicit CScribletWindow(QWidget* parent);
    ~CScribletWindow() override;

    void SetNote(const QString& path, const NoteOpenInfo& info) override;
    int DoModal() override;
    void ShowAlreadyOpenNotice() override;
    QString GetNotePath() const override;

    CScribletDlg* Window() const { return m_window.get(); }

private:
    class Host;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<CScribletDlg> m_window;
};
