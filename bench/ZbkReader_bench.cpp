// Reading the parts of a 500-page notebook package (every page with a drawing object, a text box
// of three runs and a page-level line), against one memchr pass for '<' over the same bytes
// already in memory. The ratio is the reader's cost per byte over the plainest scan there is.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ZbkPackageReader/ZbkPackageReader.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace {

namespace fs = std::filesystem;
using namespace ZbkConvert;

struct Package {
    std::string folder;
    std::vector<std::string> parts;  // the bytes of every part file
    size_t bytes = 0;
    Package() = default;
    Package(Package&& o) noexcept
        : folder(std::exchange(o.folder, {})), parts(std::move(o.parts)), bytes(o.bytes) {}
    Package& operator=(Package&&) = delete;
    ~Package() {
        // The package's folder goes with the run.
        std::error_code error;
        if (!folder.empty()) fs::remove_all(folder, error);
    }
};

void Write(const std::string& path, const std::string& bytes, Package& p) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    p.parts.push_back(bytes);
    p.bytes += bytes.size();
}

const Package& Shared() {
    static const Package package = [] {
        Package p;
        std::string dir = (fs::temp_directory_path() / "zbk-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        p.folder = dir + "/";
        std::ostringstream doc;
        doc << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kv:document>\n";
        for (int i = 0; i < 500; ++i) {
            doc << "<kv:page><kv:pagePr kv:masterPgFlag=\"1\" kv:masterPgNum=\"" << i % 4
                << "\"/><kv:pgSz kv:w=\"1600\" kv:h=\"2560\"/><kv:pgMar kv:top=\"10\" "
                   "kv:right=\"10\" kv:bottom=\"10\" kv:left=\"10\"/><kv:DrawHistory r:id=\"rId"
                << i + 1 << "\"/></kv:page>\n"
                << "<kv:KavelObj kv:type=\"5\" kv:insertimagetype=\"0\"><v:shapetype id=\"t202\"/>"
                   "<v:shape id=\"o"
                << i << "\" type=\"#t202\" style=\"position:absolute;left:12pt;margin-left:" << i
                << ".5pt;margin-top:40pt;width:300pt;height:120pt;rotation:0\" "
                   "stroked=\"t\" strokecolor=\"#0f0\" strokeweight=\"2\" filled=\"f\">"
                   "<v:stroke linestyle=\"single\"/><v:textbox style=\"mso-fit:t\" "
                   "inset=\"1,2,3,4\">"
                   "<kv:l kv:sStyle=\"style1\" kv:pStyle=\"pst2\"><kv:r "
                   "kv:rStyle=\"1\"><kv:t>Meeting "
                   "notes &amp; plans for page "
                << i
                << "</kv:t></kv:r><kv:r kv:rStyle=\"2\"><kv:t> with &lt;emphasis&gt;</kv:t>"
                   "</kv:r><kv:r><kv:paraend /></kv:r></kv:l></v:textbox></v:shape>"
                   "</kv:KavelObj>\n"
                << "<kv:l kv:bulletID=\"1\"><kv:r><kv:bulletText>1.</kv:bulletText><kv:t>A "
                   "line of the page itself</kv:t></kv:r></kv:l>\n";
        }
        doc << "</kv:document>\n";
        Write(p.folder + "kavel/kavel.xml", doc.str(), p);
        std::ostringstream rels;
        rels << "<Relationships>";
        for (int i = 0; i < 500; ++i)
            rels << "<Relationship Id=\"rId" << i + 1
                 << "\" Type=\"drawhistory\" Target=\"history/page" << i << ".xml\"/>";
        rels << "</Relationships>";
        Write(p.folder + "kavel/_rels/kavel.xml.rels", rels.str(), p);
        Write(p.folder + "kavel/font.xml",
              "<kv:fonts><kv:font kv:name=\"Sans\"></kv:font></kv:fonts>", p);
        Write(p.folder + "kavel/settings.xml",
              "<kv:settings><kv:zoom kv:percent=\"100\"/></kv:settings>", p);
        Write(p.folder + "kavel/styles.xml",
              "<kv:styles><kv:pPr><kv:jc kv:val=\"left\"/></kv:pPr><kv:rPr><kv:b "
              "/></kv:rPr></kv:styles>",
              p);
        return p;
    }();
    return package;
}

// One read of the package, as the program makes it; false if it did not read all its pages.
bool ReadOnce(const Package& p) {
    ZbkPackageReader reader;
    const bool ok = openZbkPackage(reader, p.folder) && reader.package->document.pageCount == 500;
    benchmark::DoNotOptimize(reader.package.get());
    closeZbkPackage(reader);
    return ok;
}

void BM_ReadPackage(benchmark::State& state) {
    const Package& p = Shared();
    for (auto _ : state)
        if (!ReadOnce(p)) state.SkipWithError("not read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes));
}
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond);

size_t MemchrTags(const Package& p) {
    size_t tags = 0;
    for (const std::string& part : p.parts) {
        const char* at = part.data();
        const char* end = part.data() + part.size();
        while ((at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at))))) {
            ++tags;
            ++at;
        }
    }
    return tags;
}

