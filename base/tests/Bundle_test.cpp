#include "orvi/Bundle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/String.h"

namespace {

using kavel_test::Units;
using kavel_test::Utf8;
using Orvi::Bundle;
using Orvi::Error;
using Orvi::String;
using Bytes = std::vector<uint8_t>;

// A constructed String that stands where the operations take a const String*.
class Text {
public:
    explicit Text(const char* utf8) { EXPECT_TRUE(s_.Construct(utf8)); }
    explicit Text(const char16_t* units) {
        EXPECT_TRUE(s_.Construct(reinterpret_cast<const unsigned short*>(units)));
    }
    operator const String*() const { return &s_; }
    String* get() { return &s_; }

private:
    String s_;
};

// Builds an expected byte form field by field.
class Form {
public:
    Form& u8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    Form& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Form& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Form& key(const std::string& k) {
        u16(uint16_t(k.size() + 1));
        for (char c : k) u8(uint8_t(c));
        return u8(0);
    }
    Form& text(const std::u16string& s) {
        u16(uint16_t(s.size()));
        for (char16_t c : s) u16(c);
        return *this;
    }
    Form& raw(const Bytes& more) {
        b_.insert(b_.end(), more.begin(), more.end());
        return *this;
    }
    const Bytes& bytes() const { return b_; }

private:
    Bytes b_;
};

Bytes Binary(const Bundle& b) {
    const int size = b.GetBinarySize();
    EXPECT_GE(size, 0);
    Bytes out(static_cast<size_t>(size ? size : 1), 0xCC);
    EXPECT_TRUE(b.GetBinary(out.data(), out.size()));
    return out;
}

void ClearBundleError() {
    Error::SetError(0);
}

TEST(Bundle, UnconstructedFailsWithInvalidData) {
    Bundle b, target;
    ASSERT_TRUE(target.Construct());
    Text k("k");
    unsigned char buf[4] = {0};
    struct Case {
        const char* name;
        bool failed;
    };
    ClearBundleError();
    const Case cases[] = {
        {"PutString", !b.PutString(k, k)},
        {"PutInt", !b.PutInt(k, 1)},
        {"PutStringArray", !b.PutStringArray(k, k, 1)},
        {"PutByteArray", !b.PutByteArray(k, buf, 1)},
        {"GetString", b.GetString(k) == nullptr},
        {"GetInt", b.GetInt(k) == 0},
        {"GetStringArray", b.GetStringArray(k) == nullptr},
        {"GetStringArrayCount", b.GetStringArrayCount(k) == 0},
        {"GetByteArray", b.GetByteArray(k) == nullptr},
        {"GetByteArrayCount", b.GetByteArrayCount(k) == 0},
        {"HasString", !b.HasExtraDataString(k)},
        {"HasInt", !b.HasExtraDataInt(k)},
        {"HasStringArray", !b.HasExtraDataStringArray(k)},
        {"HasByteArray", !b.HasExtraDataByteArray(k)},
        {"RemoveString", !b.RemoveString(k)},
        {"RemoveInt", !b.RemoveInt(k)},
        {"RemoveStringArray", !b.RemoveStringArray(k)},
        {"RemoveByteArray", !b.RemoveByteArray(k)},
        {"RemoveAll", !b.RemoveAll()},
        {"GetSize", b.GetSize() == -1},
        {"Copy", !b.Copy(&target)},
        {"GetBinarySize", b.GetBinarySize() == 0},
        {"GetBinary", !b.GetBinary(buf)},
        {"ApplyBinary", !b.ApplyBinary(buf, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.failed) << c.name;
    }
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);

    ClearBundleError();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_FALSE(b.GetInt(k));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);

    // Copy into a Bundle without body fails too.
    Bundle source;
    ASSERT_TRUE(source.Construct());
    ClearBundleError();
    EXPECT_FALSE(source.Copy(&b));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);

    EXPECT_TRUE(b.Construct());
    ClearBundleError();
    EXPECT_FALSE(b.Construct());
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
}

