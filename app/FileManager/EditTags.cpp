#include "FileManager/EditTags.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/WatcherIgnoreListener.h"
#include "FileManager/TagRename.h"
#include "FileManager/TagsDelete.h"
#include "TagManagerQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "FileManager\\EditTags";
constexpr int kLibraryFilesChanged = 1358;
constexpr int kMaxNamedNotes = 10;

}  // namespace

CEditTagList::CEditTagList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, &CEditTagList::setButton);
}

void CEditTagList::setButton() {
    if (!m_SetButtonCB) {
        ORVI_LOG(1, kLogPrefix, "setButton() : m_SetButtonCB is NULL!!");
        return;
    }
    m_SetButtonCB(parentWidget(), static_cast<int>(selectedItems().size()));
}

void CEditTagList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    setButton();
}

CEditTags::CEditTags(QStringList openNotes, QWidget* parent)
    : CKavelDialog(348, parent), m_openNotes(std::move(openNotes)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const QFont font = KavelDialogFont(500);
    setWindowTitle(KavelString(2079));
    setFixedSize(557, 265);
    m_hidden = new QLineEdit(this);
    m_hidden->setObjectName(QStringLiteral("Hidden"));
    m_hidden->setFocusPolicy(Qt::NoFocus);
    m_hidden->setGeometry(0, 0, 0, 0);
    m_hidden->setFont(font);
    m_list = new CEditTagList(this);
    m_list->setObjectName(QStringLiteral("TagList"));
    m_list->setGeometry(24, 24, 407, 169);
    m_list->setFrameShape(QFrame::StyledPanel);
    m_delete = new QPushButton(KavelString(59402), this);
    m_delete->setObjectName(QStringLiteral("DeleteButton"));
    m_rename = new QPushButton(KavelString(59414), this);
    m_rename->setObjectName(QStringLiteral("RenameButton"));
    m_close = new QPushButton(KavelString(59448), this);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    m_separator = MakeDialogSeparator(this);
    for (QPushButton* button : {m_delete, m_rename, m_close}) {
        button->setFont(font);
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
    m_list->installEventFilter(this);
    m_delete->setGeometry(441, 24, 86, 26);
    m_rename->setGeometry(441, 60, 86, 26);
    m_separator->setGeometry(0, 213, 557, 1);
    m_close->setGeometry(458, 223, 86, 26);
    m_delete->setEnabled(false);
    m_rename->setEnabled(false);
    m_list->SetButtonCallback([this](QWidget* owner, int selected) {
        if (owner == nullptr) {
            ORVI_LOG(1, kLogPrefix, "SetBtnCB : parent is NULL!!");
            return;
        }
        SetBtnCB(selected);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSelectedTags(false); });
    connect(m_rename, &QPushButton::clicked, this, [this] { RenameSelectedTag(false); });
    connect(m_close, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    LoadTagList();
}

QString CEditTags::TagNameOf(const QString& itemText) {
    const int open = itemText.lastIndexOf(QLatin1Char('('));
    if (open < 0) return itemText;
    int end = open;
    if (end > 0 && itemText.at(end - 1) == QLatin1Char(' ')) --end;
    return itemText.left(end);
}

void CEditTags::LoadTagList() {
    QStringList names;
    if (!TagManager::getLibraryTagNames(names)) return;
    for (const QString& name : names) {
        const int count = TagManager::getLibraryTaggedNoteCount(name);
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 (%2)").arg(name, QString::number(count)), m_list);
        item->setData(Qt::UserRole, count);
    }
}

QStringList CEditTags::SelectedTags() const {
    QStringList tags;
    // In list order, whatever order the items were selected in.
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (item->isSelected()) tags << TagNameOf(item->text());
    }
    return tags;
}

void CEditTags::SetBtnCB(int selected) {
    if (selected < 1) {
        m_delete->setEnabled(false);
        m_rename->setEnabled(false);
        return;
    }
    for (const QString& tag : SelectedTags()) {
        for (const QString& path : m_openNotes) {
            if (TagManager::noteHasTag(tag, path)) {
                m_delete->setEnabled(false);
                m_rename->setEnabled(false);
                return;
            }
        }
    }
    m_delete->setEnabled(true);
    m_rename->setEnabled(selected == 1);
}

void CEditTags::NameFailedNotes(const QStringList& failed) {
    if (failed.isEmpty()) return;
    QStringList names;
    for (const QString& path : failed.mid(0, kMaxNamedNotes)) names << QFileInfo(path).fileName();
    if (failed.size() > kMaxNamedNotes)
        names << tr("and %1 more").arg(failed.size() - kMaxNamedNotes);
    COneButtonDialog box(this);
    box.m_strTitle = KavelString(57344);
    box.m_strMessage = tr("These notes could not be changed:");
    box.m_strSubMessage = names.join(QLatin1Char('\n'));
    box.m_strButtonText = KavelString(59448);
    box.DoModal();
}

void CEditTags::DeleteSelectedTags(bool fromKey) {
    CTagsDelete confirm(this);
    if (confirm.DoModal() == IDOK) {
        CAddIgnoreWatcherListener listener;
        ClearWatcherIgnoreList();
        m_list->setUpdatesEnabled(false);
        QStringList failed;
        for (const QString& tag : SelectedTags()) {
            QStringList notChanged;
            TagManager::deleteTag(tag, &listener, &notChanged);
            failed << notChanged;
        }
        m_list->clear();
        LoadTagList();
        SelectTagItem(QString(), true);
        m_list->setButton();
        m_list->setUpdatesEnabled(true);
        ClearWatcherIgnoreList();
        SendToLibraryBar(kLibraryFilesChanged, 0, 0);
        failed.removeDuplicates();
        NameFailedNotes(failed);
    }
    setFocus();
    if (!fromKey) {
        m_delete->setFocus();
    } else {
        m_close->setFocus();
        if (m_list->count() > 0) m_list->setFocus();
    }
}

void CEditTags::RenameSelectedTag(bool fromKey) {
    QListWidgetItem* chosen = nullptr;
    for (int i = 0; i < m_list->count() && chosen == nullptr; ++i)
        if (m_list->item(i)->isSelected()) chosen = m_list->item(i);
    if (chosen != nullptr) {
        const QString oldName = TagNameOf(chosen->text());
        const int count = chosen->data(Qt::UserRole).toInt();
        CTagRename rename(this);
        rename.SetInitialName(oldName);
        if (rename.DoModal() == IDOK && rename.GetNewName() != oldName) {
            const QString newName = rename.GetNewName();
            if (TagManager::isTagUsed(newName)) {
                COneButtonDialog box(this);
                box.m_strTitle = KavelString(110);
                box.SetDuplicateTagMessage(newName);
                box.m_strButtonText = KavelString(59448);
                box.DoModal();
                return;
            }
            ClearWatcherIgnoreList();
            QStringList failed;
            {
                CAddIgnoreWatcherListener listener;
                TagManager::renameTag(oldName, newName, &listener, &failed);
            }
            SendToLibraryBar(kLibraryFilesChanged, 0, 0);
            ClearWatcherIgnoreList();
            const QString text = QStringLiteral("%1 (%2)").arg(newName, QString::number(count));
            m_list->setUpdatesEnabled(false);
            m_list->clear();
            LoadTagList();
            SelectTagItem(text, false);
            m_list->setButton();
            m_list->setUpdatesEnabled(true);
            NameFailedNotes(failed);
        }
    }
    setFocus();
    if (!fromKey) {
        m_rename->setFocus();
    } else {
        m_close->setFocus();
        if (m_list->count() > 0) m_list->setFocus();
    }
}

void CEditTags::SelectTagItem(const QString& text, bool first) {
    if (first) {
        if (m_list->count() == 0) return;
        m_list->clearSelection();
        m_list->item(0)->setSelected(true);
        m_list->setCurrentItem(m_list->item(0), QItemSelectionModel::Current);
        m_list->scrollToItem(m_list->item(0));
        return;
    }
    if (text.isEmpty()) return;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (item->text() != text) continue;
        item->setSelected(true);
        m_list->setCurrentItem(item, QItemSelectionModel::Current);
        m_list->scrollToItem(item);
    }
}

