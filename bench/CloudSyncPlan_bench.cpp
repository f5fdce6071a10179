// Sync planning against 10,000 keys: the client's planning (an index by key) against the plain
// nested scan of every local entry for every listed key, and merging 200 listing pages kept
// parsed against re-reading the merged text for every page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "KeyValue/KeyValue.h"
#include "SyncPlan/SyncPlan.h"

namespace {

constexpr int kKeys = 10000;
constexpr int kPageSize = 50;

// The offset of 100000 keeps six digits for each i below kKeys, so keys have equal length and
// their text order is their numeric order.
std::string Key(int i) {
    return "DATASYNC_KAVEL3_dev_" + std::to_string(100000 + i);
}

// Local notes: every key, a third newer here, a third older, every tenth deleted.
Json::Value LocalData() {
    Json::Value root(Json::arrayValue);
    for (int i = 0; i < kKeys; ++i) {
        Json::Value v;
        v["localId"] = "L" + std::to_string(i);
        v["syncKey"] = Key(i);
        // Listed keys all carry 1001, so i % 3 decides the case: 0 is older here (1000), 1 is
        // equal, 2 is newer (1002).
        v["timestamp"] = Json::UInt64(1000 + i % 3);
        v["deleted"] = i % 10 == 0;
        root.append(v);
    }
    return root;
}

std::vector<std::string> Pages() {
    std::vector<std::string> pages;
    for (int first = 0; first < kKeys; first += kPageSize) {
        Json::Value page;
        page["rcode"] = 0;
        page["list"] = Json::Value(Json::arrayValue);
        // Stays within kKeys only while kKeys is a multiple of kPageSize; 10000 / 50 gives 200
        // full pages.
        for (int i = first; i < first + kPageSize; ++i) {
            Json::Value e;
            e["key"] = Key(i);
            e["timestamp"] = Json::UInt64(1001);
            e["deleted"] = i % 7 == 0;
            e["size"] = 1000;
            page["list"].append(e);
        }
        // The last page starts at 9950 and gets no nextKey, since 9950 + 50 is not below kKeys.
        if (first + kPageSize < kKeys) page["nextKey"] = Key(first + kPageSize);
        page["maxTimestamp"] = Json::UInt64(1001);
        pages.push_back(cloud::json::styled(page));
    }
    return pages;
}

cloud::MergedListing Merged(const std::vector<std::string>& pages) {
    cloud::MergedListing merged;
    for (const auto& p : pages) cloud::insert_meta_data(p, merged);
    return merged;
}

void BM_PlanIndexed(benchmark::State& state) {
    const Json::Value local = LocalData();
    const cloud::MergedListing merged = Merged(Pages());
    // Both inputs are built before the loop, so only the planning is timed; the lists start empty
    // in each iteration.
    for (auto _ : state) {
        cloud::sync_output_lists lists;
        cloud::make_output_list(local, merged, lists);
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_PlanIndexed)->Unit(benchmark::kMillisecond);

// The same rules as a scan of the whole other side for every entry.
void BM_PlanNestedScan(benchmark::State& state) {
    const Json::Value localJson = LocalData();
    cloud::kvs_key_list listing;
    cloud::read_key_listing(Merged(Pages()).root, listing);
    const std::vector<cloud::kvs_key_info> server(listing.entries.begin(), listing.entries.end());
    // Flattened outside the timed loop, so the scan below compares plain structs and pays for no
    // JSON lookups.
    std::vector<cloud::local_sync_info> local;
    for (const auto& v : localJson)
        local.push_back({v["localId"].asString(), v["syncKey"].asString(),
                         v["timestamp"].asUInt64(), v["deleted"].asBool()});
    for (auto _ : state) {
        cloud::sync_output_lists out;
        for (const auto& l : local) {
            // A note without a sync key has nothing to match in the listing and is uploaded
            // outright; LocalData gives every note a key, so this stays idle here.
            if (l.syncKey.empty() && !l.localId.empty()) {
                out.uploadList.push_back(l.localId);
                continue;
            }
            // No break on a match: 10,000 x 10,000 key comparisons. Note 2 (1002 against 1001) is
            // uploaded; note 20 is as new but deleted, so it is left to the second pass.
            for (const auto& s : server)
                if (s.key == l.syncKey && l.timestamp > s.timestamp && !l.deleted)
                    out.uploadList.push_back(l.localId);
        }
        for (const auto& s : server) {
            bool matched = false, stopped = false;
            for (const auto& l : local) {
                if (l.syncKey != s.key) continue;
                // The listed side is newer: key 3 is downloaded, while key 21, deleted there (21 %
                // 7 == 0), goes to toDeleteList.
                if (s.timestamp > l.timestamp) {
                    (s.deleted ? out.toDeleteList : out.downloadList).push_back(s.key);
                    stopped = true;
                    break;
                }
                // A newer local deletion: key 20 goes to deletedList; key 140 is already deleted
                // on both sides and needs no entry.
                if (l.timestamp > s.timestamp && l.deleted) {
                    if (!s.deleted) out.deletedList.push_back(s.key);
                    // The break skips matched, so without this flag key 20 would also be
                    // downloaded below.
                    stopped = true;
                    break;
                }
                // Equal times, or a newer live note that the first pass uploaded.
                matched = true;
            }
            if (!stopped && !matched && !s.deleted) out.downloadList.push_back(s.key);
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PlanNestedScan)->Unit(benchmark::kMillisecond);

void BM_MergePagesParsed(benchmark::State& state) {
    const std::vector<std::string> pages = Pages();
    for (auto _ : state) benchmark::DoNotOptimize(Merged(pages));
}
BENCHMARK(BM_MergePagesParsed)->Unit(benchmark::kMillisecond);

// Merging the way a text-only merge must: parse the merged text, append, write it back.
void BM_MergePagesReread(benchmark::State& state) {
    const std::vector<std::string> pages = Pages();
    for (auto _ : state) {
        std::string merged;
        for (const auto& p : pages) {
            if (merged.empty()) {
                merged = p;
                continue;
            }
            // A fresh listing per page, so the merged text is parsed again each time: 50 x (1 +
            // ... + 199) = 995,000 entries re-read for 10,000 keys.
            cloud::MergedListing m;
            cloud::insert_meta_data(merged, m);
            cloud::insert_meta_data(p, m);
            merged = cloud::json::styled(m.root);
        }
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_MergePagesReread)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
