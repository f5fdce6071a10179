// Containers and layers at size: appending a list of objects to a container (one refit), grouping
// and ungrouping the whole of a layer, and walking an object list through a cursor against the
// plain index loop a caller would otherwise write (which starts from the front every time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "ObjectList/ListWalk.h"
#include "PageDoc/LayerDoc.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"

namespace {

// Registered strokes the benchmark holds itself, so that containers and layers that let go of
// them do not delete them.
struct Strokes {
    explicit Strokes(int count) {
        list.Construct();
        for (int i = 0; i < count; ++i) {
            auto* stroke = new Orvi::ObjectStroke();
            stroke->Construct();
            if (!Orvi::ObjectInstanceManager::Bind(stroke)) std::abort();
            objects.push_back(stroke);
            list.Add(stroke);
        }
    }
    ~Strokes() {
        for (Orvi::ObjectBase* object : objects) Orvi::ObjectInstanceManager::Release(object, true);
    }
    std::vector<Orvi::ObjectBase*> objects;
    Orvi::ObjectList list;
};

void BM_ContainerAppendList(benchmark::State& state) {
    Strokes strokes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Orvi::ObjectContainer container;
        container.Construct();
        if (!container.AppendObject(&strokes.list)) state.SkipWithError("append failed");
        benchmark::DoNotOptimize(container.GetObjectCount(true));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ContainerAppendList)->RangeMultiplier(4)->Range(1 << 10, 0xFFFE)->Complexity();

void BM_LayerGroupAndUngroupAll(benchmark::State& state) {
    Strokes strokes(static_cast<int>(state.range(0)));
    auto* layer = new Orvi::LayerDoc();
    layer->Construct(1);
    Orvi::LayerInstanceManager::Bind(layer);
    layer->AppendObjectList(&strokes.list);
    for (auto _ : state) {
        Orvi::ObjectContainer* group = layer->GroupObject(layer->GetObjectList(), false);
        if (!group || !layer->UngroupObject(group, false)) state.SkipWithError("group failed");
    }
    Orvi::LayerInstanceManager::Release(layer);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayerGroupAndUngroupAll)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 0xFFFE)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_ListWalkByCursor(benchmark::State& state) {
    Strokes strokes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int visible = 0;
        Orvi::Doc::ForEachObject(strokes.list, [&](Orvi::ObjectBase* object) {
            visible += object->IsVisible() ? 1 : 0;
        });
        benchmark::DoNotOptimize(visible);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListWalkByCursor)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

void BM_ListWalkByIndex(benchmark::State& state) {
    Strokes strokes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int visible = 0;
        for (int i = 0; i < strokes.list.GetCount(); ++i) {
            visible += strokes.list.Get(i)->IsVisible() ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListWalkByIndex)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

}  // namespace
