// The zip layer: the traditional cipher, and archives written into a stream.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZipArchives.h"
#include "_Zip/PkwareCipher.h"
#include "orvi/ByteArrayOutputStream.h"

using namespace Orvi;
using namespace kavel_test;
using namespace zip_test;

namespace {

TEST(PkwareCipher, RoundTripsAndHeaderCarriesTheCrc) {
    Doc::PkwareCipher enc("secret");
    uint8_t header[12];
    ASSERT_TRUE(enc.MakeHeader(0xA1B2C3D4u, header));
    std::string text = "the quick brown fox";
    std::vector<uint8_t> data(text.begin(), text.end());
    enc.Encrypt(data.data(), data.size());
    EXPECT_NE(std::string(data.begin(), data.end()), text);

    Doc::PkwareCipher dec("secret");
    dec.Decrypt(header, 12);
    EXPECT_EQ(header[10], 0xB2);
    EXPECT_EQ(header[11], 0xA1);
    dec.Decrypt(data.data(), data.size());
    EXPECT_EQ(std::string(data.begin(), data.end()), text);

    // Two headers of one entry differ: the random bytes come from the system's random source.
    Doc::PkwareCipher a("pw"), b("pw");
    uint8_t h1[12], h2[12];
    ASSERT_TRUE(a.MakeHeader(0, h1));
    ASSERT_TRUE(b.MakeHeader(0, h2));
    EXPECT_NE(std::memcmp(h1, h2, 10), 0);
}

TEST(ZipLayer, StreamArchiveStartsWhereTheStreamStands) {
    TempDir dir;
    MakeNoteFolder(dir / "note");
    ByteArrayOutputStream out;
    ASSERT_TRUE(out.Construct(0));
    uint8_t prefix[5] = {'H', 'E', 'L', 'L', 'O'};
    ASSERT_EQ(out.Write(prefix, 5), 5);
    ASSERT_TRUE(PackFolder(dir / "note", &out, "pw"));
    EXPECT_EQ(out.Tell(), out.GetByteArraySize());  // left just after the end record
    std::string bytes = StreamBytes(out);
    WriteFile(dir / "p.zip", bytes);
    EXPECT_EQ(Shell("unzip -qq -t -P pw " + Q(dir / "p.zip") + " >/dev/null 2>&1"), 0);
}

}  // namespace