bool CEditTags::MoveFocus(int key) {
    const bool forward = key == Qt::Key_Tab || key == Qt::Key_Right || key == Qt::Key_Down;
    QWidget* focus = focusWidget();
    QWidget* next = nullptr;
    if (focus == m_close) {
        next = forward ? static_cast<QWidget*>(m_list)
                       : (m_rename->isEnabled() ? static_cast<QWidget*>(m_rename) : m_list);
    } else if (focus == m_delete) {
        next = forward ? (m_rename->isEnabled() ? static_cast<QWidget*>(m_rename) : m_close)
                       : static_cast<QWidget*>(m_list);
    } else if (focus == m_rename) {
        next = forward ? static_cast<QWidget*>(m_close) : m_delete;
    } else if (focus == m_list) {
        // Up and Down move within the list.
        if (key == Qt::Key_Down || key == Qt::Key_Up) return false;
        next = key == Qt::Key_Left
                   ? static_cast<QWidget*>(m_close)
                   : (m_delete->isEnabled() ? static_cast<QWidget*>(m_delete) : m_close);
    }
    if (next != nullptr) next->setFocus(Qt::TabFocusReason);
    return true;
}

bool CEditTags::HandleKey(QKeyEvent* event) {
    const int key = event->key();
    const int selected = static_cast<int>(m_list->selectedItems().size());
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            QWidget* focus = focusWidget();
            if (focus == m_rename || focus == m_delete || focus == m_close)
                static_cast<QPushButton*>(focus)->click();
            return true;
        }
        case Qt::Key_Delete:
            if (selected == 0) return false;
            if (m_delete->isEnabled()) DeleteSelectedTags(true);
            return true;
        case Qt::Key_F2:
            if (selected != 1) return false;
            if (m_rename->isEnabled()) RenameSelectedTag(true);
            return true;
        case Qt::Key_A:
            if ((event->modifiers() & Qt::ControlModifier) && focusWidget() == m_list)
                m_list->selectAll();
            return false;
        case Qt::Key_Tab:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Up:
            if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
                return false;
            return MoveFocus(key);
        default:
            return false;
    }
}

bool CEditTags::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
    return CKavelDialog::eventFilter(watched, event);
}

void CEditTags::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) CKavelDialog::keyPressEvent(event);
}
