/*
 * Drives the sign-in dialog against small web servers run by the test itself and checks how each
 * kind of page ends it. A test registers a body with PageServer, opens the dialog through Run,
 * which waits for pageChecked to report the awaited outcome, and then looks at the dialog's
 * result, the library database, the secret store held in memory and the frame's title. The
 * certificates come from the openssl program, once for the whole run, and the profile file names
 * the server's own one as CaFile. The servers share the test's thread, so they answer while an
 * event loop runs, as in QSignalSpy::wait.
 */
#include "SignInHtmlDlg.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "DbManager/DbManager.h"
#include "LibraryDbFixture.h"
#include "SecretStore/SecretStore.h"
#include "WebEngineTestApp.h"
#include "kavel_test/ModalSteps.h"
#include "kavel_test/TempDir.h"

namespace {

// The longest single wait, thirty seconds. The waits return as soon as their event comes, so a
// passing run does not spend it.
constexpr int kWaitMs = 30000;

// Two self-signed certificates made once for the program: the server's (for 127.0.0.1 and
// localhost) and another authority's.
struct Certificates {
    // Runs openssl once for each name and stops at the first failure, so ok ends true when both
    // pairs were made.
    Certificates() {
        for (const char* name : {"server", "other"}) {
            const QString base = QString::fromStdString(dir / name);
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                           "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                           "-keyout", base + ".key", "-out", base + ".pem"});
            // waitForFinished is also false when openssl is not installed or takes too long; the
            // exit code means something only after it has returned true.
            ok = openssl.waitForFinished(kWaitMs) && openssl.exitCode() == 0;
            if (!ok) return;
        }
    }
    QString pem(const char* name) const { return QString::fromStdString(dir / name) + ".pem"; }
    QString key(const char* name) const { return QString::fromStdString(dir / name) + ".key"; }
    kavel_test::TempDir dir;
    bool ok = false;
};

// The static is built at the first call and kept to the end of the program, so the files stay
// readable for each server and profile that names them.
const Certificates& Certs() {
    static Certificates certificates;
    return certificates;
}

// A file that cannot be opened gives an empty array, from which QSslCertificate and QSslKey make
// null objects rather than failing here.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers GET requests with the body registered for the path (the query left out); https with
// the server certificate, or plain http.
class PageServer {
public:
    // Picks the server class; the rest works through the QTcpServer base, so requests are answered
    // by the same code with and without TLS.
    explicit PageServer(bool tls) {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(ReadFile(Certs().pem("server"))));
            // The algorithm has to match the kind of key asked of openssl, an elliptic curve one,
            // or the key comes out null.
            configuration.setPrivateKey(QSslKey(ReadFile(Certs().key("server")), QSsl::Ec));
            server->setSslConfiguration(configuration);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        // This signal comes once a socket is in the pending queue, for QSslServer after the
        // handshake, so Accept gets sockets ready to read. The lambda keeps this, so a PageServer
        // must stay where it was made.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(),
                         [this] { Accept(); });
        // Port 0 lets the system pick a free port, so several servers can run side by side; Url
        // reads the number back.
        m_server->listen(QHostAddress::LocalHost, 0);
    }
    // A second call for the same path replaces the page. The lookup happens at each request, so a
    // test can change the body between two dialogs while the server goes on.
    void Serve(const QString& path, const QByteArray& type, const QByteArray& body) {
        m_pages[path] = {type, body};
    }
    QString Url(const QString& path, const char* host = "127.0.0.1") const {
        return QStringLiteral("%1://%2:%3%4")
            .arg(qobject_cast<QSslServer*>(m_server.get()) ? "https" : "http")
            .arg(QLatin1String(host))
            .arg(m_server->serverPort())
            .arg(path);
    }

