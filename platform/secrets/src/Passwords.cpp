#include "platform/Passwords.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace platform::secrets {
namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {"vmb.WebUploadAccount",
                                      SECRET_SCHEMA_NONE,
                                      {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

struct Store {
  std::mutex lock;
  std::map<std::string, std::string> memory;
  int available = -1;  // -1 not asked yet
};

Store& S() {
  static Store store;
  return store;
}

// A session bus must exist before the keyring is asked, or the library
// would try to start one of its own.
bool SessionBusExists() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

bool AskKeyring() {
  if (!SessionBusExists()) return false;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  if (!service) {
    if (error) g_error_free(error);
    return false;
  }
  GList* collections = secret_service_get_collections(service);
  const bool usable = collections != nullptr;
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);
  return usable;
}

}  // namespace

bool KeyringAvailable() {
  std::lock_guard g(S().lock);
  if (S().available < 0) S().available = AskKeyring() ? 1 : 0;
  return S().available == 1;
}

bool StorePassword(const std::string& user, const std::string& password) {
  if (user.empty()) return false;
  if (password.empty()) {
    ForgetPassword(user);
    return KeyringAvailable();
  }
  if (KeyringAvailable()) {
    GError* error = nullptr;
    const std::string label = "Web album account " + user;
    const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   password.c_str(), nullptr, &error, "user", user.c_str(),
                                                   static_cast<char*>(nullptr));
    if (error) g_error_free(error);
    if (ok) {
      std::lock_guard g(S().lock);
      S().memory.erase(user);
      return true;
    }
  }
  std::lock_guard g(S().lock);
  S().memory[user] = password;
  return false;
}

std::optional<std::string> LookupPassword(const std::string& user) {
  {
    std::lock_guard g(S().lock);
    if (auto it = S().memory.find(user); it != S().memory.end()) return it->second;
  }
  if (user.empty() || !KeyringAvailable()) return std::nullopt;
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "user", user.c_str(),
                                             static_cast<char*>(nullptr));
  if (error) g_error_free(error);
  if (!found) return std::nullopt;
  std::string password(found);
  secret_password_free(found);
  return password;
}

void ForgetPassword(const std::string& user) {
  {
    std::lock_guard g(S().lock);
    S().memory.erase(user);
  }
  if (user.empty() || !KeyringAvailable()) return;
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "user", user.c_str(), static_cast<char*>(nullptr));
  if (error) g_error_free(error);
}

void ResetPasswordStoreForTests() {
  std::lock_guard g(S().lock);
  S().memory.clear();
  S().available = -1;
}

}  // namespace platform::secrets
