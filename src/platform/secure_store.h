// The secure credential store: secrets by name (the account password), never kept in the
// preferences. Used by the account service. Main thread only.
//
// Backends:
// - The desktop's Secret Service (freedesktop, through libsecret) when a session bus answers and
//   its default collection is unlocked, so that no unlock prompt can block the app.
// - Otherwise a sealed file: every secret in one file encrypted and authenticated with libsodium's
//   secretbox, under a random key kept in its own file. Both files are mode 0600 in a mode 0700
//   folder of the private data folder, written atomically; a file or folder that other users can
//   read, or that another user owns, is refused.
//   What the file backend protects against: other users of the machine (the modes, and the refusal
//   to use readable files), and a copy of the secrets file on its own (a backup, a synced or shared
//   data folder, an indexer, a screen share of the file): without the key file it tells nothing and
//   cannot be altered unnoticed. Backup rules can leave out the key file, which is apart for that.
//   What it does not protect against: anything running as the same user (it can read both files),
//   the administrator, or a copy that takes the key file with the secrets.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tintaro {

class SecureStore {
 public:
  SecureStore() = default;
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;
  virtual ~SecureStore() = default;

  // Stores `secret` under `name` (replacing it); false when it could not be stored (logged).
  virtual bool Put(std::string_view name, std::string_view secret) = 0;
  // The secret, or nothing when there is none or it cannot be read (the latter logged).
  virtual std::optional<std::string> Get(std::string_view name) = 0;
  // Removes the secret; true when none is left under `name`.
  virtual bool Delete(std::string_view name) = 0;
  // "secret-service", "file" or "memory": for logs and the diagnostics.
  virtual std::string_view BackendName() const = 0;
};

// The twin for tests.
class MemorySecureStore : public SecureStore {
 public:
  bool Put(std::string_view name, std::string_view secret) override;
  std::optional<std::string> Get(std::string_view name) override;
  bool Delete(std::string_view name) override;
  std::string_view BackendName() const override { return "memory"; }

 private:
  std::map<std::string, std::string, std::less<>> secrets_;
};

// The sealed-file backend in `folder` (created 0700 when missing).
std::unique_ptr<SecureStore> CreateFileSecureStore(std::filesystem::path folder);

// The Secret Service backend under the attribute application=`application`, or none when no
// session bus answers or the default collection is missing or locked (the reason logged as info).
std::unique_ptr<SecureStore> CreateSecretServiceStore(std::string application);

// The store the app uses: the Secret Service when it can be used, else the sealed file in
// <dataFolder>/secrets. With the Secret Service, a secret that is only in the sealed file (written
// while the service was unavailable) is found there and moved into the service.
std::unique_ptr<SecureStore> CreateSystemSecureStore(const std::filesystem::path& dataFolder,
                                                     std::string application = "tintaro");

}  // namespace tintaro