private:
    // Empties the whole queue, since more than one connection may be waiting when the signal is
    // handled.
    void Accept() {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // A request can arrive in several pieces, so each socket has its own buffer, which
            // lives until the socket disconnects.
            auto* request = new QByteArray;
            // The socket is emitting this signal when the slot runs, so it is deleted later, from
            // the event loop, and not on the spot.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
                delete request;
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                // An empty line ends the headers, and a GET has no body after it; until it is
                // there the next piece is awaited.
                if (!request->contains("\r\n\r\n")) return;
                // "GET /account/signin?serviceID=x HTTP/1.1" splits into three parts; the second,
                // without its query, gives "/account/signin". A line with fewer than two parts
                // gives an empty path, which no test registers, and so a 404.
                const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                const QString path =
                    line.size() > 1 ? QUrl(QString::fromLatin1(line[1])).path() : QString();
                // Without this a further readyRead would find the same end of headers again and
                // answer twice.
                request->clear();
                auto page = m_pages.find(path);
                QByteArray answer;
                if (page == m_pages.end()) {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
                } else {
                    answer =
                        "HTTP/1.1 200 OK\r\nContent-Type: " + page->second.first +
                        "\r\nContent-Length: " + QByteArray::number(page->second.second.size()) +
                        "\r\n";
                }
                // Ends the headers of both answers. With no-store the engine asks again for an
                // address whose body has changed since the last case, instead of showing the
                // earlier one.
                answer += "Connection: close\r\nCache-Control: no-store\r\n\r\n";
                if (page != m_pages.end()) answer += page->second.second;
                socket->write(answer);
                // Closes after the written bytes have gone out; the disconnected slot then frees
                // the buffer and the socket.
                socket->disconnectFromHost();
            });
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    // From the path, without a query, to the content type and the body.
    std::map<QString, std::pair<QByteArray, QByteArray>> m_pages;
};

const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";

// A page that goes on to the address at once.
QByteArray Forward(const QString& url) {
    // The delay of 0 makes the view navigate by itself. The address goes in unescaped, so it must
    // hold no double quote.
    return "<html><head><meta http-equiv=\"refresh\" content=\"0;url=" + url.toUtf8() +
           "\"></head><body>one moment</body></html>";
}

// googletest builds a new fixture for each test, so the secrets, the server, the frame and the
// notice count start afresh; only the certificates are shared.
class SignInHtmlDlgTest : public LibraryDbTest {
protected:
    void SetUp() override {
        LibraryDbTest::SetUp();
        ASSERT_TRUE(Certs().ok) << "openssl could not make the certificates";
        // DbManager is given a plain pointer to a member here, so TearDown has to take it back
        // before the fixture is destroyed.
        DbManager::setSecretStore(&m_secrets);
        m_profile = QString::fromStdString(dir() / "profile.ini");
        SetProfile(m_https.Url("/account/signin"), Certs().pem("server"));
        // The starting title: a sign-in puts the account before it, and the tests of failed
        // sign-ins expect it unchanged.
        m_frame.setWindowTitle(QStringLiteral("Kavel"));
    }
    void TearDown() override {
        DbManager::setSecretStore(nullptr);
        LibraryDbTest::TearDown();
    }
    // The dialog is given the path and not this object, so sync writes the values out before it is
    // made.
    void SetProfile(const QString& page, const QString& caFile) {
        QSettings s(m_profile, QSettings::IniFormat);
        s.setValue("Cloud/SignInPage", page);
        s.setValue("Cloud/ServiceId", "ab12cd34ef");
        s.setValue("Cloud/CaFile", caFile);
        s.sync();
    }
    // Opens the dialog and waits until a page's text came to the outcome (or to an end).
    std::unique_ptr<CSignInHtmlDlg> Run(int awaited) {
        auto dialog = std::make_unique<CSignInHtmlDlg>(&m_frame, m_profile);
        dialog->SetNotStoredNotice([this] { ++m_notices; });
        // The spy is attached before the dialog opens, so that no report is missed.
        QSignalSpy checked(dialog.get(), &CSignInHtmlDlg::pageChecked);
        dialog->open();
        // Looks through all reports and not just the last: one with another outcome may come
        // first, as when a page forwards to the next.
        auto seen = [&] {
            for (const QList<QVariant>& call : checked)
                if (call.first().toInt() == awaited) return true;
            return false;
        };
        // Each report starts the time limit again; the loop gives up when a whole wait passes
        // without one.
        while (!seen() && checked.wait(kWaitMs)) {
        }
        EXPECT_TRUE(seen()) << "no page came to " << awaited;
        return dialog;
    }
    // "(none)" tells a missing row from a row with an empty value. The key is pasted into the
    // statement, so it must be a plain name.
    std::string Stored(const char* key) {
        const auto rows = Sql(std::string("SELECT value FROM AppInfo WHERE key = '") + key + "'");
        return rows.empty() ? "(none)" : rows.front();
    }
    bool HasAccount() {
        std::string token, user;
        return DbManager::getNimbraAuth(token, user);
    }

