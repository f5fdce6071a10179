#pragma once

// Commands of the main menu, the toolbar and the accelerators. Each command is a QAction that
// carries its command id; a trigger walks the command route (the active note's view, its child
// frame, the main frame, the application) until a target handles it. Whenever the event queue
// empties the state of every command is asked along the same route: a command that no target
// answers is enabled exactly when some target on the route handles it.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QMenuBar;

// Command ids: the resource ids of menu 128, the toolbar and accelerator table 128.
enum KavelCommandId : int {
    ID_WINDOW_MANAGER = 131,
    ID_VIEW_APPLOOK_FIRST = 205,  // looks 205 to 219
    ID_VIEW_APPLOOK_KAVEL = 210,
    ID_VIEW_APPLOOK_LAST = 219,
    ID_VIEW_FIT_WIDTH = 3349,
    ID_ADD_PAGE_ASK = 3366,
    ID_ADD_PAGE_BLANK = 3367,
    ID_ADD_PAGE_TEMPLATE = 3368,
    ID_TOOLS_DOWNLOAD_BACKGROUNDS = 3370,
    ID_TEXT_BOLD = 3418,
    ID_TEXT_ITALIC = 3419,
    ID_TEXT_UNDERLINE = 3420,
    ID_REMOVED_ENTRY_FIRST = 3424,  // 3424 and 3425: entries taken out of every menu
    ID_REMOVED_ENTRY_SECOND = 3425,
    ID_TAB_CLOSE = 3439,
    ID_FILE_SAVE_ALL = 3443,
    ID_FILE_NEW_SCRIBLET = 3454,
    ID_SIGN_IN_CLOUD = 3474,
    ID_SIGN_IN_EVERNOTE = 3475,
    ID_FILE_CLOSE_ALL = 3883,
    ID_TOOLS_SYNC = 32771,
    ID_TOOLS_COVERS = 32772,
    ID_TOOLS_TEMPLATES = 32773,
    ID_TOOLS_OPTIONS = 32775,
    ID_VIEW_NORMAL = 32786,
    ID_VIEW_SIDE_BY_SIDE = 32788,
    ID_VIEW_LEFT_PANEL = 32792,
    ID_VIEW_EDITING_TOOLBARS = 32793,
    ID_VIEW_THUMBNAIL_PANEL = 32794,
    ID_VIEW_STATUS_BAR = 32795,
    ID_VIEW_ZOOM_TO = 32797,
    ID_FILE_NEW_NOTE = 32799,
    ID_FILE_NEW_FOLDER = 32800,
    ID_EDIT_DELETE = 32801,
    ID_EDIT_FIND_NEXT = 32802,
    ID_SIGN_OUT = 32803,
    ID_EDIT_COVER = 32808,
    ID_FILE_NEW_NOTE_TEMPLATE = 32827,
    ID_FILE_SEND_TO = 32828,
    ID_VIEW_FIT_WINDOW = 32829,
    ID_APP_ABOUT_KAVEL = 32836,
    ID_HELP_KAVEL = 32838,
    ID_FILE_IMPORT_KAVEL = 32851,
    ID_FILE_IMPORT_GOOGLE = 32852,
    ID_FILE_EXPORT_IMAGES = 32854,
    ID_FILE_EXPORT_GOOGLE = 32855,
    ID_TOOLS_MY_MENU = 32867,
    ID_FILE_SAVE_NOTE = 32892,
    ID_FILE_SAVE_NOTE_AS = 32953,
    // Toolbar buttons and My menu entries.
    ID_TB_NEW = 32991,
    ID_TB_NEW_TEMPLATE = 32992,
    ID_TB_NEW_FOLDER = 32993,
    ID_TB_OPEN = 32994,
    ID_TB_SAVE = 32995,
    ID_TB_SAVE_AS = 32996,
    ID_TB_IMPORT = 32997,
    ID_TB_EXPORT = 32998,
    ID_TB_SEND_TO = 32999,
    ID_TB_PRINT = 33000,
    ID_TB_UNDO = 33001,
    ID_TB_REDO = 33002,
    ID_TB_CUT = 33003,
    ID_TB_COPY = 33004,
    ID_TB_PASTE = 33005,
    ID_TB_DELETE = 33006,
    ID_TB_SYNC = 33007,
    ID_TB_MY_MENU_MORE = 33008,
    ID_TB_SAVE_ALL = 33015,
    ID_TB_NEW_DROPDOWN = 33016,
    ID_TB_NEW_KIND_SCRIBLET = 33017,
    ID_TB_NEW_KIND_NOTE = 33018,
    // The framework's commands.
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
};

// The state of one command as the targets on the route answer it.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}

    void Enable(bool on = true) {
        m_enabled = on;
        m_enableChanged = true;
    }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) {
        m_checked = check != 0;
        m_checkChanged = true;
    }
    // A radio mark is a check in an exclusive group.
    void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    // The entry leaves the menus that show it (it is hidden).
    void Remove() { m_removed = true; }

    int m_nID;
    bool m_enabled = false;
    bool m_enableChanged = false;
    bool m_checked = false;
    bool m_checkChanged = false;
    bool m_removed = false;
};

// One stop of the command route. A target keeps a table of the commands it handles and of the
// update handlers that answer their state.
class CCommandTarget {
public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CCmdUI& ui)>;

    virtual ~CCommandTarget();

    // Runs the command when this target handles it; true when it did.
    virtual bool OnCommand(int id);
    // Asks this target's update handler for the command; true when it has one.
    virtual bool OnUpdateCommand(CCmdUI& ui);
    // Whether this target handles the command.
    virtual bool HasCommandHandler(int id) const;
    // The target asked before this one (a child frame's active view); null for none.
    virtual CCommandTarget* GetRouteView() { return nullptr; }

protected:
    void OnCommandRange(int first, int last, Handler handler);
    void OnCommandId(int id, Handler handler) { OnCommandRange(id, id, std::move(handler)); }
    void OnUpdateRange(int first, int last, UpdateHandler handler);
    void OnUpdateId(int id, UpdateHandler handler) { OnUpdateRange(id, id, std::move(handler)); }

private:
    template <typename T>
    struct Range {
        int first;
        int last;
        T handler;
    };
    std::vector<Range<Handler>> m_handlers;
    std::vector<Range<UpdateHandler>> m_updates;
};

// Walks the targets in order (null entries are skipped).
bool RouteCommand(const std::vector<CCommandTarget*>& route, int id);
// Asks the targets in order until one has an update handler; when none enabled or disabled the
// command, it is enabled exactly when a target handles it. The state is left in ui.
void RouteUpdate(const std::vector<CCommandTarget*>& route, CCmdUI& ui);

// One entry of menu 128: a command, a separator (id 0, no text) or a popup (id -1, its entries
// follow until the matching end, id -2).
struct KavelMenuEntry {
    int id;
    const char* text;
};
// Menu 128 in order, each top menu a popup.
const std::vector<KavelMenuEntry>& MainMenuEntries();

// Accelerator table 128: the keys of each command.
struct KavelAccelerator {
    int id;
    QList<QKeySequence> keys;
};
const std::vector<KavelAccelerator>& MainAccelerators();
// The menu text of a command of menu 128 or of the toolbar; "" for an unknown id.
QString CommandText(int id);
