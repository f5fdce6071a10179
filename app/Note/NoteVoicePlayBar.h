#pragma once

// The small rounded button bar at the top right of a note's editor view: its button opens the
// play list of the note's voice memos, and a tapped voice tag (1250, through the note window)
// opens the list on the tag's memo at the tag's time; a tag whose memo is gone is reported and
// removed from the note. Every request gets a fresh voice memo service bound to the open note.
// The bar knows its note window only through the host interface the window installs.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class CSelectButton;
class CVoiceMemoPlayListDlg;

namespace ControlCore {
class VoiceMemoNoteAccess;
class VoiceMemoService;
class VoicePlayer;
}  // namespace ControlCore

class CNoteVoicePlayBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kVoiceButtonId = 1207;
    static constexpr int kPlayVoiceTagMessage = 1250;
    static constexpr int kSize = 35;

    // What the bar asks of the note window that holds it.
    class Host {
    public:
        virtual ~Host() = default;
        // The open note (its handle), or null.
        virtual ControlCore::VoiceMemoNoteAccess* Note() = 0;
        // The editor view the bar sits on (null when the pages are not shown).
        virtual QWidget* ActiveView() = 0;
        // Receives 1388 (stop a sketch replay), 1294 (close the object panel) and 1246.
        virtual QObject* Frame() = 0;
        // The note's title shows the change.
        virtual void MarkNoteChanged() = 0;
    };

    explicit CNoteVoicePlayBar(Host* host, QWidget* parent = nullptr);
    ~CNoteVoicePlayBar() override;

    // The voice button's command.
    void OnVoiceButton();
    // A tapped voice tag: the memo's file path and the tag's time in milliseconds.
    void OnPlayVoicetag(const QString& path, int time);
    // Places the bar at the view's top right.
    void Place();

    // The memo name of a path: the text after its last "/", the extension cut only when the last
    // "." follows that "/".
    static QString VoiceNameOf(const QString& path);

    // Makes the player of each new service (Qt Multimedia unless replaced).
    void SetPlayerFactory(std::function<std::unique_ptr<ControlCore::VoicePlayer>()> factory) {
        m_playerFactory = std::move(factory);
    }
    CSelectButton* VoiceButton() const { return m_button; }
    ControlCore::VoiceMemoService* Service() const { return m_service.get(); }
    // The play list while it runs.
    CVoiceMemoPlayListDlg* Dialog() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A new service bound to the open note; false without one.
    bool NewService();
    void RunDialog(int selected, int start);
    void ReportDeletedMemo(const QString& path);
    void StopForShowOrHide();

    Host* m_host;
    std::unique_ptr<ControlCore::VoiceMemoService> m_service;
    QPointer<CVoiceMemoPlayListDlg> m_dialog;
    CSelectButton* m_button;
    // The player's client window: a hidden placeholder, as the Qt player needs none.
    QWidget* m_playerWindow;
    std::function<std::unique_ptr<ControlCore::VoicePlayer>()> m_playerFactory;
};
