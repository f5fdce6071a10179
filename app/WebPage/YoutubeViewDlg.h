#pragma once

// The web-video player window: a borderless child of the canvas view over a web-video object,
// holding a web view that shows a small page embedding the video service's player for the
// object's id, started at once. The page is written into the cache folder, beside and then
// renamed over the previous one, on every play; the view may load the service's script and frame
// from a local page but no other local file. The embed and script hosts are the settings
// "WebVideo/EmbedHost" and "WebVideo/ScriptHost": https addresses, or plain http on 127.0.0.1.
// An id that is not 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-", or a host refused,
// writes no page and shows a blank one. The panel connector makes, places and deletes it.
// UI thread only.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include "Object/WebVideoPlayer.h"

namespace ControlCore {
class NoteHelper;
class ObjectPanelManager;
}  // namespace ControlCore

// The view of the player window. A click into it only plays or pauses the video: it is no view
// of a note window, and nothing else takes the activation.
class CObjectYoutubeView : public QWebEngineView {
    Q_OBJECT

public:
    explicit CObjectYoutubeView(QWidget* parent = nullptr);
    ~CObjectYoutubeView() override;
};

class CObjectYoutubeViewDlg : public CObjectWebVideoPlayer {
    Q_OBJECT

public:
    static constexpr const char* kPageName = "YoutubeViedoHtml.htm";
    static constexpr const char* kEmbedHostSetting = "WebVideo/EmbedHost";
    static constexpr const char* kScriptHostSetting = "WebVideo/ScriptHost";
    static constexpr const char* kDefaultEmbedHost = "https://www.youtube.com";
    static constexpr const char* kDefaultScriptHost = "https://ajax.googleapis.com";
    // What the view shows when there is no page.
    static constexpr const char* kBlankPage = "about:blank";
    // A window is kept to a size the window system takes.
    static constexpr int kMaxSide = 16384;

    // profileFile (empty: the program's settings) holds the hosts; pageFolder (empty: the cache
    // folder) takes the page.
    explicit CObjectYoutubeViewDlg(QString profileFile = {}, QString pageFolder = {});
    // Navigates the view to the blank page first: the video stops at once.
    ~CObjectYoutubeViewDlg() override;

    void setPanelManger(ControlCore::ObjectPanelManager* panelManager) override;
    void setItem(const QString& videoId, int x, int y, int width, int height) override;
    void OnInitDialog(QWidget* canvasView) override;
    // Hides the window, then closes the object's panel.
    void OnOK();
    void OnCancel();
    void ClosePlayer() override;

    // The page for the id with the frame's size, over the embed and script base addresses.
    static QByteArray PlayerPage(const QString& embedBase, const QString& scriptBase,
                                 const QString& videoId, int width, int height);
    // "scheme://host[:port]" of an https address, or of a plain http one on 127.0.0.1; empty for
    // anything else (a user, query or fragment, another scheme).
    static QString BaseAddress(const QString& setting);
    // Writes the page for the id to the path (a new file beside it renamed over it); false, and
    // nothing written, for an id or host refused or a folder that cannot be written.
    bool WritePlayerPage(const QString& path, const QString& videoId, int width, int height);

    CObjectYoutubeView* GetView() const { return m_view; }
    const QString& GetPagePath() const { return m_pagePath; }
    ControlCore::NoteHelper* GetNote() const { return m_note; }

signals:
    // Each navigation of the view, as it is asked.
    void navigating(const QUrl& url);

private:
    void Navigate(const QUrl& url);

    QString m_profileFile;
    QString m_pageFolder;
    CObjectYoutubeView* m_view = nullptr;
    QString m_videoId;
    QString m_pagePath;
    ControlCore::NoteHelper* m_note = nullptr;
    ControlCore::ObjectPanelManager* m_panelManager = nullptr;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};
