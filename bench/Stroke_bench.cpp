// Strokes: writing and reading a page of 2,000 strokes of 200 points in the compact form (about
// 3.3 MB), against a plain memcpy of the same bytes; and appending 10,000 points with AddPoint,
// against a std::vector of the same records. Each row times both in the same iterations and
// reports their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Runs ours and the baseline one after the other in every iteration and reports the ratio of
// their times (and each one's own time) as counters.
template <class Ours, class Baseline>
void Compare(benchmark::State& state, Ours ours, Baseline baseline) {
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ours();
        const auto middle = Clock::now();
        baseline();
        const auto end = Clock::now();
        oursSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = oursSeconds / baselineSeconds;
    state.counters["ours_us"] = 1e6 * oursSeconds / n;
    state.counters["baseline_us"] = 1e6 * baselineSeconds / n;
}

double Min(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The floor of both page rows: copying the same bytes.
void CopyRecords(const Page& page, std::vector<uint8_t>& out) {
    size_t at = 0;
    for (const auto& r : page.records) {
        std::memcpy(out.data() + at, r.data(), r.size());
        at += r.size();
    }
    benchmark::DoNotOptimize(out.data());
}

// Writing the page's strokes in their byte form (size, then bytes), against memcpy (goal <= 60x).
void BM_StrokeWritePageVsMemcpy(benchmark::State& state) {
    Page& page = ThePage();
    std::vector<uint8_t> out(PageBytes(page));
    std::vector<uint8_t> copy(out.size());
    Compare(
        state,
        [&] {
            size_t at = 0;
            for (const auto& s : page.strokes) {
                const size_t size = static_cast<size_t>(s->GetBinarySize());
                s->GetBinary(out.data() + at);
                at += size;
            }
            benchmark::DoNotOptimize(out.data());
        },
        [&] { CopyRecords(page, copy); });
    state.counters["page_MB"] = static_cast<double>(out.size()) / 1e6;
}
BENCHMARK(BM_StrokeWritePageVsMemcpy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->DisplayAggregatesOnly(true);

// Reading the page's strokes from their byte form, against memcpy (goal <= 15x).
void BM_StrokeReadPageVsMemcpy(benchmark::State& state) {
    Page& page = ThePage();
    std::vector<std::unique_ptr<Orvi::ObjectStroke>> targets;
    for (int i = 0; i < kStrokes; ++i) {
        targets.push_back(std::make_unique<Orvi::ObjectStroke>());
        targets.back()->Construct();
    }
    std::vector<uint8_t> copy(PageBytes(page));
    Compare(
        state,
        [&] {
            for (int i = 0; i < kStrokes; ++i) {
                const auto& r = page.records[static_cast<size_t>(i)];
                targets[static_cast<size_t>(i)]->ApplyBinary(
                    r.data(), 24, static_cast<int>(r.size()), 1.0f, 0, 1080, 1920);
            }
            benchmark::DoNotOptimize(targets.front()->GetPoint());
        },
        [&] { CopyRecords(page, copy); });
}
BENCHMARK(BM_StrokeReadPageVsMemcpy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->DisplayAggregatesOnly(true);

struct PointRecord {
    Orvi::PointF point;
    float pressure;
    int32_t time;
};

constexpr int kAppended = 10000;

// Appending points one at a time, against std::vector::push_back of the same records (goal <= 3x).
void BM_StrokeAddPointVsPushBack(benchmark::State& state) {
    Compare(
        state,
        [] {
            Orvi::ObjectStroke stroke;
            stroke.Construct();
            for (int i = 0; i < kAppended; ++i) {
                stroke.AddPoint(
                    Orvi::PointF{static_cast<float>(i % 500), static_cast<float>(i / 500)}, 0.5f,
                    i);
            }
            benchmark::DoNotOptimize(stroke.GetPoint());
        },
        [] {
            std::vector<PointRecord> points;
            for (int i = 0; i < kAppended; ++i) {
                points.push_back(PointRecord{
                    Orvi::PointF{static_cast<float>(i % 500), static_cast<float>(i / 500)}, 0.5f,
                    i});
            }
            benchmark::DoNotOptimize(points.data());
        });
}
BENCHMARK(BM_StrokeAddPointVsPushBack)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->DisplayAggregatesOnly(true);

}  // namespace
