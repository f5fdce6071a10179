// The Bundle byte form: writing and reading the extra data of a typical page object, against a
// plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "orvi/Bundle.h"
#include "orvi/String.h"

namespace {

// An object's extra data as the program keeps it: a type and a few flags, some texts, a tag
// list and a small binary blob.
void FillTypical(Orvi::Bundle& b) {
    // Callers pass a bundle that has only been default-constructed; constructing it is done here,
    // before the first value goes in.
    b.Construct();
    auto put = [&b](const char* key, int value) {
        Orvi::String k;
        k.Construct(key);
        b.PutInt(&k, value);
    };
    auto putText = [&b](const char* key, const char* value) {
        Orvi::String k, v;
        k.Construct(key);
        v.Construct(value);
        b.PutString(&k, &v);
    };
    put("Type", 3);
    put("Version", 2);
    put("Locked", 0);
    put("Color", 0x00FF8040);
    putText("Title", "Meeting notes, second floor");
    putText("Link", "https://example.com/some/longer/path?id=1234567");
    // Two letters outside ASCII, each two bytes in UTF-8. Both escapes end at the following l,
    // which is not a hex digit; a letter from a to f there would be taken into the escape.
    putText("Author", "Jo\xc3\xabl M\xc3\xbcller");
    Orvi::String key, tags[5];
    key.Construct("Tags");
    const char* names[] = {"work", "todo", "project-x", "follow-up", "2026"};
    for (int i = 0; i < 5; ++i) tags[i].Construct(names[i]);
    b.PutStringArray(&key, tags, 5);
    std::vector<unsigned char> blob(256);
    // The cast keeps the low byte, so values wrap: i = 37 gives 259, stored as 3. As 7 is odd, the
    // 256 bytes are all different.
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<unsigned char>(i * 7);
    Orvi::String blobKey;
    blobKey.Construct("Thumb");
    b.PutByteArray(&blobKey, blob.data(), static_cast<int>(blob.size()));
}

void BM_BundleWrite(benchmark::State& state) {
    Orvi::Bundle b;
    FillTypical(b);
    // The bundle does not change after this, so one buffer of this size serves every iteration.
    std::vector<unsigned char> out(static_cast<size_t>(b.GetBinarySize()));
    for (auto _ : state) {
        // Asking for the size is timed with the write, as a caller needs it to provide the buffer.
        const int size = b.GetBinarySize();
        benchmark::DoNotOptimize(size);
        b.GetBinary(out.data(), out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_BundleWrite);

void BM_BundleRead(benchmark::State& state) {
    Orvi::Bundle source;
    FillTypical(source);
    std::vector<unsigned char> form(static_cast<size_t>(source.GetBinarySize()));
    source.GetBinary(form.data(), form.size());
    for (auto _ : state) {
        // A new bundle each time, so its construction and destruction are part of the read time.
        Orvi::Bundle b;
        b.Construct();
        if (!b.ApplyBinary(form.data(), form.size())) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(b);
    }
    // Counted in bytes of the same form as in the other two benchmarks, so their rates compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(form.size()));
}
BENCHMARK(BM_BundleRead);

void BM_MemcpySameBytes(benchmark::State& state) {
    Orvi::Bundle source;
    FillTypical(source);
    std::vector<unsigned char> form(static_cast<size_t>(source.GetBinarySize()));
    source.GetBinary(form.data(), form.size());
    std::vector<unsigned char> out(form.size());
    for (auto _ : state) {
        std::memcpy(out.data(), form.data(), form.size());
        // Makes the compiler treat the copied bytes as read, so the memcpy is not removed.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(form.size()));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace
