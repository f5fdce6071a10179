#pragma once

// Sending notes by e-mail: the message is handed to the desktop's mail client through
// xdg-email, which opens its compose window with the notes attached; the user picks the
// recipients there. The mail client reads the attachments after xdg-email has returned, so the
// copies made for it stay until the next start-up removes them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Results as the send-to command reads them (the last error of a session).
enum MapiResult : int {
    kMapiSuccess = 0,
    kMapiUserAbort = 1,
    kMapiFailure = 2,
    kMapiLoginFailure = 3,
    kMapiAttachmentNotFound = 11,
};

struct CMapiRecipient {
    QString m_address;
    QString m_name;
};

class CMapiMessage {
public:
    QList<CMapiRecipient> m_to;
    QList<CMapiRecipient> m_cc;
    QList<CMapiRecipient> m_bcc;
    QString m_subject;
    QString m_body;
    QStringList m_attachments;       // paths
    QStringList m_attachmentTitles;  // the names the mail shows (may be shorter)
    int m_flags = 0;                 // 2: ask for a receipt
};

class CMapiSession {
public:
    CMapiSession();
    virtual ~CMapiSession();
    CMapiSession(const CMapiSession&) = delete;
    CMapiSession& operator=(const CMapiSession&) = delete;

    // Finds the mail program (xdg-email on PATH); false, with kMapiLoginFailure as the last
    // error, when there is none.
    bool SharedLogon();
    bool IsLoggedOn() const { return !m_program.isEmpty(); }
    // Hands the message to the mail client; true when it took it. The last error is set either
    // way: kMapiAttachmentNotFound when an attachment is missing, kMapiFailure when no mail
    // client could be started or the program failed otherwise.
    bool Send(const CMapiMessage& message);
    int GetLastError() const { return m_lastError; }

    // The arguments Send gives the mail program for the message.
    static QStringList SendArguments(const CMapiMessage& message);

private:
    QString m_program;
    int m_lastError = kMapiSuccess;
};

// The folder under the cache that holds the attachment copies of this run's mails.
QString MailAttachmentFolder();
// Removes the copies of earlier runs (at start-up).
void RemoveMailAttachmentCopies(const QString& folder = MailAttachmentFolder());

// Adds the notes of a path list, split at "," and ";" (entries trimmed, empty ones skipped),
// as attachments: each is copied, under its own name, into a private folder of its own under
// copyFolder. A file that cannot be copied is still listed (sending then reports it missing).
// Returns the number added.
int AddMailAttachments(CMapiMessage& message, const QString& pathList,
                       const QString& copyFolder = MailAttachmentFolder());
// The same for a list of paths, one attachment each, never split.
int AddMailAttachments(CMapiMessage& message, const QStringList& paths,
                       const QString& copyFolder = MailAttachmentFolder());

// The send-to command's exchange, on the caller's (worker) thread: attaches the paths, asks for
// a receipt, logs on and sends; a missing attachment is told to the user through notify (by
// default a message box shown on the UI thread). The current folder is restored afterwards.
// Returns the session's last error.
int SendNotesByMail(const QStringList& paths,
                    const std::function<void(const QString&)>& notify = {},
                    const QString& copyFolder = MailAttachmentFolder());
