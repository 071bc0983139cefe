// The sealed-file backend of the secure store: every secret in one secretbox-sealed JSON file,
// the key in a file of its own, both private to their owner.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/secure_store.h"

namespace tintaro {
namespace {

constexpr const char* kTag = "[SecureStore] ";
constexpr const char* kSecretsFile = "secrets.sealed";
constexpr const char* kKeyFile = "secrets.key";
// Begins the sealed file. A 24-byte nonce follows, then secretbox's 16-byte MAC and as many bytes
// as the JSON has, so an empty object `{}` takes 4 + 24 + 16 + 2 = 46 bytes.
constexpr char kMagic[4] = {'T', 'S', 'S', '1'};
// Credentials are short; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 1u << 20;

std::string ErrnoText() {
  return std::strerror(errno);
}

// Whether `mode` and `uid` make a file or folder private to this user.
bool IsPrivate(const struct stat& info) {
  // 077 covers every group and other permission bit: 0600 and 0700 pass, 0640 does not.
  return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Keeps nothing but the folder path between calls. Each operation opens the whole file again, and
// a change seals and writes all the secrets anew.
class FileSecureStore : public SecureStore {
 public:
  explicit FileSecureStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  bool Put(std::string_view name, std::string_view secret) override {
    Secrets secrets;
    // Stopping here keeps a store that could not be read from being replaced by one holding just
    // this secret.
    if (!Load(secrets)) return false;
    secrets[std::string(name)] = std::string(secret);
    return Store(secrets);
  }

  std::optional<std::string> Get(std::string_view name) override {
    Secrets secrets;
    // A store that cannot be used looks the same to the caller as a name that is not there; the
    // log tells them apart.
    if (!Load(secrets)) return std::nullopt;
    auto it = secrets.find(std::string(name));
    if (it == secrets.end()) return std::nullopt;
    return it->second;
  }

  bool Delete(std::string_view name) override {
    Secrets secrets;
    if (!Load(secrets)) return false;
    // Deleting an unknown name succeeds without writing, so it does not create a key or a file
    // either.
    if (secrets.erase(std::string(name)) == 0) return true;
    return Store(secrets);
  }

  std::string_view BackendName() const override { return "file"; }

 private:
  using Secrets = std::map<std::string, std::string>;

  // Missing lets the caller start afresh; Refused must stop it, because something is there that
  // may not be used or replaced.
  enum class Read { Ok, Missing, Refused };

  // The folder exists as a private folder of this user (created when missing).
  bool CheckFolder() {
    std::error_code ec;
    // The error is not looked at, since the mkdir below fails and reports when the parent is not
    // there.
    std::filesystem::create_directories(folder_.parent_path(), ec);
    // mkdir sets mode 0700 at creation, so a new folder is at no moment open to others. One that
    // already exists passes here and is judged by the checks below.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
      Log::Error(std::string(kTag) + "Cannot create " + folder_.string() + ": " + ErrnoText());
      return false;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder is turned down as well.
    if (::lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      Log::Error(std::string(kTag) + folder_.string() + " is not a folder; refusing to use it");
      return false;
    }
    if (!IsPrivate(info)) {
      Log::Error(std::string(kTag) + "Folder " + folder_.string() +
                 " can be read by other users or is not ours; refusing to use it");
      return false;
    }
    return true;
  }

  // Reads a private regular file of at most kMaxFileBytes.
  Read ReadPrivate(const std::filesystem::path& path, std::string& bytes) {
    // O_NOFOLLOW refuses a symbolic link in the last part of the path. The checks then use fstat
    // on the open descriptor, so they judge the very file that is read, even if the path is
    // changed meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return Read::Missing;
      Log::Error(std::string(kTag) + "Cannot open " + path.string() + ": " + ErrnoText());
      return Read::Refused;
    }
    struct stat info {};
    Read result = Read::Ok;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      Log::Error(std::string(kTag) + path.string() + " is not a regular file; refusing to read it");
      result = Read::Refused;
    } else if (!IsPrivate(info)) {
      Log::Error(std::string(kTag) + "File " + path.string() +
                 " can be read by other users or is not ours; refusing to read it");
      result = Read::Refused;
    } else if (static_cast<std::size_t>(info.st_size) > kMaxFileBytes) {
      Log::Error(std::string(kTag) + "File " + path.string() + " is too large to be ours");
      result = Read::Refused;
    } else {
      bytes.resize(static_cast<std::size_t>(info.st_size));
      std::size_t done = 0;
      // read may return less than asked, so a 100-byte file can arrive as 60 and then 40. An end
      // of file before the expected size leaves `done` short, and the file is refused.
      while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      if (done != bytes.size()) {
        Log::Error(std::string(kTag) + "Cannot read " + path.string());
        result = Read::Refused;
      }
    }
    ::close(fd);
    return result;
  }

