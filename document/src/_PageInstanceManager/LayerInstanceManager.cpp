/*
 * Forwards each call to one process-wide InstanceRegistry of layers and returns its results
 * unchanged, so a layer without a count gives a plain false.
 */
#include "_PageInstanceManager/LayerInstanceManager.h"

#include "_ObjectInstanceManager/InstanceRegistry.h"

namespace Orvi {

namespace {

// Made on first use and kept for the life of the process.
Doc::InstanceRegistry<LayerDoc>& Layers() {
    static auto* registry = new Doc::InstanceRegistry<LayerDoc>();
    return *registry;
}

}  // namespace

void LayerInstanceManager::SetCallback(DeleteCallback callback) {
    Layers().SetCallback(callback);
}

LayerInstanceManager::DeleteCallback LayerInstanceManager::GetCallback() {
    return Layers().GetCallback();
}

bool LayerInstanceManager::Bind(LayerDoc* layer) {
    return Layers().Bind(layer);
}

bool LayerInstanceManager::Release(LayerDoc* layer) {
    // The last release deletes the layer before returning unless the registry is locked, so the
    // pointer may be dead afterwards.
    return Layers().Release(layer, true);
}

bool LayerInstanceManager::Remove(LayerDoc* layer) {
    return Layers().Remove(layer);
}

bool LayerInstanceManager::IsExist(LayerDoc* layer) {
    return Layers().IsExist(layer);
}

void LayerInstanceManager::Clear() {
    Layers().Clear();
}

void LayerInstanceManager::Lock() {
    Layers().Lock();
}

void LayerInstanceManager::Unlock() {
    // After two Locks the first Unlock only lowers the depth from 2 to 1; the second deletes the
    // queued layers.
    Layers().Unlock();
}

}  // namespace Orvi
