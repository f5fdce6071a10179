#include "CommandRoute.h"

#include <QCoreApplication>

namespace {

constexpr int kPopup = -1;
constexpr int kEndPopup = -2;

template <typename Ranges>
auto FindRange(const Ranges& ranges, int id) -> decltype(&ranges.front()) {
    // The first registration that covers the id is used.
    for (const auto& range : ranges) {
        if (id >= range.first && id <= range.last) return &range;
    }
    return nullptr;
}

// Texts of commands that are not in menu 128 (toolbar and My menu entries, the New drop-down).
struct CommandName {
    int id;
    const char* text;
};
constexpr CommandName kOtherCommandNames[] = {
    {ID_TB_NEW, "New"},
    {ID_TB_NEW_TEMPLATE, "New note with template"},
    {ID_TB_NEW_FOLDER, "New folder"},
    {ID_TB_OPEN, "Open"},
    {ID_TB_SAVE, "Save"},
    {ID_TB_SAVE_AS, "Save as"},
    {ID_TB_IMPORT, "Import"},
    {ID_TB_EXPORT, "Export"},
    {ID_TB_SEND_TO, "Send to"},
    {ID_TB_PRINT, "Print"},
    {ID_TB_UNDO, "Undo"},
    {ID_TB_REDO, "Redo"},
    {ID_TB_CUT, "Cut"},
    {ID_TB_COPY, "Copy"},
    {ID_TB_PASTE, "Paste"},
    {ID_TB_DELETE, "Delete"},
    {ID_TB_SYNC, "Sync"},
    {ID_TB_SAVE_ALL, "Save all"},
    {ID_TB_NEW_KIND_NOTE, "Note"},
    {ID_TB_NEW_KIND_SCRIBLET, "Scriblet"},
    {ID_TAB_CLOSE, "Close"},
};

}  // namespace

CCommandTarget::~CCommandTarget() = default;

bool CCommandTarget::OnCommand(int id) {
    const auto* range = FindRange(m_handlers, id);
    if (range == nullptr) return false;
    // A copy: the handler may change the table while it runs.
    const Handler handler = range->handler;
    handler(id);
    return true;
}

bool CCommandTarget::OnUpdateCommand(CCmdUI& ui) {
    const auto* range = FindRange(m_updates, ui.m_nID);
    if (range == nullptr) return false;
    const UpdateHandler handler = range->handler;
    handler(ui);
    return true;
}

bool CCommandTarget::HasCommandHandler(int id) const {
    return FindRange(m_handlers, id) != nullptr;
}

void CCommandTarget::OnCommandRange(int first, int last, Handler handler) {
    m_handlers.push_back({first, last, std::move(handler)});
}

void CCommandTarget::OnUpdateRange(int first, int last, UpdateHandler handler) {
    m_updates.push_back({first, last, std::move(handler)});
}

bool RouteCommand(const std::vector<CCommandTarget*>& route, int id) {
    for (CCommandTarget* target : route) {
        if (target != nullptr && target->OnCommand(id)) return true;
    }
    return false;
}

void RouteUpdate(const std::vector<CCommandTarget*>& route, CCmdUI& ui) {
    for (CCommandTarget* target : route) {
        if (target != nullptr && target->OnUpdateCommand(ui)) break;
    }
    if (ui.m_enableChanged) return;
    // Nobody decided: a command is available when something on the route carries it out.
    bool handled = false;
    for (CCommandTarget* target : route) {
        if (target != nullptr && target->HasCommandHandler(ui.m_nID)) {
            handled = true;
            break;
        }
    }
    ui.Enable(handled);
}