    MemorySecretStore m_secrets;
    // Built before SetUp runs, so it is the first to ask for the certificates; if openssl failed,
    // SetUp reports it afterwards.
    PageServer m_https{true};
    QString m_profile;
    QWidget m_frame;
    int m_notices = 0;
};

TEST_F(SignInHtmlDlgTest, TheResultPageStoresTheAccountAndNamesTheFrame) {
    // stay is the text expected in the database and title the whole frame title: "me" before
    // "Kavel" gives "me - Kavel", and an empty or absent account name still leaves " - Kavel".
    struct Case {
        const char* name;
        QByteArray body;
        const char* stay;
        const char* title;
    };
    const Case cases[] = {
        {"stays", R"({"access_token":"tok-1","userId":"u1","signedInUserID":"me@example.com",
                     "token_type":"bearer","staySignedIn":"true"})",
         "1", "me@example.com - Kavel"},
        // Only the exact text counts.
        {"capital True", R"({"access_token":"tok-1","userId":"u1","signedInUserID":"me",
                            "staySignedIn":"True"})",
         "0", "me - Kavel"},
        {"no account name", R"({"access_token":"tok-1","userId":"u1","signedInUserID":""})", "0",
         " - Kavel"},
        {"comments", "/* result */ {\"access_token\":\"tok-1\", // the token\n\"userId\":\"u1\"}",
         "0", " - Kavel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Account and title are put back for each case; otherwise the values of the case before
        // could pass for this one's, as the token is the same in all of them.
        DbManager::clearNimbraAccount();
        m_frame.setWindowTitle(QStringLiteral("Kavel"));
        m_https.Serve("/account/signin", kJson, c.body);
        auto dialog = Run(CSignInHtmlDlg::kSignedIn);
        // No event loop runs between the end of the wait and this line, so the dialog must be
        // finished by the time the wait for the report returns.
        EXPECT_EQ(dialog->result(), IDOK);
        std::string token, user;
        ASSERT_TRUE(DbManager::getNimbraAuth(token, user));
        EXPECT_EQ(token, "tok-1");
        EXPECT_EQ(user, "u1");
        EXPECT_EQ(Stored("staySignedIn"), c.stay);
        // The database holds the marker, the keychain the token.
        EXPECT_EQ(Stored("nimbraAccessToken"), DbManager::kAccessTokenMarker);
        EXPECT_EQ(m_frame.windowTitle(), QString::fromUtf8(c.title));
    }
}

