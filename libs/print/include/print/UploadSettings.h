#pragma once
// The web upload's accounts and size options. The record lives in the
// settings of the drop-target product ("Kavlo Pellow\1.0", section
// "Tunnel") so that both products share the accounts; passwords are kept
// in the desktop keyring (see platform/Passwords.h), never in the settings.
//
// The list of servers is "website.ini" in the program's settings folder:
// [WebSite] Count, Server<i> (display name), Address<i>.
//
// A login to a plain http or ftp address sends the password unencrypted; the
// user is told once per server and may go on, which is kept in the section
// "Unencrypted Logins" (value name: the server's scheme, host and port). A
// password written into the address ("http://bob:secret@host/") counts as
// well; the settings keep the address without it, the password goes to
// the keyring beside the accounts' passwords.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace upload {

constexpr char kProductKey[] = "Kavlo Pellow\\1.0";
constexpr char kSection[] = "Tunnel";
constexpr char kServerList[] = "website.ini";
constexpr char kServerSection[] = "WebSite";

// Size limits of a prepared picture.
constexpr int kNoPixelLimit = 9999;
constexpr int kKeepPixels = -1;
constexpr int64_t kLargestFile = 2000000;

// One server of "website.ini".
struct ServerEntry {
  std::string name;
  std::string address;
};
std::vector<ServerEntry> ReadServerList();

constexpr char kClearLoginSection[] = "Unencrypted Logins";

// True when logging in to `server` with `password` sends the password
// unencrypted: a password for an http or ftp address (not https or ftps).
bool SendsPasswordInClear(const std::string& server, const std::string& password);
// "scheme://host:port" of an address in lower case, without the user part
// and the path: the server a remembered answer belongs to.
std::string ServerOfAddress(const std::string& address);
// Whether the user agreed to log in to `server` unencrypted; the agreement
// is kept for the server.
bool IsClearLoginAccepted(const std::string& server);
bool AcceptClearLogin(const std::string& server);

// Before logging in with `user` and `password` to `server`: when that sends
// the password (or one written into the address) unencrypted and the user has not yet agreed for this server,
// `ask` puts the question (with the server) and answers IDYES to go on,
// which is then kept. True to go on; false when the user stopped (the next
// upload asks again).
bool ConfirmClearLogin(const std::string& server, const std::string& user, const std::string& password,
                       const std::function<int(const std::string& server)>& ask);

}  // namespace upload

struct UPLOADSETTINGS {
  std::string server;
  int serverIndex = -1;
  int userCount = 0;
  int currentUser = -1;
  std::vector<std::string> userNames;
  std::vector<std::string> passwords;
  std::string installationId;
  int sizeMode = 1;
  int speed = 0;
  BOOL useMaxWidth = FALSE;
  BOOL useMaxSize = FALSE;
  int width = 0;
  int fileSize = 0;
  BOOL showMessages = TRUE;
  BOOL showAlbumDialog = TRUE;
  int albumMode = 0;
  std::string albumName;

  UPLOADSETTINGS() = default;
  UPLOADSETTINGS(const UPLOADSETTINGS&) = default;
  // Copies every field but the installation identifier.
  UPLOADSETTINGS& operator=(const UPLOADSETTINGS& other);

  // FALSE when the account arrays cannot be sized; what was read stays.
  BOOL Load();
  // Writes every key; false when any write failed (all are still tried).
  bool Save();

  // The current account's name and password (empty without one).
  std::string CurrentUserName() const;
  std::string CurrentPassword() const;
};

// The record the upload works on, for the run of the program.
UPLOADSETTINGS& GetUploadSettings();

// Byte and pixel limits of a prepared picture by the settings; a limit the
// settings leave open is not written.
void GetUploadLimits(const UPLOADSETTINGS& settings, int* byteLimit, int* pixelLimit);
