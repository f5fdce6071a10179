// Strokes: writing and reading a page of 2,000 strokes of 200 points in the compact form, against
// a plain memcpy of the same bytes; and appending 10,000 points with AddPoint, against a
// std::vector of the same records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "orvi/ObjectStroke.h"

namespace {

constexpr int kStrokes = 2000;
constexpr int kPoints = 200;

// A handwriting-like stroke: small steps along a curve, rising and falling pressure.
std::unique_ptr<Orvi::ObjectStroke> MakeStroke(int seed) {
    std::vector<Orvi::PointF> points(kPoints);
    std::vector<float> pressures(kPoints);
    std::vector<int32_t> times(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const float t = static_cast<float>(i) * 0.05f + static_cast<float>(seed);
        points[i] = Orvi::PointF{100 + 40 * std::cos(t) + 0.7f * static_cast<float>(i),
                                 200 + 30 * std::sin(1.3f * t) + static_cast<float>(seed % 50)};
        pressures[i] = 0.4f + 0.3f * std::sin(0.07f * static_cast<float>(i));
        times[i] = 8 * i;
    }
    auto stroke = std::make_unique<Orvi::ObjectStroke>();
    stroke->Construct(nullptr, points.data(), pressures.data(), times.data(), kPoints);
    return stroke;
}

struct Page {
    Page() {
        for (int i = 0; i < kStrokes; ++i) strokes.push_back(MakeStroke(i));
        for (const auto& s : strokes) {
            std::vector<uint8_t> record(static_cast<size_t>(s->GetBinarySize()));
            s->GetBinary(record.data());
            records.push_back(std::move(record));
        }
    }
    std::vector<std::unique_ptr<Orvi::ObjectStroke>> strokes;
    std::vector<std::vector<uint8_t>> records;
};

Page& ThePage() {
    static Page page;
    return page;
}

size_t PageBytes(const Page& page) {
    size_t total = 0;
    for (const auto& r : page.records) total += r.size();
    return total;
}

void BM_StrokeWritePage(benchmark::State& state) {
    Page& page = ThePage();
    std::vector<uint8_t> out(PageBytes(page));
    for (auto _ : state) {
        size_t at = 0;
        for (const auto& s : page.strokes) {
            s->GetBinary(out.data() + at);
            at += static_cast<size_t>(s->GetBinarySize());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_StrokeWritePage)->Unit(benchmark::kMillisecond);

void BM_StrokeReadPage(benchmark::State& state) {
    Page& page = ThePage();
    std::vector<std::unique_ptr<Orvi::ObjectStroke>> targets;
    for (int i = 0; i < kStrokes; ++i) {
        targets.push_back(std::make_unique<Orvi::ObjectStroke>());
        targets.back()->Construct();
    }
    for (auto _ : state) {
        for (int i = 0; i < kStrokes; ++i) {
            const auto& r = page.records[static_cast<size_t>(i)];
            targets[static_cast<size_t>(i)]->ApplyBinary(r.data(), 24, static_cast<int>(r.size()),
                                                         1.0f, 0, 1080, 1920);
        }
        benchmark::DoNotOptimize(targets.front()->GetPoint());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PageBytes(page)));
}
BENCHMARK(BM_StrokeReadPage)->Unit(benchmark::kMillisecond);

// The floor: copying the same bytes.
void BM_StrokePageMemcpy(benchmark::State& state) {
    Page& page = ThePage();
    std::vector<uint8_t> out(PageBytes(page));
    for (auto _ : state) {
        size_t at = 0;
        for (const auto& r : page.records) {
            std::memcpy(out.data() + at, r.data(), r.size());
            at += r.size();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_StrokePageMemcpy)->Unit(benchmark::kMillisecond);

void BM_StrokeAddPoint(benchmark::State& state) {
    for (auto _ : state) {
        Orvi::ObjectStroke stroke;
        stroke.Construct();
        for (int i = 0; i < 10000; ++i) {
            stroke.AddPoint(Orvi::PointF{static_cast<float>(i % 500), static_cast<float>(i / 500)},
                            0.5f, i);
        }
        benchmark::DoNotOptimize(stroke.GetPoint());
    }
}
BENCHMARK(BM_StrokeAddPoint)->Unit(benchmark::kMicrosecond);

struct PointRecord {
    Orvi::PointF point;
    float pressure;
    int32_t time;
};

void BM_VectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<PointRecord> points;
        for (int i = 0; i < 10000; ++i) {
            points.push_back(PointRecord{
                Orvi::PointF{static_cast<float>(i % 500), static_cast<float>(i / 500)}, 0.5f, i});
        }
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMicrosecond);

}  // namespace
