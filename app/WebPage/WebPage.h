#pragma once

// Calls script functions of the page a web view shows: the page is handed over once it has
// loaded, then named functions are called with text arguments. A failure never throws; it
// returns false and leaves its reason in the error text ("JSCall Error:\n" and the reason).
// Script runs asynchronously in the page: a call waits for its answer in a local event loop, at
// most kCallTimeoutMs, while posted events go on being delivered.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWebEnginePage;

class CWebPage {
public:
    static constexpr int kCallTimeoutMs = 5000;

    CWebPage();
    virtual ~CWebPage();
    CWebPage(const CWebPage&) = delete;
    CWebPage& operator=(const CWebPage&) = delete;

    // Keeps the page (not owned: a page that goes is dropped); false for null.
    bool SetDocument(QWebEnginePage* document);
    // Whether a page is there to run script in.
    bool GetJScript();
    // Calls the function with the texts as its arguments, in order. The name must be a path of
    // script identifiers ("draw", "map.setCenter"); each argument reaches the function as a
    // string, whatever characters it holds. result, when given, takes the function's value.
    bool CallJScript(const QString& function, const QStringList& arguments,
                     QVariant* result = nullptr);
    bool CallJScript(const QString& function, QVariant* result = nullptr);
    bool CallJScript(const QString& function, const QString& argument, QVariant* result);
    bool CallJScript(const QString& function, const QString& first, const QString& second,
                     QVariant* result);

    const QString& GetLastError() const { return m_error; }
    // The system's text for an error code; "FormatMessage Netive Error" when it has none.
    static QString GetSystemErrorMessage(int code);

    // The script text a call runs, "" when the name is no identifier path (tests read it).
    static QString CallScript(const QString& function, const QStringList& arguments);
    // The script that tells whether the name is a function of the page.
    static QString LookupScript(const QString& function);
    // A script string literal holding exactly the text's UTF-16 units.
    static QString ScriptStringLiteral(const QString& text);
    static bool IsIdentifierPath(const QString& function);

private:
    bool Fail(const QString& reason);
    // Runs the script in the page's main world and waits for its value; false on time-out or
    // when the page went meanwhile.
    bool RunAndWait(const QString& script, QVariant& value);

    QPointer<QWebEnginePage> m_document;
    QString m_error;
};