TEST(Bundle, BadKeys) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    String unconstructed;
    Text v("v");
    for (const String* key :
         {static_cast<const String*>(nullptr), static_cast<const String*>(&unconstructed)}) {
        const unsigned long code = key ? Error::E_INVALID_DATA : Error::E_INVALID_ARG;
        ClearBundleError();
        EXPECT_FALSE(b.PutString(key, v));
        EXPECT_EQ(Error::GetError(), code);
        ClearBundleError();
        EXPECT_FALSE(b.PutInt(key, 1));
        EXPECT_EQ(Error::GetError(), code);
        ClearBundleError();
        EXPECT_EQ(b.GetInt(key), 0);
        EXPECT_EQ(Error::GetError(), code);
        ClearBundleError();
        EXPECT_FALSE(b.HasExtraDataByteArray(key));
        EXPECT_EQ(Error::GetError(), code);
    }
    // A null key in the Remove operations is nothing to do.
    ClearBundleError();
    EXPECT_TRUE(b.RemoveString(nullptr));
    EXPECT_TRUE(b.RemoveByteArray(nullptr));
    EXPECT_EQ(Error::GetError(), 0u);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(Bundle, KindsHaveSeparateKeys) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    Text key("Type");
    Text value("hello");
    const unsigned char data[] = {9, 8, 7};
    Text element(u"\u00e9l\u00e8ve");
    ASSERT_TRUE(b.PutString(key, value));
    ASSERT_TRUE(b.PutInt(key, -5));
    ASSERT_TRUE(b.PutStringArray(key, element, 1));
    ASSERT_TRUE(b.PutByteArray(key, data, 3));
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(Utf8(b.GetString(key)), "hello");
    EXPECT_EQ(b.GetInt(key), -5);
    EXPECT_EQ(b.GetStringArrayCount(key), 1);
    EXPECT_EQ(Units(b.GetStringArray(key)), u"\u00e9l\u00e8ve");
    ASSERT_EQ(b.GetByteArrayCount(key), 3);
    EXPECT_EQ(Bytes(b.GetByteArray(key), b.GetByteArray(key) + 3), Bytes({9, 8, 7}));

    ASSERT_TRUE(b.RemoveInt(key));
    EXPECT_FALSE(b.HasExtraDataInt(key));
    EXPECT_TRUE(b.HasExtraDataString(key));
    EXPECT_TRUE(b.HasExtraDataStringArray(key));
    EXPECT_TRUE(b.HasExtraDataByteArray(key));
    EXPECT_EQ(b.GetSize(), 3);
    ASSERT_TRUE(b.RemoveAll());
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetBinarySize(), 0);
}

TEST(Bundle, ValuesAreDeepCopiesAndReplaced) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    Text key("k");
    String value;
    ASSERT_TRUE(value.Construct(300));  // capacity is kept with the copy
    ASSERT_TRUE(value.Append("first"));
    ASSERT_TRUE(b.PutString(key, &value));
    ASSERT_TRUE(value.Set("changed"));
    const String* stored = b.GetString(key);
    ASSERT_NE(stored, &value);
    EXPECT_EQ(Utf8(stored), "first");
    EXPECT_EQ(stored->GetCapacity(), 300);

    unsigned char data[] = {1, 2};
    ASSERT_TRUE(b.PutByteArray(key, data, 2));
    data[0] = 99;
    EXPECT_EQ(b.GetByteArray(key)[0], 1);

    String arr[2];
    ASSERT_TRUE(arr[0].Construct("x"));
    ASSERT_TRUE(arr[1].Construct("y"));
    ASSERT_TRUE(b.PutStringArray(key, arr, 2));
    ASSERT_TRUE(arr[1].Set("z"));
    EXPECT_EQ(Utf8(&b.GetStringArray(key)[1]), "y");

    // Replacing gives the new value; a null value is a stored null string.
    ASSERT_TRUE(b.PutString(key, nullptr));
    EXPECT_TRUE(b.HasExtraDataString(key));
    ClearBundleError();
    EXPECT_EQ(b.GetString(key), nullptr);
    EXPECT_EQ(Error::GetError(), 0u);
    ASSERT_TRUE(b.PutInt(key, 1));
    ASSERT_TRUE(b.PutInt(key, 2));
    EXPECT_EQ(b.GetInt(key), 2);
    EXPECT_EQ(b.GetSize(), 4);
}

