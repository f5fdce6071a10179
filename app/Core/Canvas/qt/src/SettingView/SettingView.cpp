#include "SettingView/SettingView.h"

#include <QPainter>

#include "SettingView/SettingViewImpl.h"
#include "StringConversions/StringConversions.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/OrviPenInterface.h"
#include "orvi/OrviView.h"
#include "orvi/PenStandIn.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kSettingViewTag = "[CORE] ";
constexpr int kGeneralTextState = 1;
constexpr int kSettingRemoverTypes = 2;

constexpr const char* kInkPen = "InkPen";

}  // namespace

SettingView::PreviewStroke SettingView::previewStroke(const QString& name, float size) {
    if (name == QLatin1String("Pencil") || name == QLatin1String("FountainPen")) return {size, 0};
    if (name == QLatin1String("ChineseBrush") || name == QLatin1String("Brush")) {
        int extra = 0;
        if (size < 40)
            extra = 5;
        else if (size < 50)
            extra = 10;
        else if (size < 60)
            extra = 15;
        else if (size < 70)
            extra = 20;
        return {size * 0.7f, extra};
    }
    if (name == QLatin1String("InkPen")) {
        int extra = 0;
        if (size > 12 && size < 21)
            extra = 5;
        else if (size >= 21)
            extra = 10;
        return {size * 0.7f, extra};
    }
    if (name == QLatin1String("Marker")) return {size * 0.3f, size > 40 ? 5 : 0};
    if (name == QLatin1String("ObliquePen")) return {size * 0.4f, size > 40 ? 5 : 0};
    return {1.0f, 0};
}

SettingView::SettingView(SettingStore* store) : m_impl(std::make_unique<SettingViewImpl>()) {
    m_impl->store = store ? store : &m_impl->registryStore;
}

SettingView::~SettingView() {
    destruct();
}

bool SettingView::construct(QWidget* parent, Orvi::OrviView* view) {
    if (!view || m_impl->infoManager) return false;
    m_impl->parentWindow = parent;
    m_impl->view = view;
    m_impl->infoManager = std::make_unique<SettingViewInfoManager>(m_impl->store);
    if (!m_impl->infoManager->construct(parent, getDensity())) {
        ORVI_LOG(0, kSettingViewTag,
                 "SettingView::construct() - the stored settings could not be made");
        destruct();
        return false;
    }
    setInfoToOrvi();

    m_impl->pluginManager = std::make_unique<Orvi::OrviPluginManager>();
    m_impl->penPluginManager = std::make_unique<Orvi::OrviPenPluginManager>();
    if (!m_impl->pluginManager->Construct() ||
        !m_impl->penPluginManager->Construct(m_impl->pluginManager.get())) {
        ORVI_LOG(0, kSettingViewTag,
                 "SettingView::construct() - the pen plug-in list could not be made");
        destruct();
        return false;
    }
    Orvi::List* list = m_impl->penPluginManager->GetPenPluginInfoList();
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        auto* entry = static_cast<Orvi::OrviPenPluginInfo*>(list->Get(i));
        if (!entry || !entry->GetPenName()) continue;
        m_impl->penPluginManager->LoadPenPlugin(entry->GetPenName());
        if (!entry->GetPenPluginObject()) {
            ORVI_LOG(0, kSettingViewTag,
                     "SettingView::construct() - the pen plug-in %s could not be loaded",
                     cstringToAnsi(stringToCString(entry->GetPenName())).c_str());
            continue;
        }
        m_impl->penPlugins.push_back(entry);
    }
    m_impl->penPreview.Construct();
    m_impl->penPreview.SetPenPlugin(m_impl->penPluginManager.get());
    return true;
}

bool SettingView::destruct() {
    ORVI_LOG(1, kSettingViewTag, "destruct()");
    // The preview draws with the list's pens: it lets go of the list first, and the list ends
    // before the plug-in manager, whose end unloads the pens.
    m_impl->penPreview.SetPenPlugin(nullptr);
    m_impl->penPlugins.clear();
    m_impl->penPluginManager.reset();
    m_impl->pluginManager.reset();
    m_impl->infoManager.reset();
    m_impl->view = nullptr;
    m_impl->parentWindow = nullptr;
    return true;
}