// The web engine refuses to start as the administrator unless its sandbox was switched off
// outside the program; the sign-in then tells so instead of letting it end the program.
TEST(SignInEngine, RefusesToStartOnlyAsTheAdministratorWithItsSandbox) {
    struct Case {
        const char* what;
        bool administrator, disabled;
        const char* flags;
        QStringList arguments;
        bool refuses;
    };
    // Refusal needs all of it together: the administrator, the sandbox not disabled, and no exact
    // "--no-sandbox" word in the flags or the arguments.
    const Case cases[] = {
        {"a user", false, false, "", {"kavel"}, false},
        {"the administrator", true, false, "", {"kavel"}, true},
        {"with the sandbox switched off", true, true, "", {"kavel"}, false},
        {"with --no-sandbox among the flags",
         true,
         false,
         "--disable-gpu --no-sandbox",
         {"kavel"},
         false},
        {"with a flag that only looks like it", true, false, "--no-sandboxes", {"kavel"}, true},
        {"with --no-sandbox as an argument", true, false, "", {"kavel", "--no-sandbox"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The facts are passed in rather than looked up, so the administrator's cases can be
        // checked by an ordinary user.
        EXPECT_EQ(CSignInHtmlDlg::EngineRefusesToStart(c.administrator, c.disabled,
                                                       QString::fromLatin1(c.flags), c.arguments),
                  c.refuses);
    }
}

// With no https sign-in address the program's sign-in says which setting to set and ends with
// Cancel, over the window that is modal at the time; no page is loaded.
TEST_F(SignInHtmlDlgTest, WithoutAnAddressTheSignInSaysWhichSettingAndCancels) {
    // An empty address, a plain http one even on the local machine, and text that is no address
    // are all treated alike.
    for (const char* page : {"", "http://127.0.0.1:1/account/signin", "not an address"}) {
        SCOPED_TRACE(page);
        SetProfile(QString::fromLatin1(page), QString());
        QDialog options(&m_frame);
        QString told;
        QWidget* owner = nullptr;
        int widgetsWithBox = -1;
        // Two modal windows come in turn, first options and then the message box, and the pointer
        // tells which one a step is for.
        kavel_test::ModalSteps steps([&](QWidget* modal) {
            if (modal == &options) {
                // Out of this step, which the box's own step must follow.
                QTimer::singleShot(0, &options, [&] {
                    const int answer = CSignInHtmlDlg::Run(&m_frame, m_profile);
                    // 7 and 8 are the test's own results: they cannot be mistaken for QDialog's
                    // Accepted (1) or Rejected (0), should options close in some other way.
                    options.done(answer == IDCANCEL ? 7 : 8);
                });
                return;
            }
            if (auto* box = qobject_cast<COneButtonDialog*>(modal)) {
                // Both texts are joined, so the setting's name may stand in either of them.
                told = box->m_strMessage + QLatin1Char('|') + box->m_strSubMessage;
                owner = box->parentWidget();
                widgetsWithBox = static_cast<int>(QApplication::allWidgets().size());
                box->done(IDOK);
            }
        });
        // Counted before anything is shown; the box adds at least itself, so the count taken while
        // it is up must be higher.
        const int before = static_cast<int>(QApplication::allWidgets().size());
        EXPECT_EQ(options.exec(), 7);
        EXPECT_TRUE(told.contains(QStringLiteral("Cloud/SignInPage"))) << told.toStdString();
        EXPECT_EQ(owner, &options) << "the box stands over the modal window";
        // Only the box's own controls came: no web view was made.
        bool anyView = false;
        for (QWidget* w : QApplication::allWidgets())
            anyView |= qobject_cast<QWebEngineView*>(w) != nullptr;
        EXPECT_FALSE(anyView);
        EXPECT_GT(widgetsWithBox, before) << "the box was shown";
    }
}

TEST_F(SignInHtmlDlgTest, TheAddressCarriesTheServiceAndTheLocale) {
    CSignInHtmlDlg dialog(&m_frame, m_profile);
    const QUrlQuery query(dialog.GetSignInAddress());
    EXPECT_EQ(dialog.GetSignInAddress().path(), "/account/signin");
    // Country and language depend on the machine's locale, so they are taken from the address
    // itself. This checks the order and the fixed fields; the mapping is checked below with given
    // locales.
    EXPECT_EQ(query.query(),
              QString("serviceID=ab12cd34ef&actionID=Start&countryCode=%1&languageCode=%2"
                      "&accessToken=Y&staySignedIn=Y&serviceChannel=DESKTOP")
                  .arg(query.queryItemValue("countryCode"), query.queryItemValue("languageCode")));
    EXPECT_GE(dialog.minimumWidth(), 700);
    EXPECT_GE(dialog.minimumHeight(), 500);

    struct Locale {
        QLocale locale;
        const char* country;
        const char* language;
    };
    // Language and country are looked up as a pair: German gives DE and de with Germany, but falls
    // back to US and en with Austria. Some codes are the service's own, such as "iw" for Hebrew.
    const Locale locales[] = {
        {QLocale(QLocale::German, QLocale::Germany), "DE", "de"},
        {QLocale(QLocale::Hebrew, QLocale::Israel), "IL", "iw"},
        {QLocale(QLocale::Indonesian, QLocale::Indonesia), "ID", "ms"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "GB", "en"},
        {QLocale(QLocale::French, QLocale::Canada), "CA", "fr"},
        // Not in the service's table.
        {QLocale(QLocale::German, QLocale::Austria), "US", "en"},
        {QLocale(QLocale::Welsh, QLocale::UnitedKingdom), "US", "en"},
    };
    for (const Locale& l : locales) {
        QString country, language;
        CSignInHtmlDlg::CountryAndLanguage(l.locale, country, language);
        EXPECT_EQ(country, l.country) << l.locale.name().toStdString();
        EXPECT_EQ(language, l.language) << l.locale.name().toStdString();
    }

    // The address must be https and have a host: the third one has the right scheme but nothing
    // between the slashes.
    for (const char* page :
         {"http://127.0.0.1/account/signin", "", "https:///account/signin", "ftp://127.0.0.1/x"}) {
        SetProfile(page, Certs().pem("server"));
        EXPECT_TRUE(CSignInHtmlDlg::SignInAddress(m_profile, QLocale::c()).isEmpty()) << page;
    }
}

TEST_F(SignInHtmlDlgTest, AResultWithoutAUsableTokenEndsWithCancelAndStoresNothing) {
    QByteArray bad = R"({"access_token":"tok-)";
    // These two bytes never occur in UTF-8, while the rest is a complete result. A lenient
    // conversion would replace them and store a token that the server never sent.
    bad += "\xff\xfe";
    bad += R"(","userId":"u1","signedInUserID":"me","staySignedIn":"true"})";
    struct Case {
        const char* name;
        QByteArray body;
    };
    // Each body is an object, but its token or user id is absent or not usable text. That ends the
    // dialog with Cancel, unlike a page that is no result at all, which leaves it open.
    const Case cases[] = {
        {"number", R"({"access_token":12345,"userId":"u1","signedInUserID":"me"})"},
        {"no token", R"({"userId":"u1","signedInUserID":"me"})"},
        {"no user id", R"({"access_token":"tok-1","signedInUserID":"me"})"},
        {"user id a number", R"({"access_token":"tok-1","userId":7})"},
        {"invalid UTF-8", bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame.setWindowTitle(QStringLiteral("Kavel"));
        m_https.Serve("/account/signin", kJson, c.body);
        auto dialog = Run(CSignInHtmlDlg::kNoAccount);
        EXPECT_EQ(dialog->result(), IDCANCEL);
        EXPECT_FALSE(HasAccount());
        // Catches a token left in the keychain although the database names no account.
        EXPECT_EQ(m_secrets.size(), 0u);
        EXPECT_EQ(m_frame.windowTitle(), "Kavel");
    }
}