TEST(Bundle, MissingKeys) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    Text k("missing");
    ClearBundleError();
    EXPECT_EQ(b.GetInt(k), 0);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    ClearBundleError();
    EXPECT_EQ(b.GetString(k), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    ClearBundleError();
    EXPECT_EQ(b.GetByteArrayCount(k), 0);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    ClearBundleError();
    EXPECT_EQ(b.GetStringArray(k), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    ClearBundleError();
    EXPECT_FALSE(b.HasExtraDataInt(k));
    EXPECT_FALSE(b.HasExtraDataString(k));
    EXPECT_TRUE(b.RemoveInt(k));
    EXPECT_TRUE(b.RemoveStringArray(k));
    EXPECT_EQ(Error::GetError(), 0u);
}

TEST(Bundle, ArraysWithoutDataStoreCountZero) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    Text k("k");
    const unsigned char data[] = {1};
    struct Case {
        const unsigned char* data;
        int count;
    };
    for (const Case& c : {Case{nullptr, 4}, Case{data, 0}, Case{data, -3}, Case{nullptr, -1}}) {
        ASSERT_TRUE(b.PutByteArray(k, c.data, c.count)) << c.count;
        EXPECT_TRUE(b.HasExtraDataByteArray(k));
        EXPECT_EQ(b.GetByteArray(k), nullptr);
        EXPECT_EQ(b.GetByteArrayCount(k), 0) << c.count;
        ASSERT_TRUE(b.PutStringArray(k, c.data ? static_cast<const String*>(k) : nullptr, c.count));
        EXPECT_EQ(b.GetStringArray(k), nullptr);
        EXPECT_EQ(b.GetStringArrayCount(k), 0);
        // The writer never reads elements that do not exist.
        const Bytes form = Binary(b);
        EXPECT_EQ(form, Form().u8(0x0C).u16(1).key("k").u16(0).u16(1).key("k").u16(0).bytes());
    }
}

TEST(Bundle, ByteFormOfOneInteger) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    ASSERT_TRUE(b.PutInt(Text("a"), 7));
    EXPECT_EQ(b.GetBinarySize(), 11);
    EXPECT_EQ(Binary(b), Bytes({0x02, 0x01, 0x00, 0x02, 0x00, 0x61, 0x00, 0x07, 0x00, 0x00, 0x00}));
}

TEST(Bundle, ByteFormOfStrings) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    ASSERT_TRUE(b.PutString(Text("k"), Text("hi")));
    EXPECT_EQ(Binary(b), Bytes({0x01, 0x01, 0x00, 0x02, 0x00, 0x6B, 0x00, 0x02, 0x00, 0x68, 0x00,
                                0x69, 0x00}));
    ASSERT_TRUE(b.PutString(Text("k"), nullptr));
    EXPECT_EQ(Binary(b), Bytes({0x01, 0x01, 0x00, 0x02, 0x00, 0x6B, 0x00, 0xFF, 0xFF}));

    Bundle read;
    ASSERT_TRUE(read.Construct());
    const Bytes form = Binary(b);
    ASSERT_TRUE(read.ApplyBinary(form.data(), form.size()));
    EXPECT_TRUE(read.HasExtraDataString(Text("k")));
    EXPECT_EQ(read.GetString(Text("k")), nullptr);
}

