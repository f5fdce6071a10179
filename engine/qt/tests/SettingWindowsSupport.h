#pragma once

// What the setting windows' tests share: mouse events sent straight to a widget, a widget drawn
// into an image, and a scratch plug-in folder whose pens are the recording pen (or the build's
// real pens) under the built-in pen list.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "PenTestSupport.h"
#include "RecordingSettingView.h"
#include "Setting/CPenSettingViewWnd.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviSettingPenWnd.h"
#include "orvi/String.h"

namespace setting_test {

inline void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF local(at);
    const QPointF global(w->mapToGlobal(at));
    QMouseEvent e(type, local, global, button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &e);
}

inline void LeftPress(QWidget* w, QPoint at) {
    Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

inline void LeftRelease(QWidget* w, QPoint at) {
    Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

inline void LeftClick(QWidget* w, QPoint at) {
    LeftPress(w, at);
    LeftRelease(w, at);
}

inline QImage Rendered(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image);
    return image;
}

// Clicks, presses, releases, drags, leaves and engine commands (ids of the setting windows and
// odd ones) at seeded places over and around a setting window and its children; the window is
// shown again (ShowWindow(1)) whenever the input hid it.
template <class Window>
void SeededInput(Window& w, unsigned seed, int steps) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(-20, w.width() + 20);
    std::uniform_int_distribution<int> y(-20, w.height() + 20);
    std::uniform_int_distribution<int> what(0, 7);
    const int commands[] = {0, 1, 2, 13, 300, 301, 302, 5000, 5001, 65535, -1};
    std::uniform_int_distribution<int> command(0, static_cast<int>(std::size(commands)) - 1);
    for (int step = 0; step < steps; ++step) {
        if (!w.isVisible()) w.ShowWindow(1);
        const QPoint at(x(random), y(random));
        QWidget* target = w.childAt(at);
        if (!target) target = &w;
        const QPoint local = target->mapFrom(&w, at);
        switch (what(random)) {
            case 0:
            case 1:
                LeftClick(target, local);
                break;
            case 2:
                LeftPress(target, local);
                break;
            case 3:
                LeftRelease(target, local);
                break;
            case 4:
                Mouse(target, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton);
                break;
            case 5: {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(target, &leave);
                break;
            }
            case 6: {
                Orvi::OrviCommandEvent c(commands[command(random)], 0);
                QCoreApplication::sendEvent(target, &c);
                break;
            }
            default: {
                Orvi::OrviCommandEvent c(commands[command(random)], 0);
                QCoreApplication::sendEvent(&w, &c);
                break;
            }
        }
    }
}

// The built-in pen list in a scratch plug-in folder (FountainPen 0, ObliquePen 1, InkPen 2,
// Pencil 3, Brush 4, Marker 5, ChineseBrush 6, MagicPen 7) with libraries for some of them.
class SettingPens {
public:
    SettingPens() { engine_test::KeepEngineLoaded(); }
    void PutRecording(const std::string& penClass) {
        m_folder.Copy(std::string(ENGINE_TEST_MODULES) + "/libRecordingPen.so", "Orvi" + penClass);
    }
    void WriteList(const std::string& text) const {
        std::ofstream(m_folder.ListFilePath(), std::ios::binary) << text;
    }
    void PutReal(const std::string& penClass) {
        m_folder.Copy(std::string(KAVEL_BINARY_DIR) + "/lib/libOrvi" + penClass + ".so",
                      "Orvi" + penClass);
    }

    // A list line of a pen whose pictures are named by the pen in small letters.
    static std::string Line(const std::string& penClass) {
        std::string lower;
        for (char c : penClass) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return "Pen;1;OrviPenInterface;1;native;0;" + lower + "_unselect;" + lower +
               "_select;u;extraInfo;uuid;" + penClass + ";com.velmora.mobile.sdk.pen.pen.preload;" +
               penClass + "\n";
    }

private:
    kavel_test::ScratchPluginFolder m_folder{kavel_test::ScratchPluginFolder::kListInFolder};
};

// Each pen setting the window reports, logged into the fake view's call log as
// "OnPenSettingChanged" so that its place among the view's calls shows.
class PenChangeLog : public Orvi::OrviSettingPenWnd::OrviSettingPenChangedListener {
public:
    explicit PenChangeLog(engine_test::RecordingSettingView* log) : m_log(log) {}
    void OnPenSettingChanged(Orvi::OrviSettingPenInfo info) override {
        if (m_log) m_log->Log("OnPenSettingChanged");
        records.push_back(info);
    }
    std::vector<Orvi::OrviSettingPenInfo> records;

private:
    engine_test::RecordingSettingView* m_log;
};

inline std::string NameOf(const Orvi::OrviSettingPenInfo& info) {
    std::string out;
    if (info.name && info.name->GetPointer())
        for (const unsigned short* p = info.name->GetPointer(); *p; ++p)
            out += static_cast<char>(*p < 128 ? *p : '?');
    return out;
}

inline void SetPenName(Orvi::OrviSettingPenInfo& info, const char* name) {
    if (info.name) info.name->Set(name);
}

// A pen setting view under an owner window, made over the scratch pens (recording pens for the
// ink pen, the pencil and the brush, and the marker when asked), with a fake canvas view and a
// pen-changed listener that outlive it.
struct PenViewRig {
    explicit PenViewRig(bool marker = false) {
        for (const char* pen : {"InkPen", "Pencil", "Brush"}) pens.PutRecording(pen);
        if (marker) pens.PutRecording("Marker");
        view = new Orvi::CPenSettingViewWnd(&owner);
        created = view->Create();
        view->setOrviSettingPenChangedListener(&changes);
    }
    // Attaches the fake view holding a pen record of that name, size and colour.
    void Attach(const char* name, float size, int color) {
        SetPenName(canvas.pen, name);
        canvas.pen.size = size;
        canvas.pen.color = color;
        view->setCanvasView(&canvas);
    }

    SettingPens pens;
    engine_test::RecordingSettingView canvas;
    PenChangeLog changes{&canvas};
    QWidget owner;
    Orvi::CPenSettingViewWnd* view = nullptr;
    bool created = false;
};

}  // namespace setting_test
