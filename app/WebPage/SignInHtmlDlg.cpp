#include "SignInHtmlDlg.h"

#include <json/json.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "Common/NoteOptions.h"
#include "DbManager/DbManager.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[SignInHtmlDlg] ";
constexpr int kTemplateId = 516;
constexpr const char* kProductName = "Kavel";

QSettings Profile(const QString& file) {
    return file.isEmpty() ? QSettings() : QSettings(file, QSettings::IniFormat);
}

// The account service's codes by country; language is the locale's own code when it differs
// from the service's.
struct Market {
    const char* country;
    const char* language;
    const char* localeLanguage;
};
constexpr Market kMarkets[] = {
    {"AE", "ar", "ar"}, {"CN", "zh", "zh"}, {"ES", "es", "es"}, {"IL", "iw", "he"},
    {"NO", "nb", "nb"}, {"IN", "hi", "hi"}, {"BG", "bg", "bg"}, {"TW", "zh", "zh"},
    {"CZ", "cs", "cs"}, {"DK", "da", "da"}, {"DE", "de", "de"}, {"GR", "el", "el"},
    {"US", "en", "en"}, {"FI", "fi", "fi"}, {"FR", "fr", "fr"}, {"HU", "hu", "hu"},
    {"IT", "it", "it"}, {"JP", "ja", "ja"}, {"KR", "ko", "ko"}, {"NL", "nl", "nl"},
    {"PL", "pl", "pl"}, {"PT", "pt", "pt"}, {"RO", "ro", "ro"}, {"RU", "ru", "ru"},
    {"HR", "hr", "hr"}, {"SK", "sk", "sk"}, {"SE", "sv", "sv"}, {"TH", "th", "th"},
    {"TR", "tr", "tr"}, {"ID", "ms", "id"}, {"UA", "uk", "uk"}, {"EE", "et", "et"},
    {"LV", "lv", "lv"}, {"LT", "lt", "lt"}, {"VN", "vi", "vi"}, {"MY", "ms", "ms"},
    {"GB", "en", "en"}, {"BR", "pt", "pt"}, {"HK", "zh", "zh"}, {"CA", "fr", "fr"},
};

// A result value: a JSON string of printable ASCII, else empty (a number, an object or text
// with other characters is no token).
std::string AsciiMember(const Json::Value& root, const char* name) {
    const Json::Value& value = root[name];
    if (!value.isString()) return {};
    std::string text = value.asString();
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return {};
    return text;
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr ToX509(const QSslCertificate& certificate) {
    const QByteArray der = certificate.toDer();
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()));
}

// A click on the page's "ButtonOK" or "ButtonCancel" sets the address's fragment, which the
// dialog watches.
constexpr const char* kOkFragment = "kavel-signin-ok";
constexpr const char* kCancelFragment = "kavel-signin-cancel";
constexpr const char* kButtonScript = R"(
(function () {
    [['ButtonOK', 'kavel-signin-ok'], ['ButtonCancel', 'kavel-signin-cancel']].forEach(
        function (pair) {
            var element = document.getElementById(pair[0]);
            if (!element) return;
            element.addEventListener('click', function (event) {
                event.preventDefault();
                window.location.hash = pair[1];
            });
        });
})();)";

}  // namespace

CSignInHtmlDlg::CSignInHtmlDlg(QWidget* frame, QString profileFile, QWidget* owner)
    : CKavelDialog(kTemplateId, owner != nullptr ? owner : frame),
      m_profileFile(std::move(profileFile)),
      m_frame(frame) {
    ORVI_LOG(0, kLogPrefix, "CSignInHtmlDlg()");
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    setWindowTitle(KavelString(2182));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);
    m_caFile = Profile(m_profileFile).value(QStringLiteral("Cloud/CaFile")).toString();
    m_address = SignInAddress(m_profileFile, QLocale::system());

    // A profile of its own, in memory: no cookie, cache or history of the sign-in outlives it.
    m_profile = new QWebEngineProfile(this);
    m_page = new QWebEnginePage(m_profile, this);
    QWebEngineScript buttons;
    buttons.setName(QStringLiteral("buttons"));
    buttons.setSourceCode(QLatin1String(kButtonScript));
    buttons.setInjectionPoint(QWebEngineScript::DocumentReady);
    buttons.setWorldId(QWebEngineScript::ApplicationWorld);
    buttons.setRunsOnSubFrames(false);
    m_page->scripts().insert(buttons);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_page, &QWebEnginePage::loadFinished, this, &CSignInHtmlDlg::OnLoadFinished);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (url.fragment() == QLatin1String(kOkFragment)) OnButton(true);
        if (url.fragment() == QLatin1String(kCancelFragment)) OnButton(false);
    });
    connect(m_page, &QWebEnginePage::certificateError, this, &CSignInHtmlDlg::OnCertificateError);
    if (m_address.isValid()) {
        m_page->load(m_address);
    } else {
        ORVI_LOG(0, kLogPrefix, "The sign-in address is not set or not https");
    }
}