TEST_F(SignInHtmlDlgTest, PagesThatAreNoResultLeaveTheDialogOpen) {
    // A complete result with both fields, so nothing but its size can rule it out: the padding
    // alone is 1,048,576 bytes.
    QByteArray huge = R"({"access_token":"tok-1","userId":"u1","padding":")";
    huge += QByteArray(1024 * 1024, 'x');
    huge += "\"}";
    struct Case {
        const char* name;
        QByteArray type;
        QByteArray body;
    };
    const Case cases[] = {
        {"html form", kHtml,
         "<html><body><form><input name=user><input type=password></form></body></html>"},
        {"1 MB", kJson, huge},
        {"an array", kJson, R"([{"access_token":"tok-1","userId":"u1"}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_https.Serve("/account/signin", c.type, c.body);
        auto dialog = Run(CSignInHtmlDlg::kNotAResult);
        // The result is 0 both for an open dialog and for a rejected one, so visibility is what
        // shows that it has not ended.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), 0);
        EXPECT_TRUE(dialog->IsPageLoaded());
        EXPECT_FALSE(HasAccount());
        EXPECT_EQ(m_frame.windowTitle(), "Kavel");
    }
}

TEST_F(SignInHtmlDlgTest, AResultFromAnotherOriginIsNotRead) {
    PageServer http(false);
    // Both servers hold the same usable result, so a refusal can come only from where the page was
    // loaded.
    const QByteArray result = R"({"access_token":"tok-1","userId":"u1","signedInUserID":"me"})";
    http.Serve("/result", kJson, result);
    m_https.Serve("/result", kJson, result);
    struct Case {
        const char* name;
        QString to;
    };
    // The first address differs from the sign-in page's origin in the host name alone, with the
    // same server, port and certificate; the second differs in scheme and port.
    const Case cases[] = {
        {"localhost for 127.0.0.1", m_https.Url("/result", "localhost")},
        {"http", http.Url("/result")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_https.Serve("/account/signin", kHtml, Forward(c.to));
        auto dialog = Run(CSignInHtmlDlg::kForeignPage);
        // Shows that the view did arrive at the other origin, so the result was there to read and
        // was left alone.
        EXPECT_EQ(dialog->GetView()->url().toString(), c.to);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(HasAccount());
        EXPECT_EQ(m_frame.windowTitle(), "Kavel");
    }
}

TEST_F(SignInHtmlDlgTest, ACertificateOfAnotherAuthorityIsRefused) {
    m_https.Serve("/account/signin", kJson, R"({"access_token":"tok-1","userId":"u1"})");
    for (const QString& caFile : {Certs().pem("other"), QString()}) {
        SCOPED_TRACE(caFile.toStdString());
        SetProfile(m_https.Url("/account/signin"), caFile);
        CSignInHtmlDlg dialog(&m_frame, m_profile);
        // Run cannot serve here: it waits for a checked page, and a refused certificate yields
        // none. The end of the load is awaited instead, and it must report failure.
        QSignalSpy loaded(dialog.GetView()->page(), &QWebEnginePage::loadFinished);
        QSignalSpy checked(&dialog, &CSignInHtmlDlg::pageChecked);
        dialog.open();
        ASSERT_TRUE(loaded.wait(kWaitMs));
        EXPECT_FALSE(loaded.first().first().toBool());
        EXPECT_EQ(checked.count(), 0);
        EXPECT_FALSE(HasAccount());
    }
    // The chain check itself: the server's certificate verifies to its own file only.
    const QList<QSslCertificate> chain{QSslCertificate(ReadFile(Certs().pem("server")))};
    EXPECT_TRUE(CSignInHtmlDlg::ChainEndsInCaFile(chain, Certs().pem("server")));
    EXPECT_FALSE(CSignInHtmlDlg::ChainEndsInCaFile(chain, Certs().pem("other")));
    EXPECT_FALSE(CSignInHtmlDlg::ChainEndsInCaFile({}, Certs().pem("server")));
    EXPECT_FALSE(CSignInHtmlDlg::ChainEndsInCaFile(chain, QString::fromStdString(dir() / "none")));
    // Another certificate with the authority appended does not borrow its trust.
    const QList<QSslCertificate> borrowed{QSslCertificate(ReadFile(Certs().pem("other"))),
                                          chain.first()};
    EXPECT_FALSE(CSignInHtmlDlg::ChainEndsInCaFile(borrowed, Certs().pem("server")));
}

TEST_F(SignInHtmlDlgTest, AKeychainThatRefusesTheTokenEndsWithCancel) {
    m_secrets.setAvailable(false);
    m_https.Serve("/account/signin", kJson,
                  R"({"access_token":"tok-1","userId":"u1","signedInUserID":"me"})");
    auto dialog = Run(CSignInHtmlDlg::kNotStored);
    EXPECT_EQ(dialog->result(), IDCANCEL);
    EXPECT_EQ(m_notices, 1);
    // Switched on again before the account is read, so that a missing account is not just the
    // keychain still refusing.
    m_secrets.setAvailable(true);
    EXPECT_FALSE(HasAccount());
    // The user id must not stay behind without its token.
    EXPECT_EQ(Stored("nimbraUserId"), "(none)");
    EXPECT_EQ(m_frame.windowTitle(), "Kavel");
}

}  // namespace

namespace {

TEST_F(SignInHtmlDlgTest, ThePagesButtonsEndTheDialog) {
    // The dialog reacts to these two element ids. The page is html and no result, so it stays open
    // until one of them is clicked.
    m_https.Serve("/account/signin", kHtml,
                  "<html><body><button id=ButtonOK>OK</button>"
                  "<button id=ButtonCancel>Cancel</button></body></html>");
    struct Case {
        const char* button;
        int result;
    };
    for (const Case& c : {Case{"ButtonOK", IDOK}, Case{"ButtonCancel", IDCANCEL}}) {
        SCOPED_TRACE(c.button);
        auto dialog = Run(CSignInHtmlDlg::kNotAResult);
        // The script runs in the engine's own time and the click is answered later still, so the
        // spy is attached first and then awaited.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        dialog->GetView()->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(c.button));
        ASSERT_TRUE(finished.wait(kWaitMs));
        EXPECT_EQ(finished.first().first().toInt(), c.result);
        // OK from the page's button closes the dialog with IDOK but stores no account; that takes
        // a result page.
        EXPECT_FALSE(HasAccount());
    }
}

}  // namespace
