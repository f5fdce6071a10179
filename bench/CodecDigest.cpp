// Codec_digest: one digest of the streams the encoder writes over the screen corpus, to show that
// a change meant to alter only the encoder's work or scheduling leaves every stream byte for byte
// the same. Every corpus picture at three sizes and six seeds, quantisers 0, 4, 12, 24 and 37,
// presets 1, 3 and 5, packed B, G, R, A and planar layouts, 1 and 4 workers: 7,560 one-picture
// streams, each read back by the decoder (a lossless stream must give the picture back), and
// beside them two-picture streams with prediction (the picture, then a few strokes more; first
// two seeds), and the 28 full pages of the codec benchmark (1080 x 1920, quantisers 0 and 24,
// preset 3, 1 and 4 workers). Prints a digest a picture kind and one for everything (of the
// streams and, apart, of what the decoder made of them); compare the output of two builds. Exits 1
// when a stream does not decode or a lossless one differs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "ScreenCorpus.h"
#include "tovric/Codec.h"
#include "tovric/Decoder.h"
#include "tovric/Encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using screen_corpus::Kind;
using screen_corpus::Picture;

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    void add(const Bytes& b) {
        const uint64_t n = b.size();
        add(reinterpret_cast<const uint8_t*>(&n), sizeof n);
        add(b.data(), b.size());
    }
};

constexpr int kPlanar = tovric::TOVRIC_CS_PLANAR_ALPHA;

// The picture as planes (R, G, B, A) for the planar layout.
struct Planes {
    Bytes p[4];
    explicit Planes(const Picture& pic) {
        const size_t n = static_cast<size_t>(pic.width) * pic.height;
        for (auto& plane : p) plane.resize(n);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c) p[c][i] = pic.px[4 * i + (c < 3 ? 2 - c : 3)];
    }
};

tovric::TovricImageDesc describe(const Picture& pic, Planes& planes, int cs) {
    tovric::TovricImageDesc d{};
    d.width = pic.width;
    d.height = pic.height;
    d.format = cs;
    if (cs == kPlanar) {
        for (int c = 0; c < 4; ++c) {
            d.origin[c] = planes.p[c].data();
            d.row_bytes[c] = pic.width;
            d.rows[c] = pic.height;
        }
    } else {
        d.origin[0] = const_cast<uint8_t*>(pic.px.data());
        d.row_bytes[0] = pic.width * 4;
        d.rows[0] = pic.height;
    }
    return d;
}

struct Case {
    int qp, preset, cs, workers, intra_period;
};

// Encodes `pics` as one stream (each pushed before its header, as the screen caches' writer
// does) with one encoder; returns its units: a header and a picture unit for each picture, or
// the header once when `one_header`.
std::vector<Bytes> encode(const std::vector<Picture>& pics, const Case& c, bool one_header = true) {
    const int w = pics[0].width, h = pics[0].height;
    tovric::TovricThreadOps ops{};
    tovric::tovric_thread_ops_init(&ops, c.workers);
    tovric::TovricEncParams p{1, w, h, 1, c.intra_period, 0, c.qp, 0, c.cs, &ops};
    int err = 0;
    tovric::TovricEncoder* enc = tovric::tovric_enc_create(&p, &err);
    if (!enc) throw std::runtime_error("encoder creation");
    int preset = c.preset, size = 4;
    tovric::tovric_enc_config(enc, tovric::TOVRIC_ENC_SET_PRESET, &preset, &size);
    Bytes out(static_cast<size_t>(tovric::tovric_enc_max_picture_bytes(w, h, c.workers)));
    std::vector<Bytes> units;
    bool ok = true;
    for (size_t i = 0; ok && i < pics.size(); ++i) {
        Planes planes(pics[i]);
        tovric::TovricImageDesc d = describe(pics[i], planes, c.cs);
        tovric::TovricBufferDesc ob{out.data(), static_cast<int32_t>(out.size())};
        tovric::TovricEncStat st{};
        ok = tovric::tovric_enc_push(enc, &d) >= 0;
        if (ok && (i == 0 || !one_header)) {
            ok = tovric::tovric_enc_encode_header(enc, &ob, &st) >= 0;
            if (ok) units.emplace_back(out.begin(), out.begin() + st.bytes);
        }
        ok = ok && tovric::tovric_enc_encode_picture(enc, &ob, &st) >= 0;
        if (ok) units.emplace_back(out.begin(), out.begin() + st.bytes);
    }
    tovric::tovric_enc_delete(enc);
    tovric::tovric_thread_ops_clear(&ops);
    if (!ok) throw std::runtime_error("encode");
    return units;
}

// Decodes the units with one worker; the packed B, G, R, A pixels of each picture.
std::vector<Bytes> decode(const std::vector<Bytes>& units, int w, int h) {
    tovric::TovricThreadOps ops{};
    tovric::tovric_thread_ops_init(&ops, 1);
    tovric::TovricDecParams p{1, &ops};
    int err = 0;
    tovric::TovricDecoder* dec = tovric::tovric_dec_create(&p, &err);
    if (!dec) throw std::runtime_error("decoder creation");
    std::vector<Bytes> pictures;
    bool ok = true;
    for (size_t i = 0; ok && i < units.size(); ++i) {
        tovric::TovricBufferDesc in{const_cast<uint8_t*>(units[i].data()),
                                    static_cast<int32_t>(units[i].size())};
        tovric::TovricDecodeStat st{};
        ok = tovric::tovric_dec_decode(dec, &in, &st) >= 0;
        if (!ok || i == 0) continue;
        Bytes px(static_cast<size_t>(w) * h * 4);
        tovric::TovricImageDesc d{};
        d.format = tovric::TOVRIC_CS_BGRA;
        d.row_bytes[0] = w * 4;
        d.rows[0] = h;
        d.origin[0] = px.data();
        ok = st.picture_number >= 0 && tovric::tovric_dec_pull(dec, &d) == 0;
        pictures.push_back(std::move(px));
    }
    tovric::tovric_dec_delete(dec);
    tovric::tovric_thread_ops_clear(&ops);
    if (!ok) throw std::runtime_error("decode");
    return pictures;
}

