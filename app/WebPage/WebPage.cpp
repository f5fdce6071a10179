#include "WebPage.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <cstring>
#include <memory>

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kErrorHead = "JSCall Error:\n";
// The longest function name taken.
constexpr int kMaxNameLength = 256;

// Reasons of failures of the script side, as the system would name them.
constexpr int kUnknownName = -1;
constexpr int kBadName = -2;
constexpr int kTimedOut = -3;
constexpr int kScriptException = -4;

}  // namespace

CWebPage::CWebPage() {
    ORVI_LOG(2, kLogPrefix, "CWebPage()");
}

CWebPage::~CWebPage() {
    ORVI_LOG(2, kLogPrefix, "~CWebPage()");
}

bool CWebPage::Fail(const QString& reason) {
    m_error = QLatin1String(kErrorHead) + reason;
    return false;
}

bool CWebPage::SetDocument(QWebEnginePage* document) {
    ORVI_LOG(2, kLogPrefix, "SetDocument()");
    if (document == nullptr) return Fail(QStringLiteral("NULL pointer"));
    m_document = document;
    return true;
}

bool CWebPage::GetJScript() {
    ORVI_LOG(2, kLogPrefix, "GetJScript()");
    if (m_document.isNull()) return Fail(QStringLiteral("NULL pointer"));
    return true;
}

QString CWebPage::GetSystemErrorMessage(int code) {
    ORVI_LOG(2, kLogPrefix, "GetSystemErrorMessage()");
    switch (code) {
        case kUnknownName:
            return QStringLiteral("Unknown name.");
        case kBadName:
            return QStringLiteral("Invalid function name.");
        case kTimedOut:
            return QStringLiteral("The operation timed out.");
        case kScriptException:
            return QStringLiteral("Exception occurred.");
        default:
            break;
    }
    if (code > 0) {
        char buffer[256] = {};
        const char* text = ::strerror_r(code, buffer, sizeof buffer);
        if (text != nullptr && std::strncmp(text, "Unknown error", 13) != 0)
            return QString::fromLocal8Bit(text);
    }
    return QStringLiteral("FormatMessage Netive Error");
}

bool CWebPage::IsIdentifierPath(const QString& function) {
    static const QRegularExpression path(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    return function.size() <= kMaxNameLength && path.match(function).hasMatch();
}

QString CWebPage::ScriptStringLiteral(const QString& text) {
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Plain printable ASCII stays; everything else, quotes, backslashes and the angle
        // brackets become \u escapes, so the literal is the same text in any context.
        if (u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\' && u != u'<' && u != u'>' &&
            u != u'\'') {
            literal += c;
        } else {
            literal += QStringLiteral("\\u%1").arg(static_cast<unsigned>(u), 4, 16, QChar(u'0'));
        }
    }
    literal += u'"';
    return literal;
}

QString CWebPage::LookupScript(const QString& function) {
    if (!IsIdentifierPath(function)) return QString();
    return QStringLiteral(
               "(function(){try{return typeof (%1)==='function';}catch(e){return "
               "false;}})()")
        .arg(function);
}

QString CWebPage::CallScript(const QString& function, const QStringList& arguments) {
    if (!IsIdentifierPath(function)) return QString();
    const qsizetype dot = function.lastIndexOf(u'.');
    const QString receiver = dot < 0 ? QStringLiteral("window") : function.left(dot);
    QString list;
    for (const QString& argument : arguments) {
        if (!list.isEmpty()) list += u',';
        list += ScriptStringLiteral(argument);
    }
    return QStringLiteral(
               "(function(){try{var v=(%1).apply(%2,[%3]);return {ok:true,value:v};}"
               "catch(e){return {ok:false,error:String(e)};}})()")
        .arg(function, receiver, list);
}

bool CWebPage::RunAndWait(const QString& script, QVariant& value) {
    struct Answer {
        bool done = false;
        QVariant value;
        QEventLoop* loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_document.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    // The answer may come after the wait gave up: it then finds no loop.
    m_document->runJavaScript(script, [answer](const QVariant& result) {
        answer->done = true;
        answer->value = result;
        if (answer->loop != nullptr) answer->loop->quit();
    });
    if (!answer->done) {
        timeout.start(kCallTimeoutMs);
        loop.exec();
    }
    answer->loop = nullptr;
    if (!answer->done) return false;
    value = answer->value;
    return true;
}

bool CWebPage::CallJScript(const QString& function, const QStringList& arguments,
                           QVariant* result) {
    ORVI_LOG(2, kLogPrefix, "CallJScript()");
    if (!GetJScript()) return Fail(QStringLiteral("Cannot GetScript"));
    const QString lookup = LookupScript(function);
    if (lookup.isEmpty()) return Fail(GetSystemErrorMessage(kBadName));
    QVariant found;
    if (!RunAndWait(lookup, found)) return Fail(GetSystemErrorMessage(kTimedOut));
    if (found.toBool() != true) return Fail(GetSystemErrorMessage(kUnknownName));
    QVariant answer;
    if (m_document.isNull() || !RunAndWait(CallScript(function, arguments), answer))
        return Fail(GetSystemErrorMessage(kTimedOut));
    const QVariantMap outcome = answer.toMap();
    if (!outcome.value(QStringLiteral("ok")).toBool()) {
        const QString error = outcome.value(QStringLiteral("error")).toString();
        return Fail(GetSystemErrorMessage(kScriptException) +
                    (error.isEmpty() ? QString() : u'\n' + error));
    }
    if (result != nullptr) *result = outcome.value(QStringLiteral("value"));
    return true;
}

bool CWebPage::CallJScript(const QString& function, QVariant* result) {
    ORVI_LOG(2, kLogPrefix, "CallJScript()");
    return CallJScript(function, QStringList(), result);
}

bool CWebPage::CallJScript(const QString& function, const QString& argument, QVariant* result) {
    ORVI_LOG(2, kLogPrefix, "CallJScript()");
    return CallJScript(function, QStringList{argument}, result);
}

bool CWebPage::CallJScript(const QString& function, const QString& first, const QString& second,
                           QVariant* result) {
    ORVI_LOG(2, kLogPrefix, "CallJScript()");
    return CallJScript(function, QStringList{first, second}, result);
}