CSignInHtmlDlg::~CSignInHtmlDlg() {
    // The page goes before its profile.
    delete m_view;
    delete m_page;
    delete m_profile;
    ORVI_LOG(0, kLogPrefix, "~CSignInHtmlDlg()");
}

QUrl CSignInHtmlDlg::SignInAddress(const QString& profileFile, const QLocale& locale) {
    const QSettings profile = Profile(profileFile);
    QUrl address(profile.value(QStringLiteral("Cloud/SignInPage")).toString(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") ||
        address.host().isEmpty())
        return {};
    QString country;
    QString language;
    CountryAndLanguage(locale, country, language);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("serviceID"),
                       profile.value(QStringLiteral("Cloud/ServiceId")).toString());
    query.addQueryItem(QStringLiteral("actionID"), QStringLiteral("Start"));
    query.addQueryItem(QStringLiteral("countryCode"), country);
    query.addQueryItem(QStringLiteral("languageCode"), language);
    query.addQueryItem(QStringLiteral("accessToken"), QStringLiteral("Y"));
    query.addQueryItem(QStringLiteral("staySignedIn"), QStringLiteral("Y"));
    query.addQueryItem(QStringLiteral("serviceChannel"), QStringLiteral("DESKTOP"));
    address.setQuery(query);
    return address;
}

void CSignInHtmlDlg::CountryAndLanguage(const QLocale& locale, QString& country,
                                        QString& language) {
    const QString territory = QLocale::territoryToCode(locale.territory());
    const QString own = QLocale::languageToCode(locale.language());
    for (const Market& market : kMarkets) {
        if (territory == QLatin1String(market.country) &&
            own == QLatin1String(market.localeLanguage)) {
            country = QLatin1String(market.country);
            language = QLatin1String(market.language);
            return;
        }
    }
    country = QStringLiteral("US");
    language = QStringLiteral("en");
}

bool CSignInHtmlDlg::ChainEndsInCaFile(const QList<QSslCertificate>& chain, const QString& caFile) {
    if (chain.isEmpty() || caFile.isEmpty()) return false;
    const QList<QSslCertificate> anchors = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (anchors.isEmpty()) return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  &X509_STORE_free);
    if (!store) return false;
    for (const QSslCertificate& anchor : anchors) {
        X509Ptr x = ToX509(anchor);
        if (!x || X509_STORE_add_cert(store.get(), x.get()) != 1) return false;
    }
    X509Ptr leaf = ToX509(chain.first());
    if (!leaf) return false;
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); });
    if (!untrusted) return false;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509Ptr x = ToX509(chain[i]);
        if (!x || sk_X509_push(untrusted.get(), x.get()) == 0) return false;
        x.release();
    }
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            &X509_STORE_CTX_free);
    if (!context ||
        X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    return X509_verify_cert(context.get()) == 1;
}

void CSignInHtmlDlg::OnCertificateError(const QWebEngineCertificateError& error) {
    QWebEngineCertificateError answer = error;
    // Only an unknown authority is forgiven, and only for the configured one.
    if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
        ChainEndsInCaFile(error.certificateChain(), m_caFile)) {
        answer.acceptCertificate();
        return;
    }
    ORVI_LOG(0, kLogPrefix, "A certificate was refused (%d)", static_cast<int>(error.type()));
    answer.rejectCertificate();
}

void CSignInHtmlDlg::OnLoadFinished(bool ok) {
    ORVI_LOG(0, kLogPrefix, "OnDocumentComplete()");
    m_pageLoaded = 1;
    if (!ok || m_ended) return;
    const QUrl page = m_page->url();
    QPointer<CSignInHtmlDlg> self(this);
    m_page->toPlainText([self, page](const QString& text) {
        if (self) self->OnPageText(page, text);
    });
}

bool CSignInHtmlDlg::IsSignInOrigin(const QUrl& page) const {
    return page.scheme() == QLatin1String("https") && page.host() == m_address.host() &&
           page.port(443) == m_address.port(443);
}

void CSignInHtmlDlg::OnButton(bool ok) {
    // Only the account service's own pages end the dialog.
    if (m_ended || !IsSignInOrigin(m_page->url())) return;
    ORVI_LOG(0, kLogPrefix, ok ? "OnButtonOK()" : "OnButtonCancel()");
    m_ended = true;
    done(ok ? IDOK : IDCANCEL);
}

