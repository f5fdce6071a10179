#include "YoutubeViewDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kLogTag = "Object/YoutubeViewDlg";
constexpr const char* kScriptPath = "/ajax/libs/swfobject/2/swfobject.js";

QString Setting(const QString& profileFile, const char* key, const char* fallback) {
    const QSettings profile =
        profileFile.isEmpty() ? QSettings() : QSettings(profileFile, QSettings::IniFormat);
    return profile.value(QLatin1String(key), QLatin1String(fallback)).toString();
}

}  // namespace

CObjectYoutubeView::CObjectYoutubeView(QWidget* parent) : QWebEngineView(parent) {
    setObjectName(QStringLiteral("ObjectYoutubeView"));
}

CObjectYoutubeView::~CObjectYoutubeView() = default;

CObjectYoutubeViewDlg::CObjectYoutubeViewDlg(QString profileFile, QString pageFolder)
    : m_profileFile(std::move(profileFile)), m_pageFolder(std::move(pageFolder)) {
    setObjectName(QStringLiteral("ObjectYoutubeViewDlg"));
    hide();
}

CObjectYoutubeViewDlg::~CObjectYoutubeViewDlg() {
    if (m_view) {
        Navigate(QUrl(QLatin1String(kBlankPage)));
        m_view->page()->disconnect(this);
    }
}

void CObjectYoutubeViewDlg::setPanelManger(ControlCore::ObjectPanelManager* panelManager) {
    ORVI_LOG(1, kLogTag, "setPanelManger()");
    m_panelManager = panelManager;
}

void CObjectYoutubeViewDlg::setItem(const QString& videoId, int x, int y, int width, int height) {
    ORVI_LOG(1, kLogPrefix, "setItem(strVideoID =%s, x =%d, y =%d, width =%d, height =%d)",
             videoId.toUtf8().constData(), x, y, width, height);
    m_videoId = videoId;
    m_x = x;
    m_y = y;
    m_width = std::clamp(width, 0, kMaxSide);
    m_height = std::clamp(height, 0, kMaxSide);
    resize(m_width, m_height);
}

void CObjectYoutubeViewDlg::OnInitDialog(QWidget* canvasView) {
    if (m_view) return;
    if (m_panelManager) {
        m_panelManager->setPanelStyle(1);
        m_panelManager->hideObjectPanel();
        m_note = m_panelManager->getNote();
    }
    setParent(canvasView);
    setGeometry(m_x, m_y, m_width, m_height);
    const QString folder =
        m_pageFolder.isEmpty() ? QString::fromStdString(getCacheFolder()) : m_pageFolder;
    m_pagePath = folder + QLatin1Char('/') + QLatin1String(kPageName);
    m_view = new CObjectYoutubeView(this);
    m_view->setGeometry(rect());
    QWebEngineSettings* settings = m_view->settings();
    // The local page loads the service's script and frame, and no other local file.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                if (status == QWebEnginePage::NormalTerminationStatus) return;
                ORVI_LOG(0, kLogPrefix, "renderProcessTerminated(status =%d, code =%d)",
                         static_cast<int>(status), code);
                emit playbackFailed();
            });
    show();
    raise();
    if (m_videoId.isEmpty()) return;
    if (WritePlayerPage(m_pagePath, m_videoId, width(), height()))
        Navigate(QUrl::fromLocalFile(m_pagePath));
    else
        Navigate(QUrl(QLatin1String(kBlankPage)));
}

void CObjectYoutubeViewDlg::OnOK() {
    hide();
    if (m_panelManager) m_panelManager->closeObjectPanel();
}

void CObjectYoutubeViewDlg::OnCancel() {
    OnOK();
}

void CObjectYoutubeViewDlg::ClosePlayer() {
    hide();
    if (m_panelManager) m_panelManager->setPanelStyle(0);
}

void CObjectYoutubeViewDlg::Navigate(const QUrl& url) {
    emit navigating(url);
    if (m_view) m_view->setUrl(url);
}

QString CObjectYoutubeViewDlg::BaseAddress(const QString& setting) {
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return {};
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) return {};
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyEncoded);
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && host == QLatin1String("127.0.0.1")))
        return {};
    // The host goes into the page: only a plain name or address.
    for (const QChar c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') &&
            c != QLatin1Char('-'))
            return {};
    }
    QString base = scheme + QLatin1String("://") + host;
    if (url.port() != -1) base += QLatin1Char(':') + QString::number(url.port());
    return base;
}

QByteArray CObjectYoutubeViewDlg::PlayerPage(const QString& embedBase, const QString& scriptBase,
                                             const QString& videoId, int width, int height) {
    QByteArray page;
    page += "<html>\n";
    page += "<head>\n";
    page += "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n";
    page += "<title>Youtube Video</title>\n";
    page += "<script type=\"text/javascript\" src=\"" + scriptBase.toLatin1() + kScriptPath +
            "\"></script>\n";
    page += "<style type=\"text/css\">\n";
    page += "body {\n";
    page += "margin-left: 0px;\n";
    page += "margin-top: 0px;\n";
    page += "margin-right: 0px;\n";
    page += "margin-bottom: 0px;\n";
    page += "}\n";
    page += "</style>\n";
    page += "</head>\n";
    page += "<body scroll=\"no\" border = \"0\">\n";
    page += "<iframe id=\"ytplayer\" type=\"text/html\" width=\"" + QByteArray::number(width) +
            "\" height=\"" + QByteArray::number(height) + "\"\n";
    page += "src=\"" + embedBase.toLatin1() + "/embed/" + videoId.toLatin1() + "?autoplay=1\"";
    page += "frameborder=\"0\" allowfullscreen>\n";
    page += "</body>\n";
    page += "</html>\n";
    return page;
}

bool CObjectYoutubeViewDlg::WritePlayerPage(const QString& path, const QString& videoId, int width,
                                            int height) {
    if (!ObjectUtil::checkWebVideoId(videoId.toStdString()).empty()) {
        ORVI_LOG(0, kLogPrefix, "WritePlayerPage() : refused id");
        return false;
    }
    const QString embed = BaseAddress(Setting(m_profileFile, kEmbedHostSetting, kDefaultEmbedHost));
    const QString script =
        BaseAddress(Setting(m_profileFile, kScriptHostSetting, kDefaultScriptHost));
    if (embed.isEmpty() || script.isEmpty()) {
        ORVI_LOG(0, kLogPrefix, "WritePlayerPage() : refused host");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    const QByteArray page = PlayerPage(embed, script, videoId, width, height);
    QTemporaryFile file(path + QLatin1String(".XXXXXX"));
    if (!file.open() || file.write(page) != page.size() || !file.flush()) return false;
    file.close();
    // A rename replaces whatever the name was, a link too, and never writes through one.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}
