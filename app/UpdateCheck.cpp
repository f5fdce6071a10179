#include "UpdateCheck.h"

#include <curl/curl.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <memory>
#include <mutex>

#include "Common/CloudDrive.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr long kStatusNotFound = 404;
// The answer's head is read to its status line and headers; more than this is no answer of the
// maker's server.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr const char* kLoopback = "127.0.0.1";

// Dialog units of the dialog's template in pixels (the dialog font's 6 x 13 pixel base units).
constexpr int DluX(int x) {
    return x * 6 / 4;
}
constexpr int DluY(int y) {
    return y * 13 / 8;
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme and host of a URL; false when it does not parse.
bool SplitAddress(const QByteArray& address, std::string* scheme, std::string* host) {
    std::unique_ptr<CURLU, CurlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.constData(), 0) != CURLUE_OK)
        return false;
    char* part = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return false;
    *scheme = part;
    curl_free(part);
    part = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) return false;
    *host = part;
    curl_free(part);
    return !host->empty();
}

size_t DiscardBody(char*, size_t, size_t, void*) {
    return 0;  // the status is all the check needs: the transfer ends at the first body byte
}

size_t CountHeader(char*, size_t size, size_t count, void* total) {
    size_t& seen = *static_cast<size_t*>(total);
    seen += size * count;
    return seen > kMaxHeaderBytes ? 0 : size * count;
}

}  // namespace

bool IsUpdateCheckDue(QSettings& settings, qint64 now) {
    bool ok = false;
    const qint64 stored = settings.value(QLatin1String(kUpdateTimeCheckKey), 0).toLongLong(&ok);
    if (!ok || stored <= 0) return true;
    const qint64 since = now - stored;
    if (since >= 0 && since <= kUpdateCheckInterval) return false;
    settings.setValue(QLatin1String(kUpdateTimeCheckKey), 0);
    settings.sync();
    return true;
}

bool IsUpdateAddressValid(const QString& address) {
    std::string scheme, host;
    if (!SplitAddress(address.toUtf8(), &scheme, &host)) return false;
    return scheme == "https" || (scheme == "http" && host == kLoopback);
}

bool IsUpdateUrlMissing(const QString& address, const UpdateRequestLimits& limits) {
    const QByteArray url = address.toUtf8();
    std::string scheme, host;
    if (!SplitAddress(url, &scheme, &host) ||
        !(scheme == "https" || (scheme == "http" && host == kLoopback)))
        return false;
    InitCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
    if (!h) return false;
    std::unique_ptr<curl_slist, CurlDeleter> headers(
        curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (headers) curl_slist_append(headers.get(), "Pragma: no-cache");
    size_t headerBytes = 0;
    curl_easy_setopt(h.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.get(), CURLOPT_NOPROXY, kLoopback);
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, limits.totalMs);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, CountHeader);
    curl_easy_setopt(h.get(), CURLOPT_HEADERDATA, &headerBytes);
    const CURLcode rc = curl_easy_perform(h.get());
    long status = 0;
    curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &status);
    if (headerBytes > kMaxHeaderBytes) {
        ORVI_LOG(1, kLogPrefix, "Update check: the answer's head is too long");
        return false;
    }
    // A body cut short by DiscardBody still carries its whole status line.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && status != 0)) {
        ORVI_LOG(1, kLogPrefix, "Update check: %s", curl_easy_strerror(rc));
        return false;
    }
    return status == kStatusNotFound;
}

QByteArray WideToUtf8(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    const auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    constexpr char32_t kReplacement = 0xFFFD;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            put(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            put(kReplacement);
        } else {
            put(unit);
        }
    }
    return out;
}

QByteArray PercentEncodeBytes(const QByteArray& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

QByteArray UrlEncode(const QString& text) {
    return PercentEncodeBytes(WideToUtf8(text));
}

CUpdateDlg::CUpdateDlg(QSettings& settings, const QString& downloadPage, qint64 now,
                       QWidget* parent)
    : CKavelDialog(1997, parent),
      m_settings(settings),
      m_downloadPage(downloadPage),
      m_now(now),
      m_text(new QLabel(this)),
      m_check(new QCheckBox(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    ORVI_LOG(1, kLogPrefix, "CUpdateDlg::OnInitDialog()");
    setWindowTitle(KavelString(59559));
    setWindowIcon(QApplication::windowIcon());
    setFixedSize(DluX(291), DluY(71));
    const QFont font = KavelDialogFont(400);
    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setGeometry(DluX(12), DluY(8), DluX(267), DluY(23));
    m_text->setText(KavelString(59560));
    m_text->setWordWrap(true);
    m_check->setObjectName(QStringLiteral("DoNotShow"));
    m_check->setGeometry(DluX(12), DluY(35), DluX(267), DluY(10));
    m_check->setText(KavelString(59561));
    m_ok->setObjectName(QStringLiteral("Update"));
    m_ok->setGeometry(DluX(180), DluY(51), DluX(50), DluY(14));
    m_ok->setText(KavelString(59559));
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_cancel->setGeometry(DluX(234), DluY(51), DluX(50), DluY(14));
    m_cancel->setText(KavelString(59442));
    for (QWidget* w : {static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_check),
                       static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        w->setFont(font);
    connect(m_ok, &QPushButton::clicked, this, &CUpdateDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CUpdateDlg::OnCancel);
}

void CUpdateDlg::reject() {
    OnCancel();
}

void CUpdateDlg::RememberWhenTicked() {
    if (!m_check->isChecked()) return;
    m_settings.setValue(QLatin1String(kUpdateTimeCheckKey), m_now);
    m_settings.sync();
}

void CUpdateDlg::OnOK() {
    RememberWhenTicked();
    // The page comes from the settings: only an https address is handed to the desktop. A page
    // that does not open is not reported: the start-up ends all the same.
    if (!CloudDrive::IsOpenableAddress(m_downloadPage))
        ORVI_LOG(0, kLogPrefix, "The download page is not an https address: not opened");
    else if (!QDesktopServices::openUrl(QUrl(m_downloadPage, QUrl::StrictMode)))
        ORVI_LOG(0, kLogPrefix, "The download page could not be opened");
    done(IDOK);
}

void CUpdateDlg::OnCancel() {
    RememberWhenTicked();
    done(IDCANCEL);
}

int RunUpdateCheck(QSettings& settings, const UpdateCheckInput& input) {
    if (!input.autoCheck) return 1;
    if (!IsUpdateCheckDue(settings, input.now)) return 1;
    if (!IsUpdateAddressValid(input.checkAddress) || !input.online) return 1;
    if (!IsUpdateUrlMissing(input.checkAddress, input.limits)) return 1;
    ORVI_LOG(0, kLogPrefix, "A newer version is available");
    CUpdateDlg dialog(settings, input.downloadPage, input.now);
    const int result = input.runDialog ? input.runDialog(dialog) : dialog.DoModal();
    return result == IDOK ? 0 : 1;
}