void BM_MemchrBaseline(benchmark::State& state) {
    const Package& p = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(MemchrTags(p));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes));
}
BENCHMARK(BM_MemchrBaseline)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The read and the memchr pass by turns, the order swapped every iteration, so that both sides
// meet the same moments of a machine whose load changes: the two rows above run in different
// windows of time. It reports each side's fastest and median time, the ratios of those, and the
// median of each iteration's own ratio.
void BM_ReadPackageByTurns(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Package& p = Shared();
    std::vector<double> reads, scans, pairs;
    for (auto _ : state) {
        double read = 0, scan = 0;
        for (int side = 0; side < 2; ++side) {
            const bool readNow = (side == 0) == (reads.size() % 2 == 0);
            const auto t0 = Clock::now();
            if (readNow) {
                if (!ReadOnce(p)) state.SkipWithError("not read");
                read = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            } else {
                benchmark::DoNotOptimize(MemchrTags(p));
                scan = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
        }
        reads.push_back(read);
        scans.push_back(scan);
        pairs.push_back(scan > 0 ? read / scan : 0);
    }
    const double readMin = *std::min_element(reads.begin(), reads.end());
    const double scanMin = *std::min_element(scans.begin(), scans.end());
    state.counters["read_min_ms"] = readMin;
    state.counters["read_med_ms"] = Median(reads);
    state.counters["memchr_min_ms"] = scanMin;
    state.counters["memchr_med_ms"] = Median(scans);
    state.counters["ratio_min"] = scanMin > 0 ? readMin / scanMin : 0;
    state.counters["ratio_med"] = Median(scans) > 0 ? Median(reads) / Median(scans) : 0;
    state.counters["ratio_pair_med"] = Median(pairs);
}
BENCHMARK(BM_ReadPackageByTurns)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_ScanOnly(benchmark::State& state) {
    const Package& p = Shared();
    ZbkConvert::ZbkTagHandlers none;
    for (auto _ : state) {
        int r = ZbkConvert::scanZbkFile(p.folder + "kavel/kavel.xml", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ScanOnly)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// The relationship part alone (500 "<Relationship .../>" tags), against one memchr pass for '<'
// over its bytes in memory.
void BM_ReadRelations(benchmark::State& state) {
    const Package& p = Shared();
    const std::string path = p.folder + "kavel/_rels/kavel.xml.rels";
    for (auto _ : state) {
        ZbkConvert::ZbkRelationList list;
        ZbkConvert::parseZbkRelations(path, list);
        if (list.targets.size() != 500) state.SkipWithError("not read");
        benchmark::DoNotOptimize(list.targets.bytes());
    }
}
BENCHMARK(BM_ReadRelations)->Unit(benchmark::kMicrosecond);

void BM_MemchrRelations(benchmark::State& state) {
    const std::string& part = Shared().parts[1];
    for (auto _ : state) {
        size_t tags = 0;
        const char* at = part.data();
        const char* const end = part.data() + part.size();
        while ((at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at))))) {
            ++tags;
            ++at;
        }
        benchmark::DoNotOptimize(tags);
    }
}
BENCHMARK(BM_MemchrRelations)->Unit(benchmark::kMicrosecond);
}  // namespace