// A Bundle of every kind, and its byte form written out field by field.
void FillEveryKind(Bundle& b) {
    ASSERT_TRUE(b.Construct());
    ASSERT_TRUE(b.PutString(Text("nul"), nullptr));
    ASSERT_TRUE(b.PutString(Text("name"), Text(u"A\u00e9\U0001F600")));
    ASSERT_TRUE(b.PutString(Text(""), Text("")));
    ASSERT_TRUE(b.PutInt(Text("b"), -2));
    ASSERT_TRUE(b.PutInt(Text("a"), 7));
    ASSERT_TRUE(b.PutInt(Text("name"), 0x12345678));
    ASSERT_TRUE(b.PutInt(Text("\xc3\xa9"), 1));  // 'é' sorts after every ASCII key
    ASSERT_TRUE(b.PutInt(Text("ab"), 2));        // a prefix sorts first
    String list[3];
    ASSERT_TRUE(list[0].Construct("x"));
    ASSERT_TRUE(list[1].Construct());
    ASSERT_TRUE(list[2].Construct("yz"));
    ASSERT_TRUE(b.PutStringArray(Text("list"), list, 3));
    ASSERT_TRUE(b.PutStringArray(Text("none"), nullptr, 0));
    const unsigned char bin[] = {0x00, 0xFF, 0x10};
    ASSERT_TRUE(b.PutByteArray(Text("empty"), nullptr, 0));
    ASSERT_TRUE(b.PutByteArray(Text("bin"), bin, 3));
}

Bytes EveryKindForm() {
    return Form()
        .u8(0x0F)
        .u16(3)
        .key("")
        .text(u"")
        .key("name")
        .text(u"A\u00e9\U0001F600")
        .key("nul")
        .u16(0xFFFF)
        .u16(5)
        .key("a")
        .u32(7)
        .key("ab")
        .u32(2)
        .key("b")
        .u32(0xFFFFFFFE)
        .key("name")
        .u32(0x12345678)
        .key("\xc3\xa9")
        .u32(1)
        .u16(2)
        .key("list")
        .u16(3)
        .text(u"x")
        .text(u"")
        .text(u"yz")
        .key("none")
        .u16(0)
        .u16(2)
        .key("bin")
        .u16(3)
        .u8(0x00)
        .u8(0xFF)
        .u8(0x10)
        .key("empty")
        .u16(0)
        .bytes();
}

