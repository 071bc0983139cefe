// The Secret Service backend of the secure store (libsecret, synchronous calls), and the system
// store that prefers it to the sealed file.
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/log.h"
#include "platform/secure_store.h"

namespace tintaro {
namespace {

constexpr const char* kTag = "[SecureStore] ";

// The matching rule shared by the store, lookup and clear calls: with SECRET_SCHEMA_NONE the
// schema name takes part in the match along with the two string attributes. Changing the name or
// an attribute key here would leave secrets already stored unfound. The entry with the null name
// ends the attribute list.
const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.tintaro.Secret",
                                      SECRET_SCHEMA_NONE,
                                      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Takes ownership of `error` and frees it, so the caller must not read it afterwards. Null is
// allowed and gives "unknown error", which covers a call that fails without setting an error.
std::string TakeError(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// Whether a session bus can be reached without starting one: GLib would otherwise try to launch a
// bus for an X display.
bool SessionBusConfigured() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // The usual socket place, such as /run/user/1000/bus. The error_code overload turns an
  // unreadable folder into false instead of an exception.
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

class SecretServiceStore : public SecureStore {
 public:
  explicit SecretServiceStore(std::string application) : application_(std::move(application)) {}

  bool Put(std::string_view name, std::string_view secret) override {
    std::string key(name);
    std::string label = "Tintaro: " + key;
    // Secrets are bytes; libsecret's password calls take text, so a value with NUL goes binary.
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                          "application/octet-stream");
    // The table and the value stay ours after the call, so both are released before the result is
    // looked at, on success and failure alike.
    GHashTable* attributes = Attributes(key);
    GError* error = nullptr;
    // Storing under attributes that already match an item updates that item, which gives Put its
    // replacing behaviour. The call blocks until the service answers.
    gboolean stored = secret_password_storev_binary_sync(
        Schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    if (!stored) Log::Error(std::string(kTag) + "Cannot store a secret: " + TakeError(error));
    return stored;
  }

  std::optional<std::string> Get(std::string_view name) override {
    std::string key(name);
    GHashTable* attributes = Attributes(key);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookupv_binary_sync(Schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    // A null value alone is ambiguous: with an error set the lookup failed and is logged, without
    // one there is simply no such secret.
    if (error) {
      Log::Error(std::string(kTag) + "Cannot read a secret: " + TakeError(error));
      return std::nullopt;
    }
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The bytes belong to `value`, so they are copied before the unref. Passing the length keeps
    // any NUL inside the secret.
    std::string secret(bytes, length);
    secret_value_unref(value);
    return secret;
  }

  bool Delete(std::string_view name) override {
    std::string key(name);
    GHashTable* attributes = Attributes(key);
    GError* error = nullptr;
    // The return value is left out on purpose: it is also false when nothing matched, which counts
    // as success here because no secret is left. Only `error` tells a real failure.
    secret_password_clearv_sync(Schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
      Log::Error(std::string(kTag) + "Cannot delete a secret: " + TakeError(error));
      return false;
    }
    return true;
  }

  std::string_view BackendName() const override { return "secret-service"; }

 private:
  // Builds the attributes that identify one secret. The table frees its keys and values with
  // g_free, so each must be a g_strdup copy, never a literal or a c_str(). The caller owns the
  // table and must unref it.
  GHashTable* Attributes(const std::string& name) const {
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("application"), g_strdup(application_.c_str()));
    g_hash_table_insert(attributes, g_strdup("name"), g_strdup(name.c_str()));
    return attributes;
  }

  // Part of every lookup: secrets stored under another application value are not found.
  std::string application_;
};

// The Secret Service, with the sealed file consulted for secrets written while the service could
// not be used; such a secret moves into the service when it is read.
class SystemSecureStore : public SecureStore {
 public:
  SystemSecureStore(std::unique_ptr<SecureStore> service, std::filesystem::path fileFolder)
      : service_(std::move(service)), fileFolder_(std::move(fileFolder)) {}

  bool Put(std::string_view name, std::string_view secret) override {
    if (!service_->Put(name, secret)) return false;
    // The file's copy goes only after the service has accepted the new value, so a failed Put
    // loses nothing. Leaving it would let a later Get fall back to the outdated secret.
    if (std::unique_ptr<SecureStore> file = ExistingFileStore()) file->Delete(name);
    return true;
  }

  std::optional<std::string> Get(std::string_view name) override {
    // The service answers nothing both for a missing secret and for a failed read, so the file is
    // consulted in either case.
    if (std::optional<std::string> secret = service_->Get(name)) return secret;
    std::unique_ptr<SecureStore> file = ExistingFileStore();
    if (!file) return std::nullopt;
    std::optional<std::string> secret = file->Get(name);
    // Write first, delete second: an interruption between the two leaves the secret in both places
    // rather than in neither. If the move fails the secret is still returned, and the next Get
    // that falls back to the file tries again.
    if (secret && service_->Put(name, *secret)) file->Delete(name);
    return secret;
  }

  bool Delete(std::string_view name) override {
    bool gone = service_->Delete(name);
    // `file->Delete` stands on the left of && so that it runs even when the service's delete
    // failed; the other way round it would be skipped.
    if (std::unique_ptr<SecureStore> file = ExistingFileStore()) gone = file->Delete(name) && gone;
    return gone;
  }

  std::string_view BackendName() const override { return service_->BackendName(); }

 private:
  // The file store only when its folder exists, so that using the service creates nothing.
  std::unique_ptr<SecureStore> ExistingFileStore() const {
    std::error_code ec;
    if (!std::filesystem::is_directory(fileFolder_, ec)) return nullptr;
    return CreateFileSecureStore(fileFolder_);
  }

  // Never null: CreateSystemSecureStore builds this class only once it has a service store.
  std::unique_ptr<SecureStore> service_;
  std::filesystem::path fileFolder_;
};

}  // namespace

std::unique_ptr<SecureStore> CreateSecretServiceStore(std::string application) {
  if (!SessionBusConfigured()) {
    Log::Info(std::string(kTag) + "No session bus; the Secret Service is not used");
    return nullptr;
  }
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) {
    Log::Info(std::string(kTag) + "The Secret Service cannot be reached (" + TakeError(error) +
              "); it is not used");
    return nullptr;
  }
  // A locked or missing default collection would need an unlock prompt, which may never be
  // answered (no desktop, a headless run): such a service is not used.
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  std::string reason;
  if (!collection)
    reason = error ? TakeError(error) : "it has no default collection";
  else if (secret_collection_get_locked(collection))
    reason = "its default collection is locked";
  // The locked state was read above, so both references can be dropped; the store keeps neither
  // and its password calls find the service themselves.
  if (collection) g_object_unref(collection);
  g_object_unref(service);
  if (!reason.empty()) {
    Log::Info(std::string(kTag) + "The Secret Service is not used: " + reason);
    return nullptr;
  }
  return std::make_unique<SecretServiceStore>(std::move(application));
}

std::unique_ptr<SecureStore> CreateSystemSecureStore(const std::filesystem::path& dataFolder,
                                                     std::string application) {
  // Both outcomes get this same folder, so secrets sealed during a run without the service are
  // found by a later run that has it.
  std::filesystem::path folder = dataFolder / "secrets";
  if (std::unique_ptr<SecureStore> service = CreateSecretServiceStore(std::move(application)))
    return std::make_unique<SystemSecureStore>(std::move(service), std::move(folder));
  return CreateFileSecureStore(std::move(folder));
}

}  // namespace tintaro