  // The key. A key file of the wrong size is moved aside and reads as missing.
  Read LoadKey(std::string& key) {
    const std::filesystem::path path = folder_ / kKeyFile;
    Read read = ReadPrivate(path, key);
    if (read != Read::Ok || key.size() == crypto_secretbox_KEYBYTES) return read;
    std::string moveError;
    std::optional<std::filesystem::path> aside = files::MoveAside(path, &moveError);
    Log::Error(std::string(kTag) + "Key file " + path.string() + " has the wrong size; " +
               (aside ? "moved it to " + aside->string() : "it could not be moved aside"));
    // If the bad key file cannot be moved, Refused keeps Store from writing a new key over it.
    return aside ? Read::Missing : Read::Refused;
  }

  bool MakeKey(std::string& key) {
    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), key.size());
    std::string error;
    // Store calls this before it seals anything, so an interruption in between leaves a key
    // without secrets, which Load reads as an empty store. The other order could leave secrets
    // that nothing opens.
    if (files::WritePrivateFileAtomic(folder_ / kKeyFile, key, &error)) return true;
    Log::Error(std::string(kTag) + "Cannot write the key: " + error);
    return false;
  }

  // Fills `secrets` from the sealed file. False when the store must not be used (refused); a
  // damaged file is moved aside and reads as empty.
  bool Load(Secrets& secrets) {
    secrets.clear();
    // sodium_init returns 1 when it has already run, so calling it on each load is fine and only a
    // negative result is a failure.
    if (sodium_init() < 0) {
      Log::Error(std::string(kTag) + "libsodium cannot start");
      return false;
    }
    if (!CheckFolder()) return false;
    const std::filesystem::path path = folder_ / kSecretsFile;
    files::RemoveStaleTemporaries(path);
    files::RemoveStaleTemporaries(folder_ / kKeyFile);
    std::string sealed;
    Read read = ReadPrivate(path, sealed);
    if (read == Read::Refused) return false;
    // No secrets file is an empty store. The key is not looked at; Store will use the one there or
    // make one.
    if (read == Read::Missing) return true;

    std::string key;
    std::string problem;
    const std::size_t header = sizeof kMagic + crypto_secretbox_NONCEBYTES;
    Read keyRead = LoadKey(key);
    if (keyRead == Read::Refused) return false;
    if (keyRead == Read::Missing) {
      problem = "its key is missing";
    } else if (sealed.size() < header + crypto_secretbox_MACBYTES ||
               std::memcmp(sealed.data(), kMagic, sizeof kMagic) != 0) {
      problem = "it is not a sealed secrets file";
    } else {
      // The size check above guarantees at least 28 + 16 = 44 bytes, so this unsigned subtraction
      // cannot wrap: a 46-byte file leaves 2 bytes of JSON.
      std::string plain(sealed.size() - header - crypto_secretbox_MACBYTES, '\0');
      const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + sizeof kMagic);
      if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                     reinterpret_cast<const unsigned char*>(sealed.data() + header),
                                     sealed.size() - header, nonce,
                                     reinterpret_cast<const unsigned char*>(key.data())) != 0) {
        problem = "it does not open with its key (altered or another key)";
      } else {
        // With exceptions off, malformed text yields a discarded value, which is not an object and
        // so ends in the same branch as JSON of another type.
        nlohmann::json root = nlohmann::json::parse(plain, nullptr, false);
        if (root.is_object()) {
          for (auto& [name, value] : root.items())
            if (value.is_string()) secrets[name] = Decode(value.get<std::string>());
        } else {
          problem = "its content is not a JSON object";
        }
      }
      // sodium_memzero is used because a compiler may drop an ordinary clear of memory that is
      // about to be freed.
      sodium_memzero(plain.data(), plain.size());
    }
    sodium_memzero(key.data(), key.size());
    if (problem.empty()) return true;

    std::string moveError;
    // `problem` is set only on paths that add no secret, so success here returns an empty map.
    // When the move fails the result is false, since the next Store would overwrite the damaged
    // file.
    if (std::optional<std::filesystem::path> aside = files::MoveAside(path, &moveError)) {
      Log::Error(std::string(kTag) + "Secrets file " + path.string() + " is damaged: " + problem +
                 "; moved it to " + aside->string() + ", starting with no secrets");
      return true;
    }
    Log::Error(std::string(kTag) + "Secrets file " + path.string() + " is damaged: " + problem +
               "; it could not be moved aside (" + moveError + ")");
    return false;
  }

  bool Store(const Secrets& secrets) {
    std::string key;
    // Loaded again because Load wiped its copy. An existing key is reused; a new one is made only
    // when none is there.
    Read keyRead = LoadKey(key);
    if (keyRead == Read::Refused) return false;
    if (keyRead == Read::Missing && !MakeKey(key)) return false;
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [name, value] : secrets)
      root[name] = Encode(value);
    std::string plain;
    // dump throws on text that is not valid UTF-8. The values are base64 and cannot cause it, so
    // the name is at fault.
    try {
      plain = root.dump();
    } catch (const nlohmann::json::exception&) {
      Log::Error(std::string(kTag) + "Refused a secret name that is not valid UTF-8");
      return false;
    }
    const std::size_t header = sizeof kMagic + crypto_secretbox_NONCEBYTES;
    std::string sealed(header + crypto_secretbox_MACBYTES + plain.size(), '\0');
    std::memcpy(sealed.data(), kMagic, sizeof kMagic);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + sizeof kMagic);
    // The key stays the same from write to write, and secretbox must not see one nonce twice under
    // one key, so each write draws a new one. It is stored in the clear, as Load needs it to open
    // the file.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data() + header),
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.data()));
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(key.data(), key.size());
    std::string error;
    if (!files::WritePrivateFileAtomic(folder_ / kSecretsFile, sealed, &error)) {
      Log::Error(std::string(kTag) + "Cannot write the secrets: " + error);
      return false;
    }
    return true;
  }

  // Secrets are any bytes; the sealed JSON holds them in base64.
  static std::string Encode(const std::string& bytes) {
    // The computed length includes a closing zero: 3 bytes need 4 characters plus 1, and the
    // resize below trims the 5 back to 4.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
  }

  static std::string Decode(const std::string& text) {
    // Base64 text decodes to at most three quarters of its length, so this buffer suffices: 4
    // characters give up to 3 bytes.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    // Passing no end pointer makes libsodium reject text with anything left over after the base64.
    // Text that fails yields an empty secret, and the other entries still load.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
      return {};
    bytes.resize(length);
    return bytes;
  }

  std::filesystem::path folder_;
};

}  // namespace

std::unique_ptr<SecureStore> CreateFileSecureStore(std::filesystem::path folder) {
  // The folder is not touched here: problems with it show at the first Put, Get or Delete.
  return std::make_unique<FileSecureStore>(std::move(folder));
}

}  // namespace tintaro
