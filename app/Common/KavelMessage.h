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

// Message ids of the main frame (user message base 1024).
enum KavelMessageId : int {
    WM_USER = 1024,
    UM_RELAY_SEND = WM_USER + 7,               // 1031, a CRelayRecord* in wParam
    UM_LIBRARY_SEND = WM_USER + 9,             // 1033, a CLibraryRecord* in wParam
    UM_GET_FILE_LIST_VIEW = WM_USER + 13,      // 1037, wParam the view kind
    UM_GET_LIBRARY_VIEW_TYPE = WM_USER + 15,   // 1039
    UM_ACTIVE_VIEW_AFTER_OPEN = WM_USER + 28,  // 1052
    UM_OPEN_NOTE_REQUEST = WM_USER + 30,       // 1054, payload COpenNoteRequest, lParam the flag
    UM_QUERY_MAIN_FRAME_FLAG = WM_USER + 49,   // 1073
    UM_STATUS_SUMMARY = WM_USER + 59,          // 1083, a CStatusSummaryRecord* in wParam
};

// Records a sent message passes by address in wParam; they live on the sender's stack.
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