void SettingView::setInfoToOrvi() {
    ORVI_LOG(1, kSettingViewTag, "setInfoToOrvi()");
    SettingViewInfoManager* manager = m_impl->infoManager.get();
    Orvi::OrviView* view = m_impl->view;
    if (!manager || !view) return;
    const int current = manager->getCurrentPenIndex();
    const auto& pens = manager->getSettingPenInfoList();
    for (int i = 0; i < static_cast<int>(pens.size()); ++i)
        if (i != current && pens[i]) view->SetPenSettingInfo(*pens[i]);
    const int currentRemover = manager->getCurrentRemoverType();
    for (int type = 0; type < kSettingRemoverTypes; ++type) {
        const Orvi::OrviSettingRemoverInfo* remover = manager->getSettingRemoverInfo(type);
        if (type != currentRemover && remover) view->SetRemoverSettingInfo(*remover);
    }
    if (const auto* pen = manager->getCurrentSettingPenInfo()) view->SetPenSettingInfo(*pen);
    if (const auto* text = manager->getSettingTextInfo()) view->SetTextSettingInfo(*text);
    if (const auto* remover = manager->getCurrentSettingRemoverInfo())
        view->SetRemoverSettingInfo(*remover);
    if (const auto* selection = manager->getSettingSelectionInfo())
        view->SetSelectionSettingInfo(*selection);
}

float SettingView::getDensity() const {
    return kDensity;
}

Orvi::OrviPenPluginInfo* SettingView::loadedPlugin(const QString& penName) const {
    for (Orvi::OrviPenPluginInfo* entry : m_impl->penPlugins)
        if (stringToCString(entry->GetPenName()) == penName) return entry;
    return nullptr;
}

QString SettingView::drawingPenName(const QString& penName) const {
    if (loadedPlugin(penName)) return penName;
    const char* standIn = Orvi::GetStandInPenName(cstringToAnsi(penName).c_str());
    if (!standIn) return penName;
    const QString standInName = QString::fromLatin1(standIn);
    if (loadedPlugin(standInName)) return standInName;
    const QString ink = QString::fromLatin1(kInkPen);
    return loadedPlugin(ink) ? ink : penName;
}

float SettingView::getPenMinSettingValue(const Orvi::String* penName) {
    if (Orvi::OrviPenPluginInfo* entry = loadedPlugin(drawingPenName(stringToCString(penName))))
        return entry->GetPenPluginObject()->getMinSettingValue();
    return -1;
}

float SettingView::getPenMaxSettingValue(const Orvi::String* penName) {
    if (Orvi::OrviPenPluginInfo* entry = loadedPlugin(drawingPenName(stringToCString(penName))))
        return entry->GetPenPluginObject()->getMaxSettingValue();
    return -1;
}

float SettingView::getPenMinSettingValue(const QString& penName) {
    Orvi::String name;
    if (!cstringToString(penName, &name)) return -1;
    return getPenMinSettingValue(&name);
}

float SettingView::getPenMaxSettingValue(const QString& penName) {
    Orvi::String name;
    if (!cstringToString(penName, &name)) return -1;
    return getPenMaxSettingValue(&name);
}

int SettingView::getLoadedPenCount() const {
    return static_cast<int>(m_impl->penPlugins.size());
}

void SettingView::drawPenPreview(QPainter* painter, int left, int top, int right, int bottom,
                                 const QString& penName, int color, float size) {
    // What draws for the pen is what its preview shows.
    const QString drawing = drawingPenName(penName);
    const PreviewStroke stroke = previewStroke(drawing, size);
    Orvi::String name;
    if (!cstringToString(drawing, &name)) return;
    Orvi::OrviPenPreview& preview = m_impl->penPreview;
    preview.SetRect(left, top, right, bottom + stroke.bottomExtra);
    const Orvi::Rect rect = preview.GetRect();
    preview.OnSize(0, rect.right - rect.left, rect.bottom - rect.top);
    preview.SetPenType(&name);
    preview.SetStrokeColor(color);
    preview.SetStrokeSize(stroke.strokeSize);
    if (painter) preview.OnPaint(painter);
}

