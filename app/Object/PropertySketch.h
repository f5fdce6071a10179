#pragma once

// The property window's Effect pane: "No effect" or one of six sketch effects for the selected
// picture, each shown as a 95 x 94 preview computed on a worker thread the first time "Effect"
// is chosen. The worker filters the source copy the panel publishes (the picture the effects
// start from) and hands each preview, flattened onto white and scaled, to the UI thread, which
// adds the list item; it touches no widget and no panel. The window closing stops the worker
// and waits for the effect in progress, so no preview arrives afterwards.

#include <QImage>
#include <functional>
#include <memory>

#include "Object/PropertyPane.h"

class QListWidget;
class QRadioButton;

class CObjectPropertySketch : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 428;
    static constexpr int kNoEffectId = 1200, kEffectId = 1201, kListId = 1202;
    static constexpr int kEffectCount = 6;
    static constexpr int kPreviewWidth = 95, kPreviewHeight = 94;

    struct Effect {
        int nameId;
        int type;
        int level;
    };
    // In list order.
    static const Effect kEffects[kEffectCount];

    explicit CObjectPropertySketch(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertySketch() override;

    // The window's Tab into the pane: "No effect" current, focused and checked, the list hidden,
    // the picture left as it is.
    bool FocusFromTab() override;
    bool PreTranslateKey(QKeyEvent* event) override;

    QRadioButton* noEffectButton() const { return m_noEffect; }
    QRadioButton* effectButton() const { return m_effect; }
    QListWidget* effectList() const { return m_list; }
    int currentRadio() const { return m_currentRadio; }
    int chosenEffect() const { return m_chosen; }
    bool previewStarted() const { return m_previewStarted; }
    // True while the worker is computing.
    bool previewRunning() const;
    // Stops the worker and waits for it; previews not yet taken are dropped.
    void StopPreviews();
    // Called on the UI thread for each preview as its item is added (index, picture; a null
    // picture for a preview that failed).
    void SetPreviewObserver(std::function<void(int, const QImage&)> observer);

protected:
    void OnInitialUpdate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PreviewWorker;

    void OnRadioClicked(int id);
    void OnItemStateChanged();
    void StartPreviews();
    void TakePreviews();

    QRadioButton* m_noEffect = nullptr;
    QRadioButton* m_effect = nullptr;
    QListWidget* m_list = nullptr;
    int m_currentRadio = kNoEffectId;
    int m_chosen = -1;
    // The row that is both current and selected, -1 for none.
    int m_activeRow = -1;
    bool m_previewStarted = false;
    std::unique_ptr<PreviewWorker> m_worker;
    std::function<void(int, const QImage&)> m_observer;
};
