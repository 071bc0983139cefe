// The account's progress document: one JSON object per account, replaced only by an upload that
// names the generation it was merged from, so a device that missed another's upload is told to
// merge again instead of overwriting it.
#include <string>

#include "account_service.h"

namespace tintaro::backend {
namespace {

using nlohmann::json;

Outcome Conflict(std::int64_t current) {
  Outcome outcome = Outcome::Fail(kBackendProgressConflict,
                                  "The progress changed on the server; merge and upload again");
  outcome.data = {{"generation", current}};
  return outcome;
}

}  // namespace

Outcome AccountService::Progress(const std::string& authorization) {
  Outcome failure;
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  SqlResult found =
      db_.Run("SELECT generation, document FROM progress WHERE player_id = ?", {session->playerId});
  if (!found.ok) return Fault(found);
  Outcome outcome;
  outcome.data = {{"generation", 0}, {"document", json::object()}};
  if (found.rows.empty()) return outcome;
  json document = json::parse(found.rows[0].Text(1), nullptr, false);
  if (!document.is_object())
    return Fault(SqlResult{false, "a stored progress document is damaged", {}, 0});
  outcome.data = {{"generation", found.rows[0].Int(0)}, {"document", std::move(document)}};
  return outcome;
}

Outcome AccountService::PutProgress(const std::string& authorization, const json& body) {
  Outcome failure;
  std::optional<Session> session = Authenticate(authorization, &failure);
  if (!session) return failure;
  auto generation = body.find("generation");
  if (generation == body.end() || !generation->is_number_integer() ||
      generation->get<std::int64_t>() < 0)
    return Outcome::Fail(kBackendInvalidParameters,
                         "generation is the whole number the upload was merged from");
  auto document = body.find("document");
  if (document == body.end() || !document->is_object() || !document->contains("version") ||
      !(*document)["version"].is_number_integer())
    return Outcome::Fail(kBackendInvalidParameters,
                         "document must be a JSON object with a whole-number version");
  std::int64_t expected = generation->get<std::int64_t>();
  std::string text = document->dump();
  std::int64_t now = Now();
  // One conditional statement each way, so two uploads racing from the same generation cannot
  // both be stored: the database decides which one changes the row.
  SqlResult stored =
      expected == 0
          ? db_.Run(
                "INSERT INTO progress (player_id, generation, document, updated_at) "
                "VALUES (?, 1, ?, ?) ON CONFLICT (player_id) DO NOTHING",
                {session->playerId, text, now})
          : db_.Run(
                "UPDATE progress SET generation = generation + 1, document = ?, updated_at = ? "
                "WHERE player_id = ? AND generation = ?",
                {text, now, session->playerId, expected});
  if (!stored.ok) return Fault(stored);
  if (stored.changes == 0) {
    SqlResult current =
        db_.Run("SELECT generation FROM progress WHERE player_id = ?", {session->playerId});
    if (!current.ok) return Fault(current);
    return Conflict(current.rows.empty() ? 0 : current.rows[0].Int(0));
  }
  Outcome outcome;
  outcome.data = {{"generation", expected + 1}};
  return outcome;
}

}  // namespace tintaro::backend