const std::vector<KavelMenuEntry>& MainMenuEntries() {
    static const std::vector<KavelMenuEntry> entries = {
        {kPopup, "&File"},
        {kPopup, "New"},
        {ID_FILE_NEW_NOTE, "Note"},
        {ID_FILE_NEW_NOTE_TEMPLATE, "Note with template"},
        {ID_FILE_NEW_FOLDER, "Folder"},
        {ID_FILE_NEW_SCRIBLET, "Scriblet"},
        {kEndPopup, nullptr},
        {ID_FILE_OPEN, "&Open"},
        {ID_FILE_CLOSE_ALL, "Close all"},
        {0, nullptr},
        {ID_FILE_SAVE_NOTE, "&Save"},
        {ID_FILE_SAVE_NOTE_AS, "Save &as..."},
        {ID_FILE_SAVE_ALL, "Save All"},
        {0, nullptr},
        {kPopup, "Import"},
        {ID_FILE_IMPORT_KAVEL, "Kavel files"},
        {ID_FILE_IMPORT_GOOGLE, "Google Drive"},
        {kEndPopup, nullptr},
        {kPopup, "Export"},
        {ID_FILE_EXPORT_IMAGES, "Image files(*.jpg)"},
        {ID_FILE_EXPORT_GOOGLE, "Google Drive"},
        {kEndPopup, nullptr},
        {ID_FILE_SEND_TO, "Send to"},
        {0, nullptr},
        {ID_FILE_PRINT, "&Print"},
        {ID_FILE_PRINT_PREVIEW, "Print preview"},
        {0, nullptr},
        {kPopup, "Sign in"},
        {ID_SIGN_IN_CLOUD, "Velmora account"},
        {ID_SIGN_IN_EVERNOTE, "Evernote"},
        {kEndPopup, nullptr},
        {ID_SIGN_OUT, "Sign out"},
        {0, nullptr},
        {ID_APP_EXIT, "Exit"},
        {kEndPopup, nullptr},
        {kPopup, "&Edit"},
        {ID_EDIT_UNDO, "&Undo"},
        {ID_EDIT_REDO, "&Redo"},
        {0, nullptr},
        {ID_EDIT_CUT, "&Cut"},
        {ID_EDIT_COPY, "&Copy"},
        {ID_EDIT_PASTE, "&Paste"},
        {ID_EDIT_SELECT_ALL, "Select all"},
        {ID_EDIT_DELETE, "&Delete"},
        {0, nullptr},
        {ID_EDIT_FIND, "Find"},
        {ID_EDIT_FIND_NEXT, "Find next"},
        {ID_EDIT_REPLACE, "Replace"},
        {kEndPopup, nullptr},
        {kPopup, "&View"},
        {ID_VIEW_NORMAL, "Normal"},
        {ID_VIEW_FIT_WINDOW, "Fit to window"},
        {ID_VIEW_FIT_WIDTH, "Fit to window width"},
        {ID_VIEW_SIDE_BY_SIDE, "View Side by Side"},
        {0, nullptr},
        {ID_VIEW_LEFT_PANEL, "Left panel"},
        {ID_VIEW_EDITING_TOOLBARS, "Editing toolbars"},
        {ID_VIEW_THUMBNAIL_PANEL, "Thumbnail page panel"},
        {ID_VIEW_STATUS_BAR, "Status bar"},
        {0, nullptr},
        {ID_VIEW_ZOOM_TO, "Zoom to..."},
        {kEndPopup, nullptr},
        {kPopup, "&Tools"},
        {ID_TOOLS_SYNC, "Sync"},
        {0, nullptr},
        {ID_TOOLS_COVERS, "Change default cover"},
        {ID_TOOLS_TEMPLATES, "Change default template"},
        {kPopup, "Add page"},
        {ID_ADD_PAGE_ASK, "Always ask"},
        {ID_ADD_PAGE_BLANK, "Add blank page"},
        {ID_ADD_PAGE_TEMPLATE, "Add selected template"},
        {kEndPopup, nullptr},
        {ID_TOOLS_DOWNLOAD_BACKGROUNDS, "Download background images"},
        {0, nullptr},
        {ID_TOOLS_OPTIONS, "Options"},
        {ID_TOOLS_MY_MENU, "My menu"},
        {kEndPopup, nullptr},
        {kPopup, "&Help"},
        {ID_HELP_KAVEL, "Help"},
        {ID_APP_ABOUT_KAVEL, "About"},
        {kEndPopup, nullptr},
    };
    return entries;
}

const std::vector<KavelAccelerator>& MainAccelerators() {
    using K = QKeySequence;
    static const std::vector<KavelAccelerator> table = {
        {ID_FILE_NEW_NOTE, {K(Qt::CTRL | Qt::Key_N)}},
        {ID_FILE_NEW_NOTE_TEMPLATE, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}},
        {ID_FILE_OPEN, {K(Qt::CTRL | Qt::Key_O)}},
        {ID_FILE_SAVE_NOTE, {K(Qt::CTRL | Qt::Key_S)}},
        {ID_FILE_EXPORT_IMAGES, {K(Qt::CTRL | Qt::Key_E)}},
        {ID_FILE_PRINT, {K(Qt::CTRL | Qt::Key_P)}},
        {ID_EDIT_UNDO, {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)}},
        // Ctrl+Shift+Z as well, the desktop's other redo key.
        {ID_EDIT_REDO,
         {K(Qt::CTRL | Qt::Key_Y), K(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace),
          K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {ID_EDIT_CUT, {K(Qt::CTRL | Qt::Key_X)}},
        {ID_EDIT_COPY, {K(Qt::CTRL | Qt::Key_C)}},
        {ID_EDIT_PASTE, {K(Qt::CTRL | Qt::Key_V)}},
        {ID_EDIT_DELETE, {K(Qt::Key_Delete)}},
        {ID_EDIT_SELECT_ALL, {K(Qt::CTRL | Qt::Key_A)}},
        {ID_EDIT_FIND, {K(Qt::CTRL | Qt::Key_F)}},
        {ID_EDIT_FIND_NEXT, {K(Qt::Key_F3)}},
        {ID_EDIT_REPLACE, {K(Qt::CTRL | Qt::Key_H)}},
        {ID_TEXT_BOLD, {K(Qt::CTRL | Qt::Key_B)}},
        {ID_TEXT_ITALIC, {K(Qt::CTRL | Qt::Key_I)}},
        {ID_TEXT_UNDERLINE, {K(Qt::CTRL | Qt::Key_U)}},
        {ID_HELP_KAVEL, {K(Qt::Key_F1)}},
        {ID_NEXT_PANE, {K(Qt::Key_F6)}},
        {ID_PREV_PANE, {K(Qt::SHIFT | Qt::Key_F6)}},
        {ID_APP_EXIT, {K(Qt::ALT | Qt::Key_F4)}},
    };
    return table;
}

QString CommandText(int id) {
    if (id <= 0) return QString();
    for (const KavelMenuEntry& entry : MainMenuEntries()) {
        if (entry.id == id) {
            return QCoreApplication::translate("KavelMenu", entry.text);
        }
    }
    for (const CommandName& name : kOtherCommandNames) {
        if (name.id == id) return QCoreApplication::translate("KavelMenu", name.text);
    }
    return QString();
}
