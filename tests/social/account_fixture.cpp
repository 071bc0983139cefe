/*
 * Runs a real backend and client inside the test process and builds the scene objects the account
 * code is wired to. The constructor goes from the database to the server, then to the HTTP client
 * and the backend client, and hooks polling into the frame loop, so exchanges advance as frames
 * are stepped. The build methods fill the fixture's pointers, and Until and Settle then drive
 * frames. Restart replaces scene and client, while server, database and installation stay.
 */
#include "account_fixture.h"

namespace tintaro::testing {

AccountTest::AccountTest() {
  std::string location, reason;
  db = OpenTestDatabase(Storage::SQLite, databaseFolder, &location, &reason);
  backend::HttpSettings httpSettings;
  // ServerRequests() counts the "[Backend] " lines in the log, so it depends on request logging
  // being on.
  httpSettings.logRequests = true;
  // The service gets the address of clock, which IdentityToken also reads, so tokens are signed
  // for the time the server goes by.
  backend::ServiceSettings settings = TestServiceSettings(&clock);
  for (const char* provider : {"google", "facebook", "apple"})
    settings.identityProviders.push_back(Identity().Settings(provider));
  server_ = std::make_unique<InProcessBackend>(*db, settings, httpSettings);
  caller_ = std::make_unique<BackendCaller>(server_->Port());
  http = CreateCurlHttpClient();
  client = std::make_unique<BackendClient>(*http, BackendSettings{ServerUrl(), "", {}});
  poll_ = engine.AddHook(FrameStage::Input, [this] { http->Poll(); });
}

const TestIdentityProvider& AccountTest::Identity() {
  static const TestIdentityProvider provider;
  return provider;
}

AccountTest::~AccountTest() {
  // The hook reaches http through this, so it has to go before http is destroyed with the
  // fixture's members.
  engine.RemoveHook(poll_);
  client.reset();
}

AccountController& AccountTest::BuildAccount(bool anonymeLogin) {
  Engine::BuildScope build(engine);
  SceneObject& root = Create("AccountController");
  account = &root.AddComponent<AccountController>();
  account->backend = client.get();
  // Both stores belong to installation, which Restart leaves alone, so what one run saved is there
  // for the next BuildAccount.
  account->prefs = &installation->prefs;
  account->secureStore = &installation->secureStore;
  account->AnonymeLogin = anonymeLogin;
  SceneObject& panel = Create("Panel");
  logText = &Create("Logtext", &panel).AddComponent<Text>();
  loading = &Create("loading", &panel);
  loadingImage = &loading->AddComponent<Image>();
  loginSection = &Create("LoginSection", &panel);
  loginedSection = &Create("LoginedSection", &panel);
  loginedSection->SetActive(false);
  auto input = [&](const char* name) {
    SceneObject& object = Create(name, &panel);
    InputField& field = object.AddComponent<InputField>();
    field.textComponent = &Create("Text", &object).AddComponent<Text>();
    return &field;
  };
  emailInput = input("emailValueEdit");
  nameInput = input("playNameEdit");
  account->Logtext = logText;
  account->loading = loading;
  account->LoginSection = loginSection;
  account->LoginedSection = loginedSection;
  account->emailValueEdit = emailInput;
  account->playNameEdit = nameInput;
  account->SkipSection = &Create("SkipSection", &panel);
  return *account;
}

GameController& AccountTest::BuildGameController() {
  Engine::BuildScope build(engine);
  SceneObject& object = Create("GameController");
  game = &object.AddComponent<GameController>();
  auto text = [&](const char* name) { return &Create(name, &object).AddComponent<Text>(); };
  game->userIdText = userIdText = text("userIdText");
  game->hightScoreText = hightScoreText = text("hightScoreText");
  game->scoreText = scoreText = text("scoreText");
  game->levelText = levelText = text("levelText");
  game->moneyText = moneyText = text("moneyText");
  game->Logtext = text("Logtext");
  game->LoadingScreen = &Create("LoadingScreen", &object);
  game->LoadingScreen->AddComponent<Image>();
  game->SignInSection = &Create("SignInSection", &object);
  game->SignUpSection = &Create("SignUpSection", &object);
  return *game;
}

bool AccountTest::Until(const std::function<bool()>& done) {
  // A bound for a stuck exchange only: under a loaded machine and the sanitizers a sign-in with
  // its statistics can take seconds of wall time.
  return StepUntil(done, 30);
}

void AccountTest::Settle() {
  Until([this] { return http->ActiveCount() == 0; });
  Step(2);
}

// Settling first means no answer is still on its way to a controller that is about to be
// destroyed.
void AccountTest::Restart() {
  Settle();
  // Counting down keeps the indices of the remaining roots valid: three roots go as 2, 1, 0, and
  // an empty scene skips the loop.
  for (std::size_t i = engine.RootCount(); i-- > 0;)
    engine.Destroy(engine.Root(i));
  // This frame runs before client is replaced, because the old controller was given a raw pointer
  // to it.
  Step();
  client = std::make_unique<BackendClient>(*http, BackendSettings{ServerUrl(), "", {}});
  account = nullptr;
  game = nullptr;
}

}  // namespace tintaro::testing