TEST(Bundle, ByteFormOfEveryKind) {
    Bundle b;
    FillEveryKind(b);
    const Bytes expected = EveryKindForm();
    EXPECT_EQ(b.GetBinarySize(), static_cast<int>(expected.size()));
    EXPECT_EQ(Binary(b), expected);

    // The one-argument writer fills exactly the measured bytes.
    Bytes out(expected.size() + 4, 0xCC);
    ASSERT_TRUE(b.GetBinary(out.data()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + expected.size()), expected);
    EXPECT_EQ(out[expected.size()], 0xCC);
    // A buffer one byte short is refused without writing past it.
    ClearBundleError();
    EXPECT_FALSE(b.GetBinary(out.data(), expected.size() - 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(Bundle, ByteFormRoundTripsEveryKind) {
    Bundle b;
    FillEveryKind(b);
    const Bytes form = Binary(b);
    Bundle r;
    ASSERT_TRUE(r.Construct());
    size_t consumed = 0;
    ASSERT_TRUE(r.ApplyBinary(form.data(), form.size(), &consumed));
    EXPECT_EQ(consumed, form.size());
    EXPECT_EQ(r.GetBinarySize(), static_cast<int>(form.size()));
    EXPECT_EQ(Binary(r), form);

    EXPECT_EQ(r.GetSize(), 12);
    EXPECT_EQ(Units(r.GetString(Text("name"))), u"A\u00e9\U0001F600");
    EXPECT_EQ(Units(r.GetString(Text(""))), u"");
    EXPECT_TRUE(r.HasExtraDataString(Text("nul")));
    EXPECT_EQ(r.GetString(Text("nul")), nullptr);
    EXPECT_EQ(r.GetInt(Text("b")), -2);
    EXPECT_EQ(r.GetInt(Text("name")), 0x12345678);
    EXPECT_EQ(r.GetInt(Text("\xc3\xa9")), 1);
    ASSERT_EQ(r.GetStringArrayCount(Text("list")), 3);
    const String* list = r.GetStringArray(Text("list"));
    EXPECT_EQ(Units(&list[0]), u"x");
    EXPECT_EQ(Units(&list[1]), u"");
    EXPECT_EQ(Units(&list[2]), u"yz");
    EXPECT_TRUE(r.HasExtraDataStringArray(Text("none")));
    EXPECT_EQ(r.GetStringArrayCount(Text("none")), 0);
    EXPECT_EQ(r.GetStringArray(Text("none")), nullptr);
    ASSERT_EQ(r.GetByteArrayCount(Text("bin")), 3);
    EXPECT_EQ(Bytes(r.GetByteArray(Text("bin")), r.GetByteArray(Text("bin")) + 3),
              Bytes({0x00, 0xFF, 0x10}));
    EXPECT_EQ(r.GetByteArrayCount(Text("empty")), 0);
}

TEST(Bundle, EmptyBundleForm) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    EXPECT_EQ(b.GetBinarySize(), 0);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetSize(), 0);
    unsigned char out[2] = {0xAA, 0xAA};
    ASSERT_TRUE(b.GetBinary(out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0xAA);
    size_t consumed = 0;
    ASSERT_TRUE(b.ApplyBinary(out, 2, &consumed));
    EXPECT_EQ(consumed, 1u);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(Bundle, ApplyBinaryMergesAndLeavesTrailingBytes) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    ASSERT_TRUE(b.PutInt(Text("x"), 1));
    ASSERT_TRUE(b.PutInt(Text("y"), 2));
    ASSERT_TRUE(b.PutString(Text("x"), Text("kept")));
    Bytes form = Form().u8(0x02).u16(1).key("x").u32(42).bytes();
    const size_t formSize = form.size();
    form.push_back(0xEE);  // whatever follows the form in its file
    size_t consumed = 0;
    ASSERT_TRUE(b.ApplyBinary(form.data(), form.size(), &consumed));
    EXPECT_EQ(consumed, formSize);
    EXPECT_EQ(b.GetInt(Text("x")), 42);
    EXPECT_EQ(b.GetInt(Text("y")), 2);
    EXPECT_EQ(Utf8(b.GetString(Text("x"))), "kept");
}

TEST(Bundle, ReaderTakesTextUpToItsFirstZero) {
    // Keys end at their first 0 byte, string values and elements at their first 0 unit; the
    // duplicate key later in a section replaces the earlier one.
    const Bytes form = Form()
                           .u8(0x05)
                           .u16(2)
                           .key(std::string("ab\0cd", 5))
                           .text(std::u16string(u"hi\0there", 8))
                           .key("ab")
                           .text(u"last")
                           .u16(1)
                           .key("l")
                           .u16(1)
                           .text(std::u16string(u"q\0r", 3))
                           .bytes();
    Bundle b;
    ASSERT_TRUE(b.Construct());
    ASSERT_TRUE(b.ApplyBinary(form.data(), form.size()));
    EXPECT_EQ(b.GetSize(), 2);
    EXPECT_EQ(Units(b.GetString(Text("ab"))), u"last");
    EXPECT_EQ(Units(b.GetStringArray(Text("l"))), u"q");

    const Bytes form2 = Form().u8(0x01).u16(1).key("k").text(std::u16string(u"hi\0x", 4)).bytes();
    ASSERT_TRUE(b.ApplyBinary(form2.data(), form2.size()));
    EXPECT_EQ(Units(b.GetString(Text("k"))), u"hi");
}

TEST(Bundle, NullMarkerIsAnyLengthWithTopBit) {
    const Bytes form = Form().u8(0x01).u16(1).key("k").u16(0x8000).bytes();
    Bundle b;
    ASSERT_TRUE(b.Construct());
    ASSERT_TRUE(b.ApplyBinary(form.data(), form.size()));
    EXPECT_TRUE(b.HasExtraDataString(Text("k")));
    EXPECT_EQ(b.GetString(Text("k")), nullptr);
    EXPECT_EQ(Binary(b), Form().u8(0x01).u16(1).key("k").u16(0xFFFF).bytes());
}

// Reads bad bytes into a Bundle that already holds entries; it must fail with E_INVALID_DATA and
// keep exactly what it held.
void ExpectRefused(const Bytes& bad, const std::string& label) {
    Bundle b;
    FillEveryKind(b);
    const Bytes before = Binary(b);
    ClearBundleError();
    EXPECT_FALSE(b.ApplyBinary(bad.data(), bad.size())) << label;
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << label;
    EXPECT_EQ(Binary(b), before) << label;
}

TEST(Bundle, TruncatedFormsAreRefusedAtEveryOffset) {
    // The form of a Bundle of other keys, so that a partial read would change what is there.
    Bundle other;
    ASSERT_TRUE(other.Construct());
    ASSERT_TRUE(other.PutString(Text("s"), Text("text")));
    ASSERT_TRUE(other.PutString(Text("name"), Text("replaced")));
    ASSERT_TRUE(other.PutInt(Text("a"), 99));
    String arr[2];
    ASSERT_TRUE(arr[0].Construct("e0"));
    ASSERT_TRUE(arr[1].Construct("e1"));
    ASSERT_TRUE(other.PutStringArray(Text("arr"), arr, 2));
    const unsigned char bytes[] = {1, 2, 3, 4};
    ASSERT_TRUE(other.PutByteArray(Text("bytes"), bytes, 4));
    const Bytes full = Binary(other);
    for (size_t n = 0; n < full.size(); ++n)
        ExpectRefused(Bytes(full.begin(), full.begin() + n), "truncated to " + std::to_string(n));

    Bundle b;
    FillEveryKind(b);
    ASSERT_TRUE(b.ApplyBinary(full.data(), full.size()));
    EXPECT_EQ(Utf8(b.GetString(Text("name"))), "replaced");
    EXPECT_EQ(b.GetInt(Text("a")), 99);
}

TEST(Bundle, CorruptFormsAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"unknown flag bits", Form().u8(0x10).bytes()},
        {"unknown flag bit with a section", Form().u8(0x82).u16(1).key("a").u32(1).bytes()},
        {"huge entry count", Form().u8(0x02).u16(0xFFFF).key("a").u32(1).bytes()},
        {"entry count one too many", Form().u8(0x02).u16(2).key("a").u32(1).bytes()},
        {"huge key length", Form().u8(0x02).u16(1).u16(0xFFFF).u8('a').u8(0).u32(1).bytes()},
        {"key of length 0", Form().u8(0x02).u16(1).u16(0).u32(1).bytes()},
        {"key without its 0 byte", Form().u8(0x02).u16(1).u16(1).u8('a').u32(1).bytes()},
        {"string longer than the bytes",
         Form().u8(0x01).u16(1).key("k").u16(0x7FFF).u16('x').bytes()},
        {"huge string-array count", Form().u8(0x04).u16(1).key("k").u16(0xFFFF).text(u"x").bytes()},
        {"element longer than the bytes",
         Form().u8(0x04).u16(1).key("k").u16(1).u16(0xFFFF).bytes()},
        {"byte array longer than the bytes",
         Form().u8(0x08).u16(1).key("k").u16(0xFFFF).u8(1).bytes()},
        {"second section missing", Form().u8(0x03).u16(1).key("k").text(u"v").bytes()},
        {"empty input", Bytes()},
    };
    for (const auto& c : cases) ExpectRefused(c.bytes, c.name);

    Bundle b;
    ASSERT_TRUE(b.Construct());
    ClearBundleError();
    EXPECT_FALSE(b.ApplyBinary(nullptr, 10));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(Bundle, MalformedKeyTextReadsLikeAPut) {
    // A key whose bytes are not UTF-8 is taken as the String decoded from them would give it, so
    // writing and reading again is stable.
    const Bytes form = Form().u8(0x02).u16(1).key("a\xff\xc3").u32(5).bytes();
    Bundle b;
    ASSERT_TRUE(b.Construct());
    ASSERT_TRUE(b.ApplyBinary(form.data(), form.size()));
    EXPECT_EQ(b.GetInt(Text("a\xff\xc3")), 5);
    const Bytes once = Binary(b);
    Bundle again;
    ASSERT_TRUE(again.Construct());
    ASSERT_TRUE(again.ApplyBinary(once.data(), once.size()));
    EXPECT_EQ(Binary(again), once);
}

TEST(Bundle, PutRefusesValuesBeyondTheForm) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    Text k("k");
    const std::string longKey(Bundle::kMaxKeyBytes + 1, 'k');
    const std::string maxKey(Bundle::kMaxKeyBytes, 'k');
    ClearBundleError();
    EXPECT_FALSE(b.PutInt(Text(longKey.c_str()), 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(b.PutInt(Text(maxKey.c_str()), 1));

    const std::string longText(Bundle::kMaxStringUnits + 1, 'x');
    const std::string maxText(Bundle::kMaxStringUnits, 'x');
    ClearBundleError();
    EXPECT_FALSE(b.PutString(k, Text(longText.c_str())));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(b.PutString(k, Text(maxText.c_str())));

    std::vector<unsigned char> data(Bundle::kMaxByteArrayLength + 1, 7);
    ClearBundleError();
    EXPECT_FALSE(b.PutByteArray(k, data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(b.PutByteArray(k, data.data(), Bundle::kMaxByteArrayLength));

    ClearBundleError();
    EXPECT_FALSE(b.PutStringArray(k, k, Bundle::kMaxArrayCount + 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    String element;
    ASSERT_TRUE(element.Construct(std::string(Bundle::kMaxElementUnits + 1, 'e').c_str()));
    ClearBundleError();
    EXPECT_FALSE(b.PutStringArray(k, &element, 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    String bad[2];
    ASSERT_TRUE(bad[0].Construct("ok"));  // bad[1] never constructed
    ClearBundleError();
    EXPECT_FALSE(b.PutStringArray(k, bad, 2));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    EXPECT_FALSE(b.HasExtraDataStringArray(k));  // a failed put changes nothing

    // Everything at the limits still makes a form that reads back the same.
    const Bytes form = Binary(b);
    Bundle r;
    ASSERT_TRUE(r.Construct());
    ASSERT_TRUE(r.ApplyBinary(form.data(), form.size()));
    EXPECT_EQ(Binary(r), form);
    EXPECT_EQ(r.GetString(k)->GetLength(), Bundle::kMaxStringUnits);
    EXPECT_EQ(r.GetByteArrayCount(k), Bundle::kMaxByteArrayLength);
}

TEST(Bundle, ValuesLengthenedThroughTheGettersAreNotWrittenCorrupt) {
    // The getters hand out the stored Strings; one lengthened past its length field must make
    // the writer refuse, not write a length that reads back as the null marker or wraps.
    struct Case {
        const char* name;
        int units;
        bool inArray;
        bool writes;
    };
    const Case cases[] = {
        {"string at its limit", Bundle::kMaxStringUnits, false, true},
        {"string one past (reads as null)", Bundle::kMaxStringUnits + 1, false, false},
        {"string past 16 bits", 0x10000 + 3, false, false},
        {"element at its limit", Bundle::kMaxElementUnits, true, true},
        {"element one past (wraps to 0)", Bundle::kMaxElementUnits + 1, true, false},
    };
    for (const auto& c : cases) {
        Bundle b;
        ASSERT_TRUE(b.Construct());
        Text k("k");
        ASSERT_TRUE(b.PutInt(k, 1));
        String* stored = nullptr;
        if (c.inArray) {
            String elements[2];
            ASSERT_TRUE(elements[0].Construct("a"));
            ASSERT_TRUE(elements[1].Construct("b"));
            ASSERT_TRUE(b.PutStringArray(k, elements, 2));
            stored = b.GetStringArray(k) + 1;
        } else {
            ASSERT_TRUE(b.PutString(k, Text("v")));
            stored = b.GetString(k);
        }
        ASSERT_NE(stored, nullptr);
        ASSERT_TRUE(stored->Set(std::string(static_cast<size_t>(c.units), 'x').c_str()));
        ASSERT_EQ(stored->GetLength(), c.units);
        ClearBundleError();
        if (c.writes) {
            const Bytes form = Binary(b);
            Bundle r;
            ASSERT_TRUE(r.Construct());
            ASSERT_TRUE(r.ApplyBinary(form.data(), form.size())) << c.name;
            EXPECT_EQ(Binary(r), form) << c.name;
            continue;
        }
        EXPECT_EQ(b.GetBinarySize(), -1) << c.name;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << c.name;
        Bytes out(1 << 20, 0xCC);
        ClearBundleError();
        EXPECT_FALSE(b.GetBinary(out.data(), out.size())) << c.name;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA) << c.name;
        EXPECT_EQ(out[0], 0xCC) << c.name;  // nothing written
    }
}

TEST(Bundle, EntryCountIsLimitedPerKind) {
    Bundle b;
    ASSERT_TRUE(b.Construct());
    char key[16];
    for (int i = 0; i < Bundle::kMaxEntries; ++i) {
        std::snprintf(key, sizeof key, "%05d", i);
        ASSERT_TRUE(b.PutInt(Text(key), i));
    }
    ClearBundleError();
    EXPECT_FALSE(b.PutInt(Text("extra"), 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(b.PutInt(Text("00007"), -7));          // replacing is still fine
    EXPECT_TRUE(b.PutString(Text("extra"), nullptr));  // other kinds have their own count

    // A form whose entries would take the integers past the limit is refused whole.
    const Bytes form = Form().u8(0x03).u16(1).key("s").text(u"v").u16(1).key("new").u32(1).bytes();
    const int size = b.GetSize();
    ClearBundleError();
    EXPECT_FALSE(b.ApplyBinary(form.data(), form.size()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
    EXPECT_EQ(b.GetSize(), size);
    EXPECT_FALSE(b.HasExtraDataString(Text("s")));

    const Bytes full = Binary(b);
    Bundle r;
    ASSERT_TRUE(r.Construct());
    ASSERT_TRUE(r.ApplyBinary(full.data(), full.size()));
    EXPECT_EQ(r.GetSize(), Bundle::kMaxEntries + 1);
    EXPECT_EQ(r.GetInt(Text("00007")), -7);
}

TEST(Bundle, CopyReplacesTargetAndSkipsEmptyArrays) {
    Bundle source;
    FillEveryKind(source);
    Bundle target;
    ASSERT_TRUE(target.Construct());
    ASSERT_TRUE(target.PutInt(Text("gone"), 1));
    ASSERT_TRUE(source.Copy(&target));
    EXPECT_FALSE(target.HasExtraDataInt(Text("gone")));
    EXPECT_FALSE(target.HasExtraDataStringArray(Text("none")));
    EXPECT_FALSE(target.HasExtraDataByteArray(Text("empty")));
    EXPECT_TRUE(target.HasExtraDataString(Text("nul")));
    EXPECT_EQ(target.GetSize(), source.GetSize() - 2);
    EXPECT_NE(target.GetString(Text("name")), source.GetString(Text("name")));
    EXPECT_EQ(Units(target.GetString(Text("name"))), Units(source.GetString(Text("name"))));
    EXPECT_EQ(Units(&target.GetStringArray(Text("list"))[2]), u"yz");
    ASSERT_TRUE(source.RemoveAll());
    EXPECT_EQ(target.GetInt(Text("name")), 0x12345678);  // the copy is its own

    ClearBundleError();
    EXPECT_FALSE(source.Copy(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_TRUE(target.Copy(&target));
    EXPECT_EQ(target.GetInt(Text("name")), 0x12345678);
}

}  // namespace
