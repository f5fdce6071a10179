#include "Json/Json.h"

#include <cmath>
#include <limits>
#include <memory>

namespace cloud::json {

bool parse(std::string_view text, Json::Value& root) {
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = true;
        builder["stackLimit"] = kStackLimit;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return false;
        root.swap(value);
        return true;
    } catch (...) {
        // Too deep, or out of memory: either way not a text this library can read.
        return false;
    }
}

std::string styled(const Json::Value& value) {
    Json::StyledWriter writer;
    return writer.write(value);
}

namespace {

// A real converts when it lies within [low, high]; NaN never does.
bool real_in_range(double v, double low, double high) {
    return v >= low && v <= high;
}

}  // namespace

std::optional<int32_t> to_int(const Json::Value& value) {
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    switch (value.type()) {
        case Json::nullValue:
            return 0;
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        case Json::intValue: {
            const int64_t v = value.asLargestInt();
            if (v < kMin || v > kMax) return std::nullopt;
            return static_cast<int32_t>(v);
        }
        case Json::uintValue: {
            const uint64_t v = value.asLargestUInt();
            if (v > static_cast<uint64_t>(kMax)) return std::nullopt;
            return static_cast<int32_t>(v);
        }
        case Json::realValue: {
            const double v = value.asDouble();
            if (!real_in_range(v, double(kMin), double(kMax))) return std::nullopt;
            return static_cast<int32_t>(v);
        }
        default:
            return std::nullopt;
    }
}

std::optional<uint64_t> to_uint64(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return 0;
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        case Json::intValue: {
            const int64_t v = value.asLargestInt();
            if (v < 0) return std::nullopt;
            return static_cast<uint64_t>(v);
        }
        case Json::uintValue:
            return value.asLargestUInt();
        case Json::realValue: {
            // 2^64 itself does not fit; the largest double below it does.
            const double v = value.asDouble();
            if (!(v >= 0.0 && v < 18446744073709551616.0)) return std::nullopt;
            return static_cast<uint64_t>(v);
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> to_text(const Json::Value& value) {
    switch (value.type()) {
        case Json::arrayValue:
        case Json::objectValue:
            return std::nullopt;
        default:
            return value.asString();
    }
}

std::optional<bool> to_bool(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return false;
        case Json::booleanValue:
            return value.asBool();
        case Json::intValue:
            return value.asLargestInt() != 0;
        case Json::uintValue:
            return value.asLargestUInt() != 0;
        case Json::realValue: {
            const double v = value.asDouble();
            return v != 0.0 && !std::isnan(v);
        }
        case Json::stringValue:
            return !value.asString().empty();
        case Json::arrayValue:
        case Json::objectValue:
            return value.size() != 0;
    }
    return std::nullopt;
}

bool find(const Json::Value& object, const char* key, const Json::Value*& out) {
    out = nullptr;
    if (object.isNull()) return true;
    if (!object.isObject()) return false;
    out = object.find(key, key + std::char_traits<char>::length(key));
    return true;
}

namespace {

template <class T, class Convert>
std::optional<T> member(const Json::Value& object, const char* key, T fallback, Convert convert) {
    const Json::Value* found = nullptr;
    if (!find(object, key, found)) return std::nullopt;
    if (!found) return fallback;
    return convert(*found);
}

}  // namespace

std::optional<std::string> text_member(const Json::Value& object, const char* key,
                                       const std::string& fallback) {
    return member<std::string>(object, key, fallback, to_text);
}

std::optional<int32_t> int_member(const Json::Value& object, const char* key, int32_t fallback) {
    return member<int32_t>(object, key, fallback, to_int);
}

std::optional<uint64_t> uint64_member(const Json::Value& object, const char* key,
                                      uint64_t fallback) {
    return member<uint64_t>(object, key, fallback, to_uint64);
}

std::optional<bool> bool_member(const Json::Value& object, const char* key, bool fallback) {
    return member<bool>(object, key, fallback, to_bool);
}

std::optional<Json::ArrayIndex> element_count(const Json::Value& value) {
    if (value.isObject()) return std::nullopt;
    if (value.isArray()) return value.size();
    return 0;
}

}  // namespace cloud::json
