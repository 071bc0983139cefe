/*
 * Converts the login messages between structs and JSON. Reading goes through ParseObject first, so
 * each FromJson gives none for text that is not a JSON object and otherwise picks its members by
 * name.
 */
#include "social/login_types.h"

namespace tintaro {
namespace {

// The object of `text`, or none.
std::optional<JsonValue> ParseObject(const std::string& text) {
  std::optional<JsonValue> value = JsonValue::Parse(text);
  // Valid JSON of another kind, such as a list or a number, is turned away too, because the
  // callers look members up by name.
  if (!value || !value->IsObject()) return std::nullopt;
  return value;
}

}  // namespace

JsonValue Error::ToJson() const {
  return JsonValue::MakeObject({{"code", code}, {"message", message}});
}

std::optional<Error> Error::FromJson(const std::string& text) {
  std::optional<JsonValue> value = ParseObject(text);
  if (!value) return std::nullopt;
  return Error{static_cast<int>((*value)["code"].AsInt()), (*value)["message"].AsString()};
}

JsonValue LoginResult::ToJson(bool withSecrets) const {
  JsonValue::Object members = {{"userID", userID}};
  // The credentials are added at their own places, so the remaining members keep the same order
  // with or without them.
  if (withSecrets) members.emplace_back("idToken", idToken);
  members.emplace_back("name", name);
  members.emplace_back("email", email);
  members.emplace_back("imageURL", imageURL);
  if (withSecrets) members.emplace_back("authCode", authCode);
  return JsonValue::MakeObject(std::move(members));
}

std::optional<LoginResult> LoginResult::FromJson(const std::string& text) {
  std::optional<JsonValue> value = ParseObject(text);
  if (!value) return std::nullopt;
  const JsonValue& v = *value;
  // The values are matched by position and must follow the field order of LoginResult. As all six
  // are strings, a swap would still compile and could put a credential into a displayed field.
  return LoginResult{v["userID"].AsString(), v["idToken"].AsString(),  v["name"].AsString(),
                     v["email"].AsString(),  v["imageURL"].AsString(), v["authCode"].AsString()};
}

std::string CallbackMessageForApp::ToJson() const {
  // The value goes in as a string, so JSON inside it is escaped text rather than a nested object.
  return JsonValue::MakeObject({{"identifier", identifier}, {"value", value}}).Dump();
}

std::optional<CallbackMessageForApp> CallbackMessageForApp::FromJson(const std::string& text) {
  std::optional<JsonValue> value = ParseObject(text);
  if (!value) return std::nullopt;
  const JsonValue& payload = (*value)["value"];
  // The payload is a JSON text; a native side that sends the object itself is read the same way.
  return CallbackMessageForApp{(*value)["identifier"].AsString(),
                               payload.IsObject() ? payload.Dump() : payload.AsString()};
}

}  // namespace tintaro
