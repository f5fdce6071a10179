#pragma once

// The modal dialog that plays the open note's voice memos: the memo list, Play/Pause and Stop,
// a progress bar that shows the play position, seeks on a click or drag and marks where the
// current page's tags of the playing memo lie, the position and duration labels, and a button
// that puts a voice tag for the play position on the page. Playback goes through the service
// the opener gives (not owned); the opener sets the fields, runs DoModal and deletes the dialog.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "Common/KavelDialog.h"
#include "Note/VoicePlayList.h"

class CSelectButton;
class QLabel;

namespace ControlCore {
class VoiceMemoService;
}

class CVoiceMemoPlayListDlg;

class CVoicePlayProgressBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMarkSlots = 30;

    CVoicePlayProgressBar(CVoiceMemoPlayListDlg* dialog, QWidget* parent);

    void SetPercent(int percent);
    int Percent() const { return m_percent; }
    // A mark at the percent (the current one without argument); none past the bar's end or once
    // the 30 slots are used.
    void AddMark();
    void AddMarkAt(int percent);
    // The current page's tags of the playing memo as marks.
    void LoadTagMarks();
    void ClearMarks();
    int MarkCount() const { return m_markCount; }
    // The x of a mark slot (0 for an empty one).
    int MarkX(int slot) const;
    bool MarksVisible() const { return m_marksVisible; }
    bool IsDragging() const { return m_dragging; }
    // The percent asked for a pointer at x of a bar w wide: truncated, + 1, + 1 more from a half.
    static int PercentUnder(int x, int w);
    // The seconds a seek to the percent asks of a memo of the duration: at most the duration.
    static int SeekSeconds(double duration, int percent);
    // The composed picture the bar paints.
    QImage Compose() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SeekTo(int x);
    bool CanSeek() const;

    CVoiceMemoPlayListDlg* m_dialog;
    int m_percent = 0;
    int m_markCount = 0;
    bool m_dragging = false;
    bool m_marksVisible = false;
    QRect m_marks[kMarkSlots];
};

class CVoiceMemoPlayListDlg : public CKavelDialog, public CVoicePlayList::Listener {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 993;
    static constexpr int kPlayPauseId = 1371;
    static constexpr int kStopId = 1372;
    static constexpr int kAddTagId = 1373;
    static constexpr int kMaxTagsPerPage = 30;
    static constexpr int kInsertVoiceTagMessage = 1246;
    static constexpr int kTickMs = 50;

    explicit CVoiceMemoPlayListDlg(QWidget* parent = nullptr);
    ~CVoiceMemoPlayListDlg() override;

    // Set by the opener before DoModal.
    int m_nVoiceCount = 0;
    int m_nSelectedRow = -1;
    int m_nStartPosition = -1;  // milliseconds
    int m_nAutoPlayRow = -1;
    void SetService(ControlCore::VoiceMemoService* service);
    ControlCore::VoiceMemoService* Service() const { return m_service; }
    // Where 1246 goes (the note's frame), and how the note's title shows the change.
    void SetTagReceiver(QObject* receiver) { m_tagReceiver = receiver; }
    void SetNoteChangedHandler(std::function<void()> handler) {
        m_noteChanged = std::move(handler);
    }

    // Builds the controls; done once by the first show (tests may call it before).
    bool InitDialog();

    // The commands of the buttons.
    void OnPlayPause();
    void OnStop();
    void OnAddVoiceTag();
    // One 50 ms tick.
    void Tick();
    // The wheel: toward the user (delta 0 or below) scrolls down by 10 percent.
    void Scroll(int delta);

    // CVoicePlayList::Listener
    void PlayVoiceAt(int row) override;
    void DeleteVoiceAt(int row) override;
    void RenameVoiceAt(int row, const QString& title) override;
    void SetSelectedRow(int row) override { m_nSelectedRow = row; }
    void StopTick() override { m_timer.stop(); }
    void CloseDialog() override;

    CVoicePlayList* List() const;
    CVoicePlayListWnd* ListWnd() const { return m_listWnd; }
    CVoicePlayProgressBar* ProgressBar() const { return m_progress; }
    CSelectButton* PlayButton() const { return m_play; }
    CSelectButton* PauseButton() const { return m_pause; }
    CSelectButton* StopButton() const { return m_stop; }
    CSelectButton* AddTagButton() const { return m_addTag; }
    QLabel* PositionLabel() const { return m_position; }
    QLabel* DurationLabel() const { return m_duration; }
    bool IsTicking() const { return m_timer.isActive(); }
    bool TagMarksPending() const { return m_tagMarksPending; }
    int ScrollPercent() const { return m_scrollPercent; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    // Ends the dialog; playback stops and the player lets its memo go.
    void done(int result) override;

private:
    void ShowStartFailure();
    void ShowStopped();
    void ReleasePlayer();

    bool m_built = false;
    bool m_released = false;
    bool m_tagMarksPending = false;
    int m_scrollPercent = 0;
    ControlCore::VoiceMemoService* m_service = nullptr;
    CVoicePlayListWnd* m_listWnd = nullptr;
    CVoicePlayProgressBar* m_progress = nullptr;
    CSelectButton* m_play = nullptr;
    CSelectButton* m_pause = nullptr;
    CSelectButton* m_stop = nullptr;
    CSelectButton* m_addTag = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_duration = nullptr;
    QTimer m_timer;
    QPointer<QObject> m_tagReceiver;
    std::function<void()> m_noteChanged;
};
