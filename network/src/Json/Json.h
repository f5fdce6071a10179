#pragma once

// The one way this library reads and writes JSON. jsoncpp throws on values of the wrong type
// and on deep nesting; these helpers never do: a read that jsoncpp would refuse gives nullopt
// (or false), and the callers turn that into their documented error value.

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloud::json {

// Deepest nesting of arrays and objects a text may have.
constexpr int kStackLimit = 256;

// Parses a JSON text (comments allowed, any value as the root). False when it is not JSON.
bool parse(std::string_view text, Json::Value& root);

// The value written in jsoncpp's styled form.
std::string styled(const Json::Value& value);

// jsoncpp's conversions (asInt, asUInt64, asString, asBool) without their exceptions: nullopt
// where jsoncpp would refuse the value.
std::optional<int32_t> to_int(const Json::Value& value);
std::optional<uint64_t> to_uint64(const Json::Value& value);
std::optional<std::string> to_text(const Json::Value& value);
std::optional<bool> to_bool(const Json::Value& value);

// Looks a member up: out is the member, or null when it is missing. False when the value is
// neither an object nor null, which has no members to look up.
bool find(const Json::Value& object, const char* key, const Json::Value*& out);

// Reads a member, giving the fallback when it is missing; nullopt when the member has a type
// the conversion refuses or the value cannot hold members.
std::optional<std::string> text_member(const Json::Value& object, const char* key,
                                       const std::string& fallback = {});
std::optional<int32_t> int_member(const Json::Value& object, const char* key, int32_t fallback);
std::optional<uint64_t> uint64_member(const Json::Value& object, const char* key,
                                      uint64_t fallback);
std::optional<bool> bool_member(const Json::Value& object, const char* key, bool fallback);

// How many elements can be read by index: an array's size, none for null and plain values;
// nullopt for an object, whose members cannot be reached by index.
std::optional<Json::ArrayIndex> element_count(const Json::Value& value);

}  // namespace cloud::json
