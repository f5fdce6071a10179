/*
 * Asks the user what to do with a tapped web or e-mail link and carries out the answer. onSelected
 * shows the modal box; its OK answer sends the text through addressToOpen, and only a valid URL
 * from there reaches the desktop. Its No answer selects the text in the object, after IsOnPage has
 * confirmed that the object still belongs to the current page. The checks return an empty QUrl for
 * a refusal, which is invalid, so callers need only isValid().
 */
#include "Object/CanvasHelperHyperTextListenerImple.h"

#include <QChar>
#include <QDesktopServices>
#include <QRegularExpression>

#include "Common/KavelDialog.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectHyperTextDlg.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kOpenWebText = 2357;    // "Open Web address"
constexpr int kSendEmailText = 2359;  // "Send email"

// Blanks, line breaks, control and formatting characters: no address holds one.
bool HasBlankOrControl(const QString& text) {
    for (const QChar c : text) {
        if (c.isSpace()) return true;
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format) return true;
    }
    return false;
}

QUrl WebAddress(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    QString address = text;
    // The match ends just after the colon, so capturedEnd(0) is the index of the first character
    // of a port; text ending in the colon has none, hence the comparison with its size.
    const QRegularExpressionMatch match = scheme.match(text);
    // "www.example.com:8080" is a host and its port, not a scheme: no scheme holds a dot and
    // a port follows the colon.
    const bool hostAndPort = match.hasMatch() && match.captured(1).contains(QLatin1Char('.')) &&
                             match.capturedEnd(0) < text.size() &&
                             text.at(match.capturedEnd(0)).isDigit();
    if (match.hasMatch() && !hostAndPort) {
        const QString name = match.captured(1).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https")) return {};
    } else {
        // A path is no web address, nor is anything that only looks like one with "http://".
        if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('\\')) ||
            text.startsWith(QLatin1Char('~')) || text.startsWith(QLatin1Char('.')))
            return {};
        address = QStringLiteral("http://") + text;
    }
    // Strict parsing rejects malformed text, where QUrl's default tolerant mode would try to
    // repair it.
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString name = url.scheme();
    if (name != QLatin1String("http") && name != QLatin1String("https")) return {};
    return url;
}

QUrl EmailAddress(const QString& text) {
    if (text.count(QLatin1Char('@')) != 1) return {};
    // In a mailto address "?" and "&" introduce header fields such as a subject or body, and "%"
    // introduces an encoded character, so a link with them would be more than a plain address.
    for (const QChar c : {QChar('?'), QChar('&'), QChar('%'), QChar('/')})
        if (text.contains(c)) return {};
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // Something must stand on both sides of the "@": "@b" and "a@" are refused.
    if (at == 0 || at == text.size() - 1) return {};
    QUrl url(QStringLiteral("mailto:") + text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mailto")) return {};
    return url;
}

// Whether the object is still one of the current page's objects.
bool IsOnPage(ControlCore::ObjectManager* objects, const Orvi::ObjectBase* object) {
    // The object is compared by address and never dereferenced, so the pointer may already be
    // stale. A missing manager, note, page or list gives false.
    if (!objects || !object) return false;
    ControlCore::NoteHelper* note = objects->getNote();
    Orvi::PageDoc* page = note ? note->getCurrentPageDoc() : nullptr;
    const Orvi::ObjectList* list = page ? page->GetObjectList(0xF) : nullptr;
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        if (list->Get(i) == object) return true;
    return false;
}

}  // namespace

CanvasHelperHyperTextListenerImple::CanvasHelperHyperTextListenerImple(
    CObjectPanelConnector* connector)
    : m_connector(connector) {}

CanvasHelperHyperTextListenerImple::~CanvasHelperHyperTextListenerImple() = default;

QUrl CanvasHelperHyperTextListenerImple::addressToOpen(const QString& text, int kind) {
    // These tests apply to both kinds; a text of exactly 2048 characters still passes.
    if (text.isEmpty() || text.size() > kMaxAddressLength || HasBlankOrControl(text)) return {};
    if (kind == kWebAddress) return WebAddress(text);
    if (kind == kEmailAddress) return EmailAddress(text);
    return {};
}

void CanvasHelperHyperTextListenerImple::onSelected(QString text, int kind,
                                                    Orvi::ObjectBase* object) {
    if (kind != kEmailAddress && kind != kWebAddress) return;
    CObjectHyperTextDlg dialog;
    dialog.setHyperText(text);
    dialog.setOpenButtonText(KavelString(kind == kEmailAddress ? kSendEmailText : kOpenWebText));
    // DoModal returns only once the user has answered, and the note can change in the meantime, so
    // the object passed in must not be used afterwards without the page check.
    const int result = dialog.DoModal();
    if (result == IDOK) {
        if (text.isEmpty()) return;
        // The log line is cut to the length limit because the text has not passed addressToOpen
        // yet and may be longer.
        const QByteArray shown = text.left(kMaxAddressLength).toUtf8();
        ORVI_LOG(1, kLogPrefix, "onSelected(HyperText =%s)", shown.constData());
        const QUrl url = addressToOpen(text, kind);
        if (!url.isValid()) {
            ORVI_LOG(1, kLogPrefix, "onSelected() - not opened, no %s address",
                     kind == kEmailAddress ? "e-mail" : "web");
            return;
        }
        // The desktop opens it on its own time; a failure is not reported.
        QDesktopServices::openUrl(url);
        return;
    }
    // Any result other than OK and No ends the call with nothing done.
    if (result == IDNO) {
        ControlCore::ObjectManager* objects =
            m_connector ? m_connector->getObjectManager() : nullptr;
        // The box may have gone while the question was open.
        if (!IsOnPage(objects, object)) return;
        objects->selectTextFromHypertext(object, text);
    }
}