// Equal where a reader sees it: the planar layout without alpha has none to compare, and colour
// under alpha 0 is not seen.
bool same_picture(const Picture& a, const Bytes& b) {
    for (size_t i = 0; i < a.px.size(); i += 4) {
        if (a.px[i + 3] != b[i + 3]) return false;
        if (a.px[i + 3] != 0 && std::memcmp(&a.px[i], &b[i], 3) != 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "page") == 0) {
        for (Kind k : screen_corpus::kAllKinds) {
            if (std::strcmp(argv[2], screen_corpus::name(k)) != 0) continue;
            // One encoder for every picture, a header before each, as the benchmark keeps it.
            const std::vector<Picture> pages(static_cast<size_t>(std::max(1, std::atoi(argv[5]))),
                                             screen_corpus::make(k, 1080, 1920, 2024));
            const Case c{std::atoi(argv[3]), 3, tovric::TOVRIC_CS_BGRA, std::atoi(argv[4]), 1};
            size_t bytes = 0;
            for (const Bytes& u : encode(pages, c, false)) bytes += u.size();
            std::printf("%zu bytes\n", bytes);
            return 0;
        }
        std::printf("no picture kind %s\n", argv[2]);
        return 1;
    }
    const int sizes[][2] = {{96, 64}, {333, 250}, {640, 480}};
    const int qps[] = {0, 4, 12, 24, 37};
    const int presets[] = {1, 3, 5};
    const int layouts[] = {tovric::TOVRIC_CS_BGRA, kPlanar};
    Fnv all_streams, all_pixels;
    int encodes = 0, failures = 0;
    for (Kind k : screen_corpus::kAllKinds) {
        Fnv streams, pixels;
        int count = 0;
        for (const auto& s : sizes)
            for (uint32_t seed = 0; seed < 6; ++seed) {
                const std::vector<Picture> one{screen_corpus::make(k, s[0], s[1], seed)};
                // The same picture, then with a few strokes more (the second is predicted).
                std::vector<Picture> two{one[0], one[0]};
                std::mt19937 rng(seed + 100);
                screen_corpus::strokes(two[1], 3, rng);
                for (int qp : qps)
                    for (int preset : presets)
                        for (int cs : layouts)
                            for (int workers : {1, 4})
                                for (int predicted = 0; predicted < (seed < 2 ? 2 : 1);
                                     ++predicted) {
                                    const std::vector<Picture>& pics = predicted ? two : one;
                                    const Case c{qp, preset, cs, workers, predicted ? 0 : 1};
                                    try {
                                        const std::vector<Bytes> units = encode(pics, c);
                                        for (const Bytes& u : units) streams.add(u);
                                        const std::vector<Bytes> back = decode(units, s[0], s[1]);
                                        for (size_t i = 0; i < back.size(); ++i) {
                                            pixels.add(back[i]);
                                            if (qp == 0 && cs != kPlanar &&
                                                !same_picture(pics[i], back[i])) {
                                                std::printf("lossless differs: %s %dx%d seed %u\n",
                                                            screen_corpus::name(k), s[0], s[1],
                                                            seed);
                                                ++failures;
                                            }
                                        }
                                    } catch (const std::exception& e) {
                                        std::printf("%s: %s %dx%d seed %u qp %d preset %d\n",
                                                    e.what(), screen_corpus::name(k), s[0], s[1],
                                                    seed, qp, preset);
                                        ++failures;
                                    }
                                    if (!predicted) ++encodes;
                                    ++count;
                                }
            }
        std::printf("%-16s %5d streams %016llx decoded %016llx\n", screen_corpus::name(k), count,
                    static_cast<unsigned long long>(streams.h),
                    static_cast<unsigned long long>(pixels.h));
        all_streams.add(reinterpret_cast<const uint8_t*>(&streams.h), sizeof streams.h);
        all_pixels.add(reinterpret_cast<const uint8_t*>(&pixels.h), sizeof pixels.h);
    }
    Fnv pages;
    for (Kind k : screen_corpus::kAllKinds) {
        const std::vector<Picture> page{screen_corpus::make(k, 1080, 1920, 2024)};
        for (int qp : {0, 24})
            for (int workers : {1, 4}) {
                try {
                    const std::vector<Bytes> units =
                        encode(page, Case{qp, 3, tovric::TOVRIC_CS_BGRA, workers, 1});
                    for (const Bytes& u : units) pages.add(u);
                    const std::vector<Bytes> back = decode(units, 1080, 1920);
                    if (qp == 0 && !same_picture(page[0], back[0])) {
                        std::printf("lossless differs: %s page\n", screen_corpus::name(k));
                        ++failures;
                    }
                } catch (const std::exception& e) {
                    std::printf("%s: %s page\n", e.what(), screen_corpus::name(k));
                    ++failures;
                }
            }
    }
    std::printf("pages            %5d streams %016llx\n", 28,
                static_cast<unsigned long long>(pages.h));
    all_streams.add(reinterpret_cast<const uint8_t*>(&pages.h), sizeof pages.h);
    std::printf("all: %d one-picture encodes, streams %016llx decoded %016llx, %d failures\n",
                encodes, static_cast<unsigned long long>(all_streams.h),
                static_cast<unsigned long long>(all_pixels.h), failures);
    return failures ? 1 : 0;
}
