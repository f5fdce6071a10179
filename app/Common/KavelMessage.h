#pragma once

// The program's own window messages: one registered event type that carries a message id, its
// two word-sized arguments, a result the receiver fills in and a payload held by value. Sent
// events are delivered at once on the UI thread; a worker's send waits in a queued call that
// the UI thread answers from its event loop; posted events carry values only, so a receiver
// deleted before delivery frees them with the event.

#include <QEvent>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

// Message ids of the main frame (user message base 1024). Pointers in wParam or lParam point to
// the sender's own objects and stay valid while a sent message is handled.
enum KavelMessageId : int {
    WM_USER = 1024,
    UM_RELAY_SEND = WM_USER + 7,                 // 1031, a CRelayRecord* in wParam
    UM_RELAY_POST = WM_USER + 8,                 // 1032, payload CRelayRecord
    UM_LIBRARY_SEND = WM_USER + 9,               // 1033, a CLibraryRecord* in wParam
    UM_LIBRARY_POST = WM_USER + 10,              // 1034, payload CLibraryRecord
    UM_GET_FILE_LIST_VIEW = WM_USER + 13,        // 1037, wParam the view kind
    UM_GET_LIBRARY_VIEW_TYPE = WM_USER + 15,     // 1039
    UM_CUT_IMAGE_DBLCLK = WM_USER + 20,          // 1044, the point (x low, y high), the window
    UM_ACTIVE_VIEW_AFTER_OPEN = WM_USER + 28,    // 1052
    UM_OPEN_NOTE_REQUEST = WM_USER + 30,         // 1054, payload COpenNoteRequest, lParam the flag
    UM_SHOW_STATUS_PROGRESS = WM_USER + 31,      // 1055, wParam the percent
    UM_LIBRARY_CHANGED = WM_USER + 32,           // 1056
    UM_GET_SELECTED_NOTE_PATH = WM_USER + 40,    // 1064, a QString* to fill in lParam
    UM_SET_SELECTED_NOTE_PATH = WM_USER + 41,    // 1065, a const QString* in lParam
    UM_GET_DROP_TARGET_PATH = WM_USER + 42,      // 1066, a QString* to fill in lParam
    UM_SET_DROP_TARGET_PATH = WM_USER + 43,      // 1067, a const QString* in lParam
    UM_CHECK_DATA_FOLDER = WM_USER + 47,         // 1071
    UM_QUERY_MAIN_FRAME_FLAG = WM_USER + 49,     // 1073
    UM_RELOAD_TAG_BAR = WM_USER + 57,            // 1081
    UM_STATUS_SUMMARY = WM_USER + 59,            // 1083, a CStatusSummaryRecord* in wParam
    UM_SEARCH_PROGRESS = WM_USER + 60,           // 1084, lParam 0 stop, 1 start, 2 done
    UM_SHOW_PAGE_PREVIEW = WM_USER + 61,         // 1085, const QString* path, const QRect* screen
    UM_CREATE_TAG_BAR = WM_USER + 63,            // 1087
    UM_SET_SORT_TYPE = WM_USER + 74,             // 1098
    UM_GET_SORT_TYPE = WM_USER + 75,             // 1099
    UM_SET_SORT_ORDER = WM_USER + 76,            // 1100
    UM_GET_SORT_ORDER = WM_USER + 77,            // 1101
    UM_SYNC_NOTICE = WM_USER + 87,               // 1111, the event and its argument
    UM_SHOW_TOOL_PANE = WM_USER + 93,            // 1117
    UM_ENSURE_TOOL_PANE = WM_USER + 94,          // 1118
    UM_NOTE_PATH_CHANGED = WM_USER + 95,         // 1119, const QString* old and new paths
    UM_SIGN_IN = WM_USER + 96,                   // 1120
    UM_SIGN_OUT_QUIET = WM_USER + 97,            // 1121
    UM_SYNC_NOW = WM_USER + 98,                  // 1122
    UM_STOP_SYNC = WM_USER + 99,                 // 1123
    UM_SWITCH_ACCOUNT = WM_USER + 100,           // 1124
    UM_OPEN_PROGRESS = WM_USER + 106,            // 1130, the step and the percent
    UM_SAVE_PROGRESS = WM_USER + 107,            // 1131, the step and the percent
    UM_GET_STATUS_BAR_HEIGHT = WM_USER + 117,    // 1141
    UM_GET_STATUS_BAR_RECT = WM_USER + 118,      // 1142, a QRect* to fill in wParam
    UM_RUN_VIEW_COMMAND = WM_USER + 119,         // 1143, the command id
    UM_UPDATE_VIEW_COMMAND = WM_USER + 120,      // 1144, a CCmdUI* in wParam
    UM_MOVE_TABS = WM_USER + 121,                // 1145
    UM_ENSURE_PAGE_EDITOR = WM_USER + 123,       // 1147
    UM_CLOSE_PAGE_PREVIEW = WM_USER + 124,       // 1148
    UM_FORWARD_TO_CHILD = WM_USER + 125,         // 1149
    UM_IS_TAG_EDIT_ACTIVE = WM_USER + 126,       // 1150
    UM_SYNC_PROGRESS = WM_USER + 127,            // 1151, the percent
    UM_COVER_CHECK_CHANGED = WM_USER + 160,      // 1184, to the cover list's parent
    UM_TEMPLATE_PREVIEW_CLOSED = WM_USER + 161,  // 1185, posted by the template preview
    UM_TEMPLATE_PREVIEW = WM_USER + 162,         // 1186, a QPoint payload, to the list's parent
    UM_ENABLE_DONE = WM_USER + 163,              // 1187, to the template list's parent
    UM_CLICKED_DONE = WM_USER + 164,             // 1188, to the template list's parent
    UM_EDIT_COVER_LIST_CLICKED = WM_USER + 165,  // 1189, wParam 1 Presets, 0 All Covers
    UM_SET_ACTIVE_TITLE = WM_USER + 169,         // 1193, a const QString* in wParam
    UM_REFRESH_TOOL_PANE = WM_USER + 178,        // 1202
    UM_FORWARD_TO_ZOOM_BAR = WM_USER + 327,      // 1351
    UM_SET_DRAGGED_PATHS = WM_USER + 350,        // 1374, a const QStringList* in lParam
    UM_DROP_DRAGGED_PATHS = WM_USER + 351,       // 1375, a const QPoint* in wParam
    UM_LIBRARY_NOTIFY = WM_USER + 352,           // 1376
    UM_IS_WORK_AREA_NARROW = WM_USER + 353,      // 1377
    UM_ENABLE_TAG_BAR = WM_USER + 378,           // 1402, 1 enable, 0 disable
    UM_TOOL_PANE_TITLE = WM_USER + 382,          // 1406
    UM_STOP_NOTE_ACTIVITY = WM_USER + 388,       // 1412
    UM_IS_PAGE_PREVIEW_VISIBLE = WM_USER + 389,  // 1413
    // The program's foreground request, sent by a second instance.
    BM_APPLICATION_SET_FOREGROUND = 0xC000,
};

// Messages the frame sends on to other windows.
enum KavelForwardedMessageId : int {
    UM_CLOSE_OBJECT_PANEL = 1294,     // to the active note window
    UM_STOP_RECORDING = 1386,         // to the active note window
    UM_GET_EDITOR_VIEW = 1394,        // to the active note window: its editor view, or 0
    UM_INSERT_IMAGE_FILES = 1207,     // to the editor view, payload QStringList
    UM_INSERT_VIDEO_FILE = 1208,      // to the editor view, payload the path, lParam 542
    UM_LIBRARY_FILES_CHANGED = 1358,  // to the library bar
    UM_ZOOM_BAR_LAYOUT = 1350,        // to the zoom bar
    UM_LIBRARY_NOTIFY_ITEM = 1371,    // to the library bar
    UM_LIBRARY_FIND = 1395,           // to the library bar
    UM_LIBRARY_DOCKED_TITLE = 1407,   // to the library bar
};

// Records a sent message passes by address in wParam; they live on the sender's stack. A posted
// message carries its record by value in the payload.
struct CRelayRecord {
    int key = 0;
    int message = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct CLibraryRecord {
    int message = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
};
// A posted relay carries its record by value, freed with the event.
Q_DECLARE_METATYPE(CRelayRecord)
Q_DECLARE_METATYPE(CLibraryRecord)

struct CStatusSummaryRecord {
    int countN = 0;
    int countM = 0;
    int kind = 0;
    QString text;
};

// A request to open a note, posted to the main frame by value.
struct COpenNoteRequest {
    QString path;
    int pageIndex = 0;
    int addPage = 0;
    int discard = 0;
};
Q_DECLARE_METATYPE(COpenNoteRequest)

class CKavelMessageEvent : public QEvent {
public:
    // The registered event type, the same for the whole process.
    static QEvent::Type EventType();

    CKavelMessageEvent(int message, intptr_t wParam, intptr_t lParam, QVariant payload = {});

    int message;
    intptr_t wParam;
    intptr_t lParam;
    intptr_t result = 0;
    QVariant payload;
};

// Sends a message to the receiver and returns its result: directly on the receiver's thread,
// otherwise through a blocking queued call (the receiver's thread must run an event loop). A
// null receiver gives fallback.
intptr_t SendKavelMessage(QObject* receiver, int message, intptr_t wParam, intptr_t lParam,
                          const QVariant& payload = {}, intptr_t fallback = -1);
// Posts a message; false for a null receiver.
bool PostKavelMessage(QObject* receiver, int message, intptr_t wParam, intptr_t lParam,
                      const QVariant& payload = {});