int CSignInHtmlDlg::OnPageText(const QUrl& page, const QString& text) {
    int outcome = kNotAResult;
    const bool sameOrigin = IsSignInOrigin(page);
    if (m_ended) {
        return outcome;
    } else if (!sameOrigin) {
        outcome = kForeignPage;
    } else if (text.size() <= kMaxResultLength) {
        const std::string utf8 = text.toStdString();
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors) &&
            root.isObject()) {
            const std::string token = AsciiMember(root, "access_token");
            const std::string userId = AsciiMember(root, "userId");
            const std::string signedInUser = AsciiMember(root, "signedInUserID");
            const bool stay = AsciiMember(root, "staySignedIn") == "true";
            CNoteOptions* options = NoteOptions();
            if (options != nullptr) options->m_values.staySignedIn = stay;
            if (token.empty() || userId.empty()) {
                outcome = kNoAccount;
            } else if (!DbManager::setNimbraAccount(token, userId, signedInUser, stay)) {
                outcome = kNotStored;
            } else {
                outcome = kSignedIn;
                const QString account = QString::fromStdString(signedInUser);
                if (options != nullptr) options->m_values.accountId = account;
                if (m_frame) {
                    QWidget* window = m_frame->window();
                    window->setWindowTitle(account + QStringLiteral(" - ") +
                                           QLatin1String(kProductName));
                    window->update();
                }
            }
        }
    }
    emit pageChecked(outcome);
    switch (outcome) {
        case kSignedIn:
            m_ended = true;
            done(IDOK);
            break;
        case kNotStored:
            m_ended = true;
            ShowNotStored();
            done(IDCANCEL);
            break;
        case kNoAccount:
            m_ended = true;
            done(IDCANCEL);
            break;
        default:
            break;
    }
    return outcome;
}

void CSignInHtmlDlg::ShowNotStored() {
    ORVI_LOG(0, kLogPrefix, "The account cannot be stored");
    if (m_notStoredNotice) {
        m_notStoredNotice();
        return;
    }
    COneButtonDialog notice(this);
    notice.SetTitle(KavelString(2182));
    notice.SetMessage(tr("The account cannot be stored."));
    notice.m_strSubMessage = tr("The desktop keychain did not take the sign-in.");
    notice.DoModal();
}

void CSignInHtmlDlg::keyPressEvent(QKeyEvent* event) {
    // Enter waits for the first page.
    if (m_pageLoaded == 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    CKavelDialog::keyPressEvent(event);
}

bool CSignInHtmlDlg::EngineRefusesToStart(bool administrator, bool sandboxDisabled,
                                          const QString& chromiumFlags,
                                          const QStringList& arguments) {
    if (!administrator || sandboxDisabled) return false;
    const QString noSandbox = QStringLiteral("--no-sandbox");
    if (chromiumFlags.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(noSandbox)) return false;
    return !arguments.contains(noSandbox);
}

bool CSignInHtmlDlg::EngineRefusesToStart() {
    return EngineRefusesToStart(
        geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"), QCoreApplication::arguments());
}

int CSignInHtmlDlg::Run(QWidget* frame, const QString& profileFile) {
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = frame;
    const auto tell = [owner](const QString& message, const QString& more) {
        COneButtonDialog box(owner);
        box.SetTitle(KavelString(2182));
        box.SetMessage(message);
        box.m_strSubMessage = more;
        box.m_strButtonText = KavelString(59448);
        box.DoModal();
        return IDCANCEL;
    };
    if (!SignInAddress(profileFile, QLocale::system()).isValid()) {
        ORVI_LOG(0, kLogPrefix, "The sign-in address is not set or not https");
        return tell(tr("No sign-in page is set for the Velmora account."),
                    tr("Set Cloud/SignInPage in the settings to the account service's https "
                       "sign-in address."));
    }
    if (EngineRefusesToStart()) {
        ORVI_LOG(0, kLogPrefix, "The web engine cannot start as the administrator");
        return tell(tr("The sign-in page cannot be shown when Kavel runs as the administrator"),
                    tr("Start Kavel as your own user to sign in."));
    }
    CSignInHtmlDlg dialog(frame, profileFile, owner);
    return dialog.DoModal();
}

void CSignInHtmlDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    // Over its owner and with the keys, so that Escape and the close box reach it.
    raise();
    activateWindow();
}

void CSignInHtmlDlg::reject() {
    ORVI_LOG(0, kLogPrefix, "OnButtonCancel()");
    m_ended = true;
    done(IDCANCEL);
}
