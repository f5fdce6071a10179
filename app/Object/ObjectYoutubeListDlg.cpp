// The web-video search dialog.

#include "Object/ObjectYoutubeListDlg.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/LoadingAniDlg.h"
#include "CoreRegistry/CoreRegistry.h"
#include "Object/ObjectYoutubeList.h"
#include "Object/ObjectYoutubeListItem.h"
#include "Object/ObjectYoutubeListParser.h"
#include "Object/ObjectYoutubeListThread.h"
#include "Object/ObjectYoutubeListWnd.h"
#include "SettingStore/SettingStore.h"
#include "ThreadWake/ThreadWake.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kYoutubeDlgLog = "[APP] ";
constexpr int kYoutubeTitleText = 59453;
constexpr int kYoutubeSearchText = 59455;
constexpr int kYoutubeNoResultText = 59456;
constexpr int kYoutubeOkText = 59441;
constexpr int kYoutubeLoadingKind = 2;

QFont YoutubeDialogFont() {
    QFont font(QApplication::font().family());
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

CObjectYoutubeListDlg::CObjectYoutubeListDlg(QWidget* parent, SettingStore* store,
                                             QString profileFile, QString cacheFolder)
    : CKavelDialog(kTemplateId, parent),
      m_store(store),
      m_profileFile(std::move(profileFile)),
      m_cacheFolder(std::move(cacheFolder)) {
    if (m_store == nullptr) {
        m_ownStore = std::make_unique<CoreRegistryStore>();
        m_store = m_ownStore.get();
    }
    OnInitDialog();
}

CObjectYoutubeListDlg::~CObjectYoutubeListDlg() {
    if (m_pSearchThread) m_pSearchThread->wait();
}

QString CObjectYoutubeListDlg::ReadStoredText() const {
    std::string value;
    if (!m_store->read(kRegistryValue, value)) return QString::fromLatin1(kProductName);
    const QString text = QString::fromStdString(value);
    if (text.isEmpty() || text.compare(QStringLiteral("0"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kProductName);
    return text;
}

void CObjectYoutubeListDlg::OnInitDialog() {
    m_strSearchText = ReadStoredText();
    m_strSearchedText = m_strSearchText;
    setWindowTitle(KavelString(kYoutubeTitleText).replace(QLatin1Char('t'), QLatin1Char('T')));
    setFixedSize(kWidth, kHeight);
    const QFont font = YoutubeDialogFont();
    m_label = new QLabel(windowTitle(), this);
    m_label->setGeometry(24, 38, 89 - 24, 59 - 38);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("55000"));
    m_searchBox->setGeometry(94, 33, 381 - 94, 59 - 33);
    m_searchBox->setFont(font);
    m_searchBox->setTextMargins(4, 3, 0, 0);
    m_searchBox->installEventFilter(this);
    m_searchButton = new QPushButton(KavelString(kYoutubeSearchText), this);
    m_searchButton->setObjectName(QStringLiteral("55001"));
    m_searchButton->setGeometry(391, 33, 477 - 391, 59 - 33);
    m_searchButton->setFont(font);
    m_searchButton->setAutoDefault(false);
    m_searchButton->installEventFilter(this);
    connect(m_searchButton, &QPushButton::clicked, this, [this] {
        PostSearch();
        m_searchButton->setFocus();
    });
    m_listWnd = new CObjectYoutubeListWnd(this);
    m_listWnd->setFont(font);
    m_listWnd->setGeometry(24, 64, 443, 381);
    CObjectYoutubeList* list = m_listWnd->GetList();
    list->m_onChoose = [this](int index) {
        m_nChosenIndex = index;
        accept();
    };
    list->m_onScroll = [this](int position) { m_listWnd->ScrollTo(position); };
    list->m_onTabOut = [this] { m_searchBox->setFocus(Qt::TabFocusReason); };
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CObjectYoutubeListDlg::OnTimer);
    m_timer->start(kFirstSearchMs);
}

QString CObjectYoutubeListDlg::GetSelectedVideoId() const {
    if (m_nChosenIndex < 0 || m_nChosenIndex >= static_cast<int>(m_results.size())) return {};
    return QString::fromStdString(m_results[static_cast<size_t>(m_nChosenIndex)].videoId);
}

QString CObjectYoutubeListDlg::GetSelectedThumbnailPath() const {
    if (m_nChosenIndex < 0 || m_nChosenIndex >= static_cast<int>(m_results.size())) return {};
    return QString::fromStdString(m_results[static_cast<size_t>(m_nChosenIndex)].thumbnailPath);
}

bool CObjectYoutubeListDlg::RunSearch(const QString& text) {
    m_pLoadingDlg = std::make_unique<CLoadingAniDlg>();
    m_pLoadingDlg->m_nPosition = kYoutubeLoadingKind;
    const QSettings profile =
        m_profileFile.isEmpty() ? QSettings() : QSettings(m_profileFile, QSettings::IniFormat);
    const std::string base =
        profile
            .value(QString::fromLatin1(kHostSetting),
                   QString::fromLatin1(CObjectYoutubeListParser::kDefaultSearchBase))
            .toString()
            .toStdString();
    m_pSearchThread = std::make_unique<CObjectYoutubeListThread>();
    m_pSearchThread->SetSearchText(text);
    m_pSearchThread->SetResultList(&m_results);
    m_pSearchThread->SetSearchBase(base);
    m_pSearchThread->SetCacheFolder(m_cacheFolder.isEmpty() ? getVideoThumbnailCacheFolder()
                                                            : m_cacheFolder.toStdString());
    // The search's last act wakes this thread, which joins it (all it did is then ordered before
    // what follows) and ends the veil.
    CObjectYoutubeListThread* search = m_pSearchThread.get();
    CLoadingAniDlg* loading = m_pLoadingDlg.get();
    ControlCore::ThreadWake wake([search, loading] {
        search->wait();
        loading->End(CLoadingAniDlg::kEndMessage);
    });
    if (!wake.isValid()) {
        ORVI_LOG(0, kYoutubeDlgLog, "OnSearchStart(no wake-up for the search)");
        m_pSearchThread.reset();
        m_pLoadingDlg.reset();
        return false;
    }
    m_pSearchThread->SetOnFinished([&wake] { wake.Wake(); });
    m_pSearchThread->start();
    m_pLoadingDlg->Prepare();
    m_pLoadingDlg->DoModal();
    m_pSearchThread->wait();
    {
        // The downloads appended under this lock; reading under it orders their writes first.
        std::lock_guard<std::mutex> hold(CObjectYoutubeListThread::AppendLock());
        m_nResultCount = static_cast<int>(m_results.size());
    }
    m_pSearchThread.reset();
    m_pLoadingDlg.reset();
    return true;
}

void CObjectYoutubeListDlg::OnTimer() {
    m_timer->stop();
    if (m_pLoadingDlg) return;
    RunSearch(m_strSearchText);
    ShowSearchResults();
    m_nChosenIndex = -1;
    m_searchBox->setFocus();
}

void CObjectYoutubeListDlg::PostSearch() {
    QMetaObject::invokeMethod(
        this, [this] { OnSearchStart(); }, Qt::QueuedConnection);
}

int CObjectYoutubeListDlg::OnSearchStart() {
    ORVI_LOG(1, kYoutubeDlgLog, "OnSearchStart(wParam =0, lParam =0)");
    const QString text = m_searchBox->text().trimmed();
    m_searchBox->setText(text);
    if (text.isEmpty()) return 1;
    if (m_pLoadingDlg) return 0;
    m_strSearchedText = text;
    m_results.clear();
    m_listWnd->GetList()->SetItems(m_results);
    m_listWnd->update();
    if (!RunSearch(text)) return 0;
    ShowSearchResults();
    return 1;
}

void CObjectYoutubeListDlg::ShowSearchResults() {
    m_listWnd->ScrollTo(0);
    m_nChosenIndex = -1;
    if (m_results.empty()) {
        COneButtonDialog box(this);
        box.SetTitle(KavelString(kYoutubeTitleText));
        box.SetMessage(KavelString(kYoutubeNoResultText));
        box.m_strButtonText = KavelString(kYoutubeOkText);
        box.DoModal();
        m_searchBox->setFocus();
        m_listWnd->hide();
        return;
    }
    m_nResultCount = static_cast<int>(m_results.size());
    m_strSearchText = m_strSearchedText;
    if (!m_store->write(kRegistryValue, m_strSearchText.toStdString()))
        ORVI_LOG(0, kYoutubeDlgLog, "ShowSearchResults(the search text was not stored)");
    m_listWnd->GetList()->SetItems(m_results);
    m_listWnd->ScrollTo(0);
    m_listWnd->show();
    m_listWnd->update();
}

bool CObjectYoutubeListDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return CKavelDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool control = key->modifiers() & Qt::ControlModifier;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        PostSearch();
        m_searchButton->setFocus();
        return true;
    }
    if (watched == m_searchButton && key->key() == Qt::Key_Tab) {
        CObjectYoutubeList* list = m_listWnd->GetList();
        if (list->GetCount() == 0) return CKavelDialog::eventFilter(watched, event);
        list->FocusRow(list->m_nFocusedIndex);
        return true;
    }
    if (watched == m_searchBox && control && key->key() == Qt::Key_A) {
        m_searchBox->selectAll();
        return true;
    }
    if (watched == m_searchBox && control && key->key() == Qt::Key_I) return true;
    return CKavelDialog::eventFilter(watched, event);
}

void CObjectYoutubeListDlg::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    m_listWnd->ScrollTo(m_listWnd->GetPosition() + (delta > 0 ? -10 : 10));
    event->accept();
}

void CObjectYoutubeListDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(240, 240, 240));
    painter.setPen(QColor(198, 198, 198));
    painter.drawRect(23, 63, 445 - 1, 383 - 1);
}
