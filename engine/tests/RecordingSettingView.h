#pragma once

// A canvas view's settings interface for the setting windows' tests: it keeps the records and
// the tool actions it is given, hands out the records it holds (which a test may fill with
// anything), and writes every call it receives, in order, into its call log.

#include <map>
#include <string>
#include <vector>

#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviSettingViewInterface.h"
#include "orvi/String.h"

namespace engine_test {

class RecordingSettingView : public Orvi::OrviSettingViewInterface {
public:
    using SpoidListener = SpoidColorPickerChangedEventListener;
    using BackgroundListener = OrviBackgroundColorChangeListener;

    RecordingSettingView() = default;
    ~RecordingSettingView() = default;
    RecordingSettingView(const RecordingSettingView&) = delete;
    RecordingSettingView& operator=(const RecordingSettingView&) = delete;

    void SetTextSettingInfo(Orvi::OrviSettingTextInfo info) override {
        Log("SetTextSettingInfo");
        text = info;
    }
    Orvi::OrviSettingTextInfo GetTextSettingInfo() override {
        Log("GetTextSettingInfo");
        return text;
    }
    void SetPenSettingInfo(Orvi::OrviSettingPenInfo info) override {
        Log("SetPenSettingInfo");
        pen = info;
        pensSet.push_back(info);
    }
    Orvi::OrviSettingPenInfo GetPenSettingInfo() override {
        Log("GetPenSettingInfo");
        return pen;
    }
    void SetEraserSettingInfo(Orvi::OrviSettingEraserInfo info) override {
        Log("SetEraserSettingInfo");
        eraser = info;
    }
    Orvi::OrviSettingEraserInfo GetEraserSettingInfo() override {
        Log("GetEraserSettingInfo");
        return eraser;
    }
    void SetRemoverSettingInfo(Orvi::OrviSettingRemoverInfo info) override {
        Log("SetRemoverSettingInfo");
        remover = info;
    }
    Orvi::OrviSettingRemoverInfo GetRemoverSettingInfo() override {
        Log("GetRemoverSettingInfo");
        return remover;
    }
    void SetSelectionSettingInfo(Orvi::OrviSettingSelectionInfo info) override {
        Log("SetSelectionSettingInfo");
        selection = info;
    }
    Orvi::OrviSettingSelectionInfo GetSelectionSettingInfo() override {
        Log("GetSelectionSettingInfo");
        return selection;
    }
    // Logged as "SetToolTypeAction <type> <action>".
    void SetToolTypeAction(int toolType, int action) override {
        Log("SetToolTypeAction " + std::to_string(toolType) + " " + std::to_string(action));
        actions[toolType] = action;
    }
    // Logged as "GetToolTypeAction <type>"; a type never set answers 0.
    int GetToolTypeAction(int toolType) override {
        Log("GetToolTypeAction " + std::to_string(toolType));
        auto it = actions.find(toolType);
        return it == actions.end() ? 0 : it->second;
    }
    void SetSpoidColorPickerChangedEventListener(SpoidListener* listener) override {
        Log(listener ? "SetSpoidColorPickerChangedEventListener"
                     : "SetSpoidColorPickerChangedEventListener null");
        spoid = listener;
    }
    void SetBackgroundColorChangeListener(BackgroundListener* listener) override {
        Log(listener ? "SetBackgroundColorChangeListener"
                     : "SetBackgroundColorChangeListener null");
        background = listener;
    }

    // Appends a line to the call log (listeners of a test write theirs here too).
    void Log(const std::string& call) { calls.push_back(call); }
    // The calls logged since the last Clear.
    void Clear() {
        calls.clear();
        pensSet.clear();
    }
    // The lines of the log that start with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    Orvi::OrviSettingTextInfo text;
    Orvi::OrviSettingPenInfo pen;
    Orvi::OrviSettingEraserInfo eraser;
    Orvi::OrviSettingRemoverInfo remover;
    Orvi::OrviSettingSelectionInfo selection;
    std::map<int, int> actions;
    SpoidListener* spoid = nullptr;
    BackgroundListener* background = nullptr;
    std::vector<std::string> calls;
    // Every pen record set, in order.
    std::vector<Orvi::OrviSettingPenInfo> pensSet;
};

}  // namespace engine_test
