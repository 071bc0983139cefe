// A JSON document tree with lenient reading, for save sections, settings and server replies.
// An absent member or a node of another kind reads as an empty string, false, 0 or an empty list,
// so readers of stored data need no checks for every field. Object members keep their order.
// Any thread; a value is not shared between threads while one of them writes to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tintaro {

class JsonValue {
 public:
  enum class Type { Null, Bool, Integer, Real, String, Array, Object };
  using Array = std::vector<JsonValue>;
  using Member = std::pair<std::string, JsonValue>;
  using Object = std::vector<Member>;

  // Deeper documents are refused: outside input must not exhaust the stack.
  static constexpr int kMaxDepth = 128;

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : value_(value) {}
  JsonValue(int value) : value_(static_cast<std::int64_t>(value)) {}
  JsonValue(std::int64_t value) : value_(value) {}
  JsonValue(double value) : value_(value) {}
  JsonValue(const char* value) : value_(std::string(value)) {}
  JsonValue(std::string value) : value_(std::move(value)) {}
  JsonValue(std::string_view value) : value_(std::string(value)) {}
  static JsonValue MakeArray(Array items = {}) { return JsonValue(std::move(items)); }
  // `members` must not repeat a name.
  static JsonValue MakeObject(Object members = {}) { return JsonValue(std::move(members)); }

  // Parses a whole document. Names and strings in single quotes are accepted as well as in double
  // quotes. On failure returns nothing and, when `error` is given, a description.
  static std::optional<JsonValue> Parse(std::string_view text, std::string* error = nullptr);
  // Compact (indent < 0) or pretty-printed text.
  std::string Dump(int indent = -1) const;

  // Kind.
  Type GetType() const { return static_cast<Type>(value_.index()); }
  bool IsNull() const { return GetType() == Type::Null; }
  bool IsBool() const { return GetType() == Type::Bool; }
  bool IsNumber() const { return GetType() == Type::Integer || GetType() == Type::Real; }
  bool IsString() const { return GetType() == Type::String; }
  bool IsArray() const { return GetType() == Type::Array; }
  bool IsObject() const { return GetType() == Type::Object; }

  // Lenient reading.
  // A string as itself; anything else as "".
  const std::string& AsString() const;
  // A number (truncated toward zero); a string holding a whole number; true as 1; else 0.
  std::int64_t AsInt() const;
  // A number; a string holding a number; else 0.
  double AsDouble() const;
  // A bool; the strings "true"/"True"/"1" as true; a non-zero number as true; else false.
  bool AsBool() const;

  // Members and items. Absent ones read as a null value.
  bool Has(std::string_view name) const;
  const JsonValue& operator[](std::string_view name) const;
  const JsonValue& operator[](std::size_t index) const;
  const JsonValue& operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }
  // Items of an array, members of an object, else 0.
  std::size_t Size() const;
  // The array's items; empty for any other kind.
  const Array& Items() const;
  // The object's members in document order; empty for any other kind.
  const Object& Members() const;

  // Building.
  // Sets a member, replacing one of the same name (turns a non-object into an object).
  JsonValue& Set(std::string_view name, JsonValue value);
  // Appends an item (turns a non-array into an array).
  JsonValue& Append(JsonValue value);
  // The member of that name, added as null when absent (turns a non-object into an object).
  JsonValue& Field(std::string_view name);

  friend bool operator==(const JsonValue& a, const JsonValue& b) { return a.value_ == b.value_; }

 private:
  explicit JsonValue(Array value) : value_(std::move(value)) {}
  explicit JsonValue(Object value) : value_(std::move(value)) {}

  std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> value_;
};

// The object a whole text holds; none when the text is not valid JSON or not an object, with the
// reason in `problem` ("it is not valid JSON (...)", "it does not hold a JSON object").
std::optional<JsonValue> ParseJsonObject(std::string_view text, std::string* problem);

}  // namespace tintaro
