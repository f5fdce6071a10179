#pragma once

// The web-video search dialog: a search box, a Search button and the scrolling result list. Half
// a second after it opens it searches the last text that found results (the stored value
// "YoutubeSearch"; "0" or nothing stored: "Kavel"); each search runs on the search thread behind
// the loading dialog, and the dialog waits for the thread's end after the veil closes. A click
// (or Return) on a row ends the dialog with IDOK; the getters then give the row's video id and
// thumbnail path. The feed's base is the setting "WebVideo/SearchHost".

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "Common/KavelDialog.h"
#include "Object/ObjectYoutubeItem.h"

class CLoadingAniDlg;
class CObjectYoutubeListThread;
class CObjectYoutubeListWnd;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SettingStore;

class CObjectYoutubeListDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1460;
    static constexpr int kSearchBoxId = 55000;
    static constexpr int kSearchButtonId = 55001;
    static constexpr int kSearchMessage = 1034;
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 490;
    static constexpr int kFirstSearchMs = 500;
    static constexpr const char* kRegistryValue = "YoutubeSearch";
    static constexpr const char* kHostSetting = "WebVideo/SearchHost";
    static constexpr const char* kProductName = "Kavel";

    // store (null: the user's settings) holds "YoutubeSearch"; profileFile (empty: the program's
    // settings) the feed's host; cacheFolder (empty: the thumbnail cache folder) the pictures.
    explicit CObjectYoutubeListDlg(QWidget* parent = nullptr, SettingStore* store = nullptr,
                                   QString profileFile = {}, QString cacheFolder = {});
    ~CObjectYoutubeListDlg() override;

    QString GetSelectedVideoId() const;
    QString GetSelectedThumbnailPath() const;

    // The automatic first search.
    void OnTimer();
    // A search with the box's text; 0 when it could not start.
    int OnSearchStart();
    // The latest results into the list (or the message that there are none).
    void ShowSearchResults();
    // The results as a search would leave them.
    void SetResults(std::vector<CObjectYoutubeItem> results) { m_results = std::move(results); }

    QLineEdit* GetSearchBox() const { return m_searchBox; }
    QPushButton* GetSearchButton() const { return m_searchButton; }
    CObjectYoutubeListWnd* GetListWnd() const { return m_listWnd; }
    QTimer* GetTimer() const { return m_timer; }
    const QString& GetSearchText() const { return m_strSearchText; }
    const QString& GetSearchedText() const { return m_strSearchedText; }
    const std::vector<CObjectYoutubeItem>& GetResults() const { return m_results; }
    int m_nResultCount = 0;
    int m_nChosenIndex = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();
    QString ReadStoredText() const;
    bool RunSearch(const QString& text);
    void PostSearch();

    SettingStore* m_store;
    std::unique_ptr<SettingStore> m_ownStore;
    QString m_profileFile;
    QString m_cacheFolder;
    QString m_strSearchText;
    QString m_strSearchedText;
    std::vector<CObjectYoutubeItem> m_results;
    std::unique_ptr<CObjectYoutubeListThread> m_pSearchThread;
    std::unique_ptr<CLoadingAniDlg> m_pLoadingDlg;
    QLabel* m_label = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QPushButton* m_searchButton = nullptr;
    CObjectYoutubeListWnd* m_listWnd = nullptr;
    QTimer* m_timer = nullptr;
};
