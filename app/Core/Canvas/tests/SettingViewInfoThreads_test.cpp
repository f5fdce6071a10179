// Two canvases' stored settings written at once to the real settings file.

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <string>
#include <thread>
#include <vector>

#include "CoreRegistry/CoreRegistry.h"
#include "SettingStore/SettingStore.h"
#include "SettingViewInfoManager/SettingViewInfoManager.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"

namespace {

using ControlCore::SettingViewInfoManager;

// Two threads, each with its own store and manager, save settings repeatedly into one settings
// file; once both have ended, the value under each of these keys is reloaded through a fresh
// manager to see that it is whole. No step of the loop sets selection info, so that key has to be
// stored by the managers themselves.
constexpr const char* kKeys[] = {"KEY_SETTING_PEN_INFO", "KEY_SETTING_TEXT_INFO",
                                 "KEY_SETTING_REMOVER_INFO", "KEY_SETTING_SELECTION_INFO",
                                 "KEY_SETTING_PEN_PRESET_INFO"};

// Whether the text is one whole value as a manager writes it: loaded and saved again it is the
// same text.
bool Canonical(const char* key, const std::string& value) {
    MemorySettingStore store;
    store.write(key, value);
    SettingViewInfoManager manager(&store);
    manager.construct(nullptr, 3.0f);
    // The manager is still alive here, so the text compared is what construct left in the store,
    // not something saved on destruction.
    return store.stored(key) == value;
}

TEST(SettingViewInfoThreads, TwoCanvasesWritingAtOnceLeaveWholeValues) {
    kavel_test::TempDir dir;
    // The path is process-wide and affects only QSettings objects created afterwards, so it is set
    // before the first one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(dir.path()));
    {
        // The program's own settings share the file.
        QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Kavel"));
        settings.setValue(QStringLiteral("Settings/SyncType"), 1);
        settings.setValue(QStringLiteral("Settings/DefaultCoverName"), QStringLiteral("3\\7\\"));
    }
    constexpr int kChanges = 1000;
    auto canvas = [](int seed) {
        CoreRegistryStore store;
        SettingViewInfoManager manager(&store);
        manager.construct(nullptr, 3.0f);
        for (int i = 0; i < kChanges; ++i) {
            switch (i % 4) {
                case 0: {
                    Orvi::OrviSettingPenInfo pen;
                    // Sizes run from 100 to 196 for seed 1 and from 200 to 296 for seed 2, so a
                    // stored pen shows which canvas wrote it.
                    pen.size = static_cast<float>(seed * 100 + i % 97);
                    pen.color = seed * 1000 + i;
                    manager.setSettingPenInfo(pen);
                    break;
                }
                case 1: {
                    Orvi::OrviSettingPenInfo preset;
                    preset.size = static_cast<float>(i % 50 + seed);
                    // Each canvas adds 250 presets; deleting at 30 keeps the list, and the text
                    // saved for it, short.
                    if (manager.getSettingPenPresetInfoCount() >= 30)
                        manager.deleteSettingPenPresetInfo(seed % 2);
                    manager.addSettingPenPresetInfo(preset);
                    break;
                }
                case 2: {
                    Orvi::OrviSettingRemoverInfo remover;
                    remover.type = i % 2;
                    remover.size = static_cast<float>(i % 40 + 1);
                    manager.setSettingRemoverInfo(remover);
                    break;
                }
                default: {
                    Orvi::OrviSettingTextInfo text;
                    // Halves are exact in a float, and the text varies in length, as 27.5 does
                    // from 123.5.
                    text.size = static_cast<float>(24 + i % 100) + 0.5f;
                    manager.setSettingTextInfo(text);
                    break;
                }
            }
        }
    };
    std::thread first(canvas, 1);
    std::thread second(canvas, 2);
    first.join();
    second.join();

    for (const char* key : kKeys) {
        QString value;
        ASSERT_TRUE(CoreRegistry::getStringValue(QString::fromLatin1(key), value)) << key;
        EXPECT_TRUE(Canonical(key, value.toStdString())) << key << ": " << value.toStdString();
    }
    QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Kavel"));
    EXPECT_EQ(settings.value(QStringLiteral("Settings/SyncType")).toInt(), 1);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/DefaultCoverName")).toString(),
              QStringLiteral("3\\7\\"));
    // Later tests in this process would otherwise keep using the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

}  // namespace