void SettingView::drawPresetPreview(QPainter* painter, int left, int top, int right, int bottom,
                                    int index) {
    const Orvi::OrviSettingPenInfo* preset = getSettingPenPresetInfo(index);
    if (!preset) return;
    const Orvi::OrviSettingPenInfo copy = *preset;
    m_impl->penPreview.SetPenType(copy.name);
    m_impl->penPreview.SetStrokeColor(copy.color);
    drawPenPreview(painter, left, top, right, bottom, stringToCString(copy.name), copy.color,
                   copy.size);
}

void SettingView::closeSettingView() {}

SettingViewInfoManager* SettingView::getInfoManager() const {
    return m_impl->infoManager.get();
}

const Orvi::OrviSettingPenInfo* SettingView::getCurrentSettingPenInfo() const {
    return m_impl->infoManager ? m_impl->infoManager->getCurrentSettingPenInfo() : nullptr;
}

const Orvi::OrviSettingTextInfo* SettingView::getSettingTextInfo() const {
    return m_impl->infoManager ? m_impl->infoManager->getSettingTextInfo() : nullptr;
}

const Orvi::OrviSettingRemoverInfo* SettingView::getCurrentSettingRemoverInfo() const {
    return m_impl->infoManager ? m_impl->infoManager->getCurrentSettingRemoverInfo() : nullptr;
}

const Orvi::OrviSettingSelectionInfo* SettingView::getSettingSelectionInfo() const {
    return m_impl->infoManager ? m_impl->infoManager->getSettingSelectionInfo() : nullptr;
}

void SettingView::setSettingPenInfo(const Orvi::OrviSettingPenInfo& pen) {
    if (m_impl->infoManager) m_impl->infoManager->setSettingPenInfo(pen);
}

void SettingView::setSettingTextInfo(const Orvi::OrviSettingTextInfo& text, int state) {
    if (m_impl->infoManager && state == kGeneralTextState)
        m_impl->infoManager->setSettingTextInfo(text);
}

void SettingView::setSettingRemoverInfo(const Orvi::OrviSettingRemoverInfo& remover) {
    if (m_impl->infoManager) m_impl->infoManager->setSettingRemoverInfo(remover);
}

void SettingView::setSettingSelectionInfo(const Orvi::OrviSettingSelectionInfo& selection) {
    if (m_impl->infoManager) m_impl->infoManager->setSettingSelectionInfo(selection);
}

const Orvi::OrviSettingPenInfo* SettingView::findSettingPenInfo(const QString& name) const {
    return m_impl->infoManager ? m_impl->infoManager->findSettingPenInfo(cstringToAnsi(name))
                               : nullptr;
}

bool SettingView::addSettingPenPresetInfo(const Orvi::OrviSettingPenInfo& preset) {
    return m_impl->infoManager && m_impl->infoManager->addSettingPenPresetInfo(preset);
}

void SettingView::deleteSettingPenPresetInfo(int index) {
    if (m_impl->infoManager) m_impl->infoManager->deleteSettingPenPresetInfo(index);
}

int SettingView::getSettingPenPresetInfoCount() const {
    return m_impl->infoManager ? m_impl->infoManager->getSettingPenPresetInfoCount() : 0;
}

const Orvi::OrviSettingPenInfo* SettingView::getSettingPenPresetInfo(int index) const {
    return m_impl->infoManager ? m_impl->infoManager->getSettingPenPresetInfo(index) : nullptr;
}

void SettingView::setCurrentPresetIndex(int index) {
    if (m_impl->infoManager) m_impl->infoManager->setCurrentPresetIndex(index);
}

void SettingView::setPresetApplied(bool applied) {
    if (m_impl->infoManager) m_impl->infoManager->setPresetApplied(applied);
}

void SettingView::ReloadPenPresetData() {
    if (m_impl->infoManager) m_impl->infoManager->ReloadPenPresetData();
}

}  // namespace ControlCore
