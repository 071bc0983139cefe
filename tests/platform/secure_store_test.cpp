/*
 * Checks secrets kept in a sealed file, secrets kept in the desktop's Secret Service, and the
 * system store that picks between the two. The fixture tests work on real files in a temporary
 * folder and reopen the store, so what they read back has come from disk. Loose permissions make
 * the store refuse and leave the files alone, while contents it cannot open are moved aside so
 * that it can start afresh. The keyring tests form a pair: the outer one runs this binary again
 * inside a private bus session, and an environment variable tells the two runs apart.
 */
#include "platform/secure_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/killed_write.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::KilledDuringWrite;
using testing::LogCapture;
using testing::TempFolder;

class SecureFileStoreTest : public ::testing::Test {
 protected:
  fs::path Folder() const { return data.Path() / "secrets"; }
  fs::path Sealed() const { return Folder() / "secrets.sealed"; }
  fs::path Key() const { return Folder() / "secrets.key"; }
  std::unique_ptr<SecureStore> Open() const { return CreateFileSecureStore(Folder()); }
  // Keeps only the permission bits. The zeroed struct makes a missing path yield 0, which fails a
  // comparison with 0600 or 0700.
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
  }

  TempFolder data;
  LogCapture log;
};

TEST_F(SecureFileStoreTest, SecretsRoundTripAcrossInstancesAndNeverLieInClear) {
  const std::string password = "correct horse \xE2\x9C\x93 battery";
  // The explicit length keeps the leading NUL, where a plain C string would end at once: three
  // escaped bytes plus the six of "secret" make 9.
  const std::string binary("\0\xFF\x01secret", 9);
  {
    auto store = Open();
    EXPECT_EQ(store->BackendName(), "file");
    ASSERT_TRUE(store->Put("account_password", password));
    ASSERT_TRUE(store->Put("\xE5\xAF\x86\xE7\xA0\x81", binary));
    ASSERT_TRUE(store->Put("account_password", password + "2"));  // replaced
  }
  auto store = Open();
  EXPECT_EQ(store->Get("account_password"), password + "2");
  EXPECT_EQ(store->Get("\xE5\xAF\x86\xE7\xA0\x81"), binary);
  EXPECT_EQ(store->Get("missing"), std::nullopt);

  std::optional<std::string> sealed = files::ReadFile(Sealed());
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->find("horse"), std::string::npos);
  // Entry names have to be sealed too, not just their values.
  EXPECT_EQ(sealed->find("account_password"), std::string::npos);

  EXPECT_EQ(Mode(Folder()), 0700u);
  EXPECT_EQ(Mode(Sealed()), 0600u);
  EXPECT_EQ(Mode(Key()), 0600u);

  EXPECT_TRUE(store->Delete("account_password"));
  EXPECT_TRUE(store->Delete("account_password"));  // nothing left: still true
  EXPECT_EQ(Open()->Get("account_password"), std::nullopt);
  EXPECT_EQ(Open()->Get("\xE5\xAF\x86\xE7\xA0\x81"), binary);
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(SecureFileStoreTest, FilesOrFoldersOthersCanReadAreRefusedAndNotOverwritten) {
  struct Case {
    const char* what;
    // Returns void because the ASSERT macros used inside these lambdas need that.
    std::function<void()> loosen;
  };
  const Case cases[] = {
      {"world-readable secrets", [&] { fs::permissions(Sealed(), fs::perms(0644)); }},
      {"group-readable key", [&] { fs::permissions(Key(), fs::perms(0640)); }},
      {"readable folder", [&] { fs::permissions(Folder(), fs::perms(0755)); }},
      {"secrets of another user", [&] { ASSERT_EQ(::chown(Sealed().c_str(), 65534, -1), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, or the modes and owner loosened by the previous one would
    // carry over.
    fs::remove_all(Folder());
    ASSERT_TRUE(Open()->Put("account_password", "pw"));
    std::string before = *files::ReadFile(Sealed());
    // Only root may give a file away. Root can also read it whatever its owner, so in this case
    // the refusal has to come from the store's own check, not from a failed open.
    if (::geteuid() != 0 && std::string(c.what) == "secrets of another user") continue;
    c.loosen();
    log.Clear();

    auto store = Open();
    EXPECT_EQ(store->Get("account_password"), std::nullopt);
    EXPECT_FALSE(store->Put("account_password", "new"));
    // False means refused here, unlike deleting a name that is not there, which returns true.
    EXPECT_FALSE(store->Delete("account_password"));
    EXPECT_EQ(*files::ReadFile(Sealed()), before);
    EXPECT_GE(log.CountContaining(LogLevel::Error, "refusing to"), 1);
  }
}

TEST_F(SecureFileStoreTest, DamagedOrForeignSecretsFileIsMovedAsideAndLogged) {
  struct Case {
    const char* what;
    // Two cases alter the secrets file and two the key, yet in each it is the secrets file that
    // must be moved aside, since it no longer opens with the key at hand.
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"a flipped byte",
       [&] {
         std::string bytes = *files::ReadFile(Sealed());
         // XOR with 0x40 is certain to change the byte, 0x41 becoming 0x01 for instance. Length
         // and opening bytes stay the same, so the store has to notice from the contents.
         bytes[bytes.size() - 3] ^= 0x40;
         ASSERT_TRUE(files::WritePrivateFileAtomic(Sealed(), bytes));
       }},
      {"cut short", [&] { ASSERT_TRUE(files::WritePrivateFileAtomic(Sealed(), "TSS1abc")); }},
      {"another key",
       [&] { ASSERT_TRUE(files::WritePrivateFileAtomic(Key(), std::string(32, 'k'))); }},
      {"key gone", [&] { fs::remove(Key()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also clears the ".damaged" file of the previous case, which would otherwise satisfy the
    // exists check below.
    fs::remove_all(Folder());
    ASSERT_TRUE(Open()->Put("account_password", "pw"));
    c.damage();
    log.Clear();

    auto store = Open();
    EXPECT_EQ(store->Get("account_password"), std::nullopt);
    EXPECT_TRUE(fs::exists(Sealed().string() + ".damaged"));
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "[SecureStore] Secrets file " +
                                                       Sealed().string() + " is damaged: "),
              1);
    ASSERT_TRUE(store->Put("account_password", "again"));
    EXPECT_EQ(Open()->Get("account_password"), "again");
  }
}

TEST_F(SecureFileStoreTest, AKillDuringAWriteLeavesTheOldSecret) {
  ASSERT_TRUE(Open()->Put("account_password", "old"));
  // At 256 KiB the secret is eight times the 32 KiB given to KilledDuringWrite, so the replacement
  // is far from complete at that point.
  const std::string big(256 * 1024, 's');
  ASSERT_TRUE(KilledDuringWrite([&] { Open()->Put("account_password", big); }, 32 * 1024));
  EXPECT_EQ(Open()->Get("account_password"), "old");
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  // The same write succeeds when left alone, so the old value survived because of the kill and not
  // because of the size.
  ASSERT_TRUE(Open()->Put("account_password", big));
  EXPECT_EQ(Open()->Get("account_password"), big);
}

// The real Secret Service: gnome-keyring in a private session bus with HOME in a temporary folder.
// The outer test runs this binary again inside that session for the inner test.
constexpr const char* kInnerVariable = "TINTARO_SECRET_SERVICE_INNER";

bool HasProgram(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(SecretServiceStore, SecretsRoundTripThroughARealKeyringDaemon) {
  if (std::getenv(kInnerVariable)) GTEST_SKIP() << "run by the outer test";
  if (!HasProgram("dbus-run-session") || !HasProgram("gnome-keyring-daemon"))
    GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
  TempFolder home;
  // An absolute path is needed because the command changes directory before it starts the binary.
  fs::path self = fs::read_symlink("/proc/self/exe");
  // Inside sh -c, $0 is the argument after the script, here this binary. Status 77 marks a daemon
  // that did not start, and exec makes the inner test's exit status that of the shell. The script
  // is wrapped in single quotes below, so it must not contain any.
  std::string script =
      "echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit "
      "77; exec \"$0\" --gtest_filter=SecretServiceStore.InnerRoundTrip";
  // HOME and the XDG folders point into the temporary folder, which keeps the user's own keyring
  // out of the test. A hung session ends after 60 seconds with a nonzero status.
  std::string command = "cd " + home.Path().string() + " && HOME=" + home.Path().string() +
                        " XDG_DATA_HOME=" + home.Path().string() +
                        "/data XDG_RUNTIME_DIR=" + home.Path().string() + " " + kInnerVariable +
                        "=1 timeout 60 dbus-run-session -- sh -c '" + script + "' " +
                        self.string() + " > " + home.Path().string() + "/out.txt 2>&1";
  int status = std::system(command.c_str());
  std::string output = files::ReadFile(home.Path() / "out.txt").value_or("");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "gnome-keyring-daemon cannot start here: " << output;
  // A machine where the session bus itself cannot start (no machine id, a sandbox) never got to
  // the inner test: that is a skip, a failure inside the inner test is not.
  if (output.find("[ RUN      ] SecretServiceStore.InnerRoundTrip") == std::string::npos)
    GTEST_SKIP() << "no session bus could be started here: " << output;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  // Exit status 0 is not enough: a skipped inner test also exits with 0, but reports 0 tests
  // passed.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(SecretServiceStore, InnerRoundTrip) {
  if (!std::getenv(kInnerVariable)) GTEST_SKIP() << "runs inside the outer test's session bus";
  LogCapture log;
  TempFolder data;
  auto service = CreateSecretServiceStore("tintaro-test");
  ASSERT_TRUE(service);
  // The text is 15 bytes, 2 + 1 + 9 + 3, so a length of 16 takes in the literal's terminating NUL
  // as well. The secret therefore has a NUL both inside and at its end.
  const std::string binary("pw\0with nul \xE2\x9C\x93", 16);
  ASSERT_TRUE(service->Put("account_password", binary));
  EXPECT_EQ(service->Get("account_password"), binary);
  EXPECT_TRUE(service->Delete("account_password"));
  // The service must be empty here, so that "filed" below can only have come from the sealed file.
  EXPECT_EQ(service->Get("account_password"), std::nullopt);

  // A secret the sealed file kept while the service was away moves into the service when read.
  ASSERT_TRUE(CreateFileSecureStore(data.Path() / "secrets")->Put("account_password", "filed"));
  // Uses the same service name as above, so both stores see the same entries, and takes the parent
  // of the "secrets" folder.
  auto system = CreateSystemSecureStore(data.Path(), "tintaro-test");
  EXPECT_EQ(system->BackendName(), "secret-service");
  EXPECT_EQ(system->Get("account_password"), "filed");
  EXPECT_EQ(CreateFileSecureStore(data.Path() / "secrets")->Get("account_password"), std::nullopt);
  EXPECT_EQ(service->Get("account_password"), "filed");
  EXPECT_TRUE(system->Delete("account_password"));
  EXPECT_EQ(service->Get("account_password"), std::nullopt);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST(SecureStore, WithoutASessionBusTheSystemStoreUsesTheSealedFile) {
  if (std::getenv(kInnerVariable)) GTEST_SKIP() << "a session bus is there";
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied, because changing the environment may invalidate the pointer getenv returned. Later the
  // pointer only tells whether the variable was set.
  std::string keep = saved ? saved : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string keepRuntime = runtime ? runtime : "";
  TempFolder data;
  // Bus clients may fall back to a socket in this folder when the address is unset, so an empty
  // one hides a running session bus.
  setenv("XDG_RUNTIME_DIR", data.Path().c_str(), 1);
  auto store = CreateSystemSecureStore(data.Path());
  EXPECT_EQ(store->BackendName(), "file");
  ASSERT_TRUE(store->Put("account_password", "pw"));
  EXPECT_TRUE(fs::exists(data.Path() / "secrets" / "secrets.sealed"));
  if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
  if (runtime)
    setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace tintaro
