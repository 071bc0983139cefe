/*
 * These tests pin down how JsonValue parses, reads, builds and dumps JSON. Reads are forgiving: a
 * wrong kind, an absent member or an index past the end gives an empty value. Parsing is strict
 * about structure and reports an error text, though it accepts single quotes. The last test goes
 * the other way, building a document with Set, Field and Append, dumping it and parsing the dump
 * back.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <string>

namespace tintaro {
namespace {

TEST(JsonValue, AbsentMembersAndOtherKindsReadAsEmptyValues) {
  auto doc = JsonValue::Parse(R"({"name": "x", "n": 3, "list": [1, 2]})");
  ASSERT_TRUE(doc);
  const JsonValue& missing = (*doc)["nothing"];
  EXPECT_TRUE(missing.IsNull());
  EXPECT_EQ(missing.AsString(), "");
  EXPECT_EQ(missing.AsInt(), 0);
  EXPECT_FALSE(missing.AsBool());
  EXPECT_TRUE(missing.Items().empty());
  // Indexing a null value gives another null value, so callers can chain lookups without checking
  // each step.
  EXPECT_TRUE(missing["deeper"]["still"].IsNull());
  EXPECT_EQ((*doc)["n"].AsString(), "");        // a number is not a string
  EXPECT_TRUE((*doc)["name"].Items().empty());  // a string is not a list
  EXPECT_TRUE((*doc)["list"][5].IsNull());
  EXPECT_EQ((*doc)["list"][1].AsInt(), 2);
}

TEST(JsonValue, StringsReadAsNumbersAndBooleansWhereTheyHoldThem) {
  struct Case {
    const char* json;
    std::int64_t asInt;
    double asDouble;
    bool asBool;
  };
  // Text counts as a number only when all of it is one, so "4x" gives 0, and the string "2.5" is
  // no integer, while the bare number 2.9 is truncated to 2. As a boolean, a string is true only
  // for "1" or "true" in either case shown, so "42" is false although the number 2.9 is true.
  // Out-of-range numbers clamp: 1e300 reads as INT64_MAX.
  const Case cases[] = {
      {R"("42")", 42, 42, false},
      {R"("-7")", -7, -7, false},
      {R"("1")", 1, 1, true},
      {R"("true")", 0, 0, true},
      {R"("True")", 0, 0, true},
      {R"("false")", 0, 0, false},
      {R"("4x")", 0, 0, false},
      {R"("2.5")", 0, 2.5, false},
      {R"("")", 0, 0, false},
      {"2.9", 2, 2.9, true},
      {"-2.9", -2, -2.9, true},
      {"true", 1, 0, true},
      {"9223372036854775807", INT64_MAX, 9223372036854775807.0, true},
      {"1e300", INT64_MAX, 1e300, true},
  };
  for (const Case& c : cases) {
    auto value = JsonValue::Parse(c.json);
    ASSERT_TRUE(value) << c.json;
    EXPECT_EQ(value->AsInt(), c.asInt) << c.json;
    EXPECT_DOUBLE_EQ(value->AsDouble(), c.asDouble) << c.json;
    EXPECT_EQ(value->AsBool(), c.asBool) << c.json;
  }
}

TEST(JsonValue, AcceptsSingleQuotedNamesAndStrings) {
  auto doc = JsonValue::Parse(R"({'tasks': [{'id': 'a "quoted" \'word\'', "n": 1}]})");
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["tasks"][0]["id"].AsString(), "a \"quoted\" 'word'");
  EXPECT_EQ((*doc)["tasks"][0]["n"].AsInt(), 1);
  // A single quote inside a double-quoted string is just a character.
  EXPECT_EQ((*JsonValue::Parse(R"(["it's"])"))[0].AsString(), "it's");
}

TEST(JsonValue, RefusesBadAndTooDeepDocuments) {
  for (std::string text : {"", "{", "{'a': }", "[1,]", "'unterminated", "{\"a\":1} trailing"}) {
    std::string error;
    EXPECT_FALSE(JsonValue::Parse(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // One bracket more than kMaxDepth must fail with an error about nesting, and exactly kMaxDepth
  // must still parse, which fixes the limit on both sides.
  std::string deep(JsonValue::kMaxDepth + 1, '[');
  deep += std::string(JsonValue::kMaxDepth + 1, ']');
  std::string error;
  EXPECT_FALSE(JsonValue::Parse(deep, &error));
  EXPECT_NE(error.find("nesting"), std::string::npos);
  std::string ok(JsonValue::kMaxDepth, '[');
  ok += std::string(JsonValue::kMaxDepth, ']');
  EXPECT_TRUE(JsonValue::Parse(ok));
  // Brackets inside strings do not count.
  EXPECT_TRUE(JsonValue::Parse("\"" + deep + "\""));
}

TEST(JsonValue, BuildsAndDumpsKeepingMemberOrder) {
  JsonValue doc;
  doc.Set("zeta", 1);
  doc.Set("alpha", "text");
  doc.Field("list").Append(true);
  doc.Field("list").Append(JsonValue());
  doc.Field("list").Append(2.5);
  doc.Set("zeta", 2);  // replaces in place
  EXPECT_EQ(doc.Dump(), R"({"zeta":2,"alpha":"text","list":[true,null,2.5]})");
  // Indented output must parse back to an equal document, so the argument to Dump may change only
  // the layout.
  auto back = JsonValue::Parse(doc.Dump(2));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(JsonValue("\xff").Dump(), "\"\xEF\xBF\xBD\"");  // invalid UTF-8 is replaced
}

}  // namespace
}  // namespace tintaro
