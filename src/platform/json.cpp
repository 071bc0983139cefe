/*
 * Converts between JSON text and the JsonValue tree, with nlohmann's ordered JSON as the step
 * between them. Parse first runs the text through Normalise, which limits nesting and unifies
 * quotes, then through the library's parser, and FromOrdered copies the result into the tree; Dump
 * takes the way back through ToOrdered. Readers never fail: on a node of another kind they return
 * a default or a reference to a shared static empty object. Writers change the kind of a node in
 * place when needed, and the references they return point into vectors, so a later addition to the
 * same node can invalidate them.
 */
#include "platform/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace tintaro {
namespace {

using Ordered = nlohmann::ordered_json;

// A single shared null lets the lookups return a reference even for a miss, so chains such as
// v["a"]["b"] work when "a" is absent.
const JsonValue& NullValue() {
  static const JsonValue null;
  return null;
}

// Rewrites single-quoted strings as double-quoted ones and checks the nesting depth, in one pass
// over the text. Returns false (with a reason) when the depth limit is passed.
bool Normalise(std::string_view text, std::string& out, std::string& error) {
  out.reserve(text.size());
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Strings are consumed whole in this branch, so brackets inside them do not count towards the
    // depth.
    if (c == '"' || c == '\'') {
      const char quote = c;
      out.push_back('"');
      for (++i; i < text.size() && text[i] != quote; ++i) {
        char d = text[i];
        if (d == '\\' && i + 1 < text.size()) {
          // \' is only an escape inside single quotes; JSON itself does not know it.
          if (quote == '\'' && text[i + 1] == '\'') {
            // The backslash is dropped because the output is in double quotes: 'it\'s' becomes
            // "it's".
            out.push_back('\'');
          } else {
            // The escape is copied as a pair and both characters are skipped, so an escaped quote
            // does not end the string.
            out.push_back('\\');
            out.push_back(text[i + 1]);
          }
          ++i;
        } else if (d == '"' && quote == '\'') {
          // A bare double quote would end the rewritten string early: 'say "hi"' becomes "say
          // \"hi\"".
          out += "\\\"";
        } else {
          out.push_back(d);
        }
      }
      out.push_back('"');  // an unterminated string stays unterminated for the parser to refuse
      if (i >= text.size()) out.pop_back();
      continue;
    }
    if (c == '[' || c == '{') {
      // 128 open levels pass and the 129th is refused. This runs before the tree is built, which
      // bounds the recursion of FromOrdered for parsed text.
      if (++depth > JsonValue::kMaxDepth) {
        error = "nesting deeper than " + std::to_string(JsonValue::kMaxDepth);
        return false;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
    out.push_back(c);
  }
  return true;
}

JsonValue FromOrdered(const Ordered& node) {
  switch (node.type()) {
    case Ordered::value_t::boolean:
      return JsonValue(node.get<bool>());
    case Ordered::value_t::number_integer:
      return JsonValue(node.get<std::int64_t>());
    case Ordered::value_t::number_unsigned: {
      auto u = node.get<std::uint64_t>();
      // The parser reports non-negative integers as unsigned, so a plain 5 arrives here and
      // becomes an Integer. Only values above the signed maximum, from 9223372036854775808 on,
      // turn into a Real and may lose precision.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return JsonValue(static_cast<std::int64_t>(u));
      return JsonValue(static_cast<double>(u));
    }
    case Ordered::value_t::number_float:
      return JsonValue(node.get<double>());
    case Ordered::value_t::string:
      return JsonValue(node.get<std::string>());
    case Ordered::value_t::array: {
      JsonValue::Array items;
      items.reserve(node.size());
      for (const auto& item : node)
        items.push_back(FromOrdered(item));
      return JsonValue::MakeArray(std::move(items));
    }
    case Ordered::value_t::object: {
      // Names are unique here: the parser keeps the last of repeated names.
      JsonValue::Object members;
      members.reserve(node.size());
      for (const auto& [name, item] : node.items())
        members.emplace_back(name, FromOrdered(item));
      return JsonValue::MakeObject(std::move(members));
    }
    default:
      return JsonValue();
  }
}

Ordered ToOrdered(const JsonValue& value) {
  switch (value.GetType()) {
    case JsonValue::Type::Null:
      return nullptr;
    case JsonValue::Type::Bool:
      return value.AsBool();
    case JsonValue::Type::Integer:
      return value.AsInt();
    case JsonValue::Type::Real:
      return value.AsDouble();
    case JsonValue::Type::String:
      return value.AsString();
    case JsonValue::Type::Array: {
      // Starting from an explicit array writes an empty one as [] rather than null; the object
      // case below does the same for {}.
      Ordered array = Ordered::array();
      for (const JsonValue& item : value.Items())
        array.push_back(ToOrdered(item));
      return array;
    }
    case JsonValue::Type::Object: {
      Ordered object = Ordered::object();
      // Assignment by name means a repeated name would collapse into one member with the last
      // value, hence the rule that names are unique.
      for (const auto& [name, item] : value.Members())
        object[name] = ToOrdered(item);
      return object;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string* error) {
  std::string normalised, reason;
  if (!Normalise(text, normalised, reason)) {
    if (error) *error = reason;
    return std::nullopt;
  }
  // The parser throws on bad syntax and also on numbers too large for a double, such as 1e999;
  // both end as a description instead of an exception.
  try {
    return FromOrdered(Ordered::parse(normalised));
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::string JsonValue::Dump(int indent) const {
  // Invalid UTF-8 in a string is replaced rather than failing the whole document.
  return ToOrdered(*this).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Lenient reading.

const std::string& JsonValue::AsString() const {
  static const std::string empty;
  if (auto* s = std::get_if<std::string>(&value_)) return *s;
  return empty;
}

std::int64_t JsonValue::AsInt() const {
  switch (GetType()) {
    case Type::Bool:
      return std::get<bool>(value_) ? 1 : 0;
    case Type::Integer:
      return std::get<std::int64_t>(value_);
    case Type::Real: {
      double d = std::get<double>(value_);
      if (!std::isfinite(d)) return 0;
      // Casting a double outside the 64-bit range is undefined, so values are clamped from 9.2e18,
      // a little inside the limit of about 9.223e18. NaN and infinities have already become 0
      // above.
      if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
      if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(d);
    }
    case Type::String: {
      const std::string& s = std::get<std::string>(value_);
      std::int64_t result = 0;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), result);
      // The whole string must be a number in range: "12" gives 12, while "12px", "1.5" and "" give
      // 0.
      return ec == std::errc() && end == s.data() + s.size() ? result : 0;
    }
    default:
      return 0;
  }
}

double JsonValue::AsDouble() const {
  switch (GetType()) {
    case Type::Integer:
      return static_cast<double>(std::get<std::int64_t>(value_));
    case Type::Real:
      return std::get<double>(value_);
    case Type::String: {
      const std::string& s = std::get<std::string>(value_);
      double result = 0;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), result);
      return ec == std::errc() && end == s.data() + s.size() ? result : 0;
    }
    // Bools land here, so true reads as 0, unlike in AsInt, where it is 1.
    default:
      return 0;
  }
}

bool JsonValue::AsBool() const {
  switch (GetType()) {
    case Type::Bool:
      return std::get<bool>(value_);
    case Type::Integer:
      return std::get<std::int64_t>(value_) != 0;
    case Type::Real:
      return std::get<double>(value_) != 0;
    case Type::String: {
      const std::string& s = std::get<std::string>(value_);
      // The match is exact: "TRUE" and "yes" read as false.
      return s == "true" || s == "True" || s == "1";
    }
    default:
      return false;
  }
}

// Members and items.

bool JsonValue::Has(std::string_view name) const {
  for (const auto& [n, v] : Members())
    if (n == name) return true;
  return false;
}

// Searches linearly and returns the first match. A stored null and an absent member look the same
// here; Has tells them apart.
const JsonValue& JsonValue::operator[](std::string_view name) const {
  for (const auto& [n, v] : Members())
    if (n == name) return v;
  return NullValue();
}

const JsonValue& JsonValue::operator[](std::size_t index) const {
  const Array& items = Items();
  // A negative index from the int overload becomes a huge unsigned value and so also reads as
  // null.
  return index < items.size() ? items[index] : NullValue();
}

std::size_t JsonValue::Size() const {
  if (auto* a = std::get_if<Array>(&value_)) return a->size();
  if (auto* o = std::get_if<Object>(&value_)) return o->size();
  return 0;
}

const JsonValue::Array& JsonValue::Items() const {
  static const Array empty;
  if (auto* a = std::get_if<Array>(&value_)) return *a;
  return empty;
}

const JsonValue::Object& JsonValue::Members() const {
  static const Object empty;
  if (auto* o = std::get_if<Object>(&value_)) return *o;
  return empty;
}

// Building.

JsonValue& JsonValue::Set(std::string_view name, JsonValue value) {
  // Field finds or adds the member, so a replaced one keeps its place in the order. The new value
  // is a parameter of its own, so it stays valid even if adding the member moves the others.
  JsonValue& slot = Field(name);
  slot = std::move(value);
  return slot;
}

JsonValue& JsonValue::Append(JsonValue value) {
  // Whatever the node held before is discarded: appending to a string loses the text.
  if (!IsArray()) value_ = Array{};
  Array& items = std::get<Array>(value_);
  items.push_back(std::move(value));
  return items.back();
}

JsonValue& JsonValue::Field(std::string_view name) {
  if (!IsObject()) value_ = Object{};
  Object& members = std::get<Object>(value_);
  for (auto& [n, v] : members)
    if (n == name) return v;
  // Growing the vector can move the existing members, so references obtained earlier from this
  // object may dangle.
  members.emplace_back(std::string(name), JsonValue());
  return members.back().second;
}

// `problem` is written without a check and must not be null, unlike the optional `error` of Parse.
// It is left untouched on success.
std::optional<JsonValue> ParseJsonObject(std::string_view text, std::string* problem) {
  std::string parseError;
  std::optional<JsonValue> root = JsonValue::Parse(text, &parseError);
  if (!root) {
    *problem = "it is not valid JSON (" + parseError + ")";
    return std::nullopt;
  }
  if (!root->IsObject()) {
    *problem = "it does not hold a JSON object";
    return std::nullopt;
  }
  return root;
}

}  // namespace tintaro
