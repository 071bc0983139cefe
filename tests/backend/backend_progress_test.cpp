// The account's progress document over HTTP, on SQLite and on PostgreSQL: conditional uploads by
// generation, bounded and checked bodies, signed-in players only.
#include <gtest/gtest.h>

#include "backend_fixture.h"

namespace tintaro::testing {
namespace {

using nlohmann::json;

// Each test starts with a running server and one registered account. Upload sends that account's
// token, so a test body begins at generation 0 with nothing stored.
class BackendProgress : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip raised in the base SetUp ends only that function. Without this check the server would
    // be started for a test that is already marked as skipped.
    if (IsSkipped()) return;
    StartServer();
    token_ = Call().Register("ann@example.com", "secret-1", "Ann");
  }
  // `generation` is the one the client believes is stored. The server accepts the document only
  // when that matches exactly and then counts one up, so an accepted Upload(0, ...) leaves
  // generation 1.
  Reply Upload(std::int64_t generation, const json& document) {
    return Call().Put("/v1/progress", json{{"generation", generation}, {"document", document}},
                      token_);
  }
  std::string token_;
};

TEST_P(BackendProgress, AnAccountWithoutProgressReadsGenerationZeroAndAnEmptyDocument) {
  Reply reply = Call().Get("/v1/progress", token_);
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["generation"], 0);
  EXPECT_EQ(reply.body["document"], json::object());
}

TEST_P(BackendProgress, UploadsFromTheCurrentGenerationAreStoredAndStaleOnesRefused) {
  json first = {{"version", 1}, {"coins", 10}};
  Reply stored = Upload(0, first);
  ASSERT_EQ(stored.status, 200) << stored.body.dump();
  EXPECT_EQ(stored.body["generation"], 1);

  // A second device that also started from nothing must merge, not overwrite.
  Reply stale = Upload(0, {{"version", 1}, {"coins", 99}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.Code(), 1020);
  // The refusal carries the stored generation, which is the number the next accepted upload has to
  // send.
  EXPECT_EQ(stale.body["generation"], 1);

  json second = {{"version", 1}, {"coins", 12}};
  ASSERT_EQ(Upload(1, second).status, 200);
  // Generation 1 was right for the upload just before, which moved the account to 2, so repeating
  // it is now stale.
  Reply behind = Upload(1, {{"version", 1}, {"coins", 0}});
  EXPECT_EQ(behind.Code(), 1020);
  EXPECT_EQ(behind.body["generation"], 2);
  // A number ahead of the stored one is refused like one behind it: the rule is equality, not "at
  // least".
  Reply ahead = Upload(7, {{"version", 1}, {"coins", 0}});
  EXPECT_EQ(ahead.Code(), 1020);

  // The read shows that none of the three refused documents, with 99 or 0 coins, replaced the
  // accepted one.
  Reply read = Call().Get("/v1/progress", token_);
  EXPECT_EQ(read.body["generation"], 2);
  EXPECT_EQ(read.body["document"], second);
}

TEST_P(BackendProgress, DamagedOrOversizedUploadsAreRefusedAndTheStoredDocumentKept) {
  // This upload leaves generation 1, which most of the cases below send. Their refusal therefore
  // comes from the damage in the body and not from a stale generation.
  json kept = {{"version", 1}, {"levels", json::object()}};
  ASSERT_EQ(Upload(0, kept).status, 200);
  struct Case {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"not JSON", R"({"generation": 1, "document": {"version": 1)", 400},
      {"document not an object", R"({"generation": 1, "document": [1, 2]})", 400},
      {"document without version", R"({"generation": 1, "document": {"coins": 3}})", 400},
      {"version not a number", R"({"generation": 1, "document": {"version": "1"}})", 400},
      {"no generation", R"({"document": {"version": 1}})", 400},
      {"negative generation", R"({"generation": -1, "document": {"version": 1}})", 400},
      {"over a mebibyte",
       R"({"generation": 1, "document": {"version": 1, "pad": ")" + std::string(1 << 20, 'x') +
           R"("}})",
       413},
  };
  for (const Case& c : cases) {
    // The body is passed as a string because a json value could not hold the first case, which
    // breaks off before its two closing braces.
    Reply reply = Call().Put("/v1/progress", c.body, token_);
    EXPECT_EQ(reply.status, c.status) << c.what;
    // The oversized body shares code 1000 with the malformed ones; only the HTTP status, 413
    // against 400, tells them apart.
    EXPECT_EQ(reply.Code(), 1000) << c.what;
    EXPECT_FALSE(reply.body.value("message", "").empty()) << c.what;
  }
  Reply read = Call().Get("/v1/progress", token_);
  EXPECT_EQ(read.body["generation"], 1);
  EXPECT_EQ(read.body["document"], kept);
}

TEST_P(BackendProgress, ADocumentNearTheBoundIsStored) {
  // The padding is 921,600 bytes, so the whole body stays under the 1,048,576 bytes that the
  // padding of the refused case above takes up alone.
  json big = {{"version", 1}, {"pad", std::string(900 * 1024, 'x')}};
  EXPECT_EQ(Upload(0, big).status, 200);
  EXPECT_EQ(Call().Get("/v1/progress", token_).body["document"], big);
}

TEST_P(BackendProgress, ProgressNeedsASignedInPlayerAndIsKeptPerAccount) {
  ASSERT_EQ(Upload(0, {{"version", 1}, {"coins", 5}}).status, 200);
  // Generation 1 is the current one after the upload above, so with Ann's token this body would
  // not be stale. Only the token can cause the refusals.
  json upload = {{"generation", 1}, {"document", {{"version", 1}}}};
  for (const std::string& token : {std::string(), std::string(32, '0')}) {
    EXPECT_EQ(Call().Get("/v1/progress", token).Code(), 1010);
    Reply refused = Call().Put("/v1/progress", upload, token);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.Code(), 1010);
  }
  std::string other = Call().Register("bob@example.com", "secret-1", "Bob");
  // Bob reads generation 0 while Ann's account stands at 1, so the counter belongs to the account
  // and not to the server.
  EXPECT_EQ(Call().Get("/v1/progress", other).body["generation"], 0);
  // Signed out: the old token reads nothing any more.
  ASSERT_EQ(Call().Post("/v1/logout", std::string(), token_).status, 200);
  EXPECT_EQ(Call().Get("/v1/progress", token_).Code(), 1010);
}

INSTANTIATE_TEST_SUITE_P(Storage, BackendProgress,
                         ::testing::Values(Storage::SQLite, Storage::PostgreSQL), StorageName);

}  // namespace
}  // namespace tintaro::testing
