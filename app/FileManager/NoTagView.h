#pragma once

// The tag page with no tag: "No tags", what will show there, and the menu with "Edit tags"
// (greyed while the library has no tag or no tag editor is installed).

#include <functional>
#include <memory>

#include "FileManager/EmptyStateView.h"

class QMenu;

class CNoTagView : public CEmptyStateView {
    Q_OBJECT

public:
    static constexpr int ID_EDIT_TAGS = 32879;

    explicit CNoTagView(QWidget* parent = nullptr);
    ~CNoTagView() override;

    // The edit-tags dialog, run modally (the program installs it).
    void SetTagEditor(std::function<void()> editor) { m_editor = std::move(editor); }
    std::unique_ptr<QMenu> BuildContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::function<void()> m_editor;
};
