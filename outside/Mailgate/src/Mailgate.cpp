#include "Mailgate/Mailgate.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "k32Comm/ErrorRecord.h"
#include "platform/KernelObject.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/Sync.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMailClient[] = "xdg-email";
constexpr int kModule = 0;
constexpr int kSource = 16313;
constexpr auto kKeepCopies = std::chrono::hours(24 * 7);
// How long the hand-over is watched for a refusal. The desktop's handler
// refuses at once (no mail program set up, say); a mail program that
// starts may keep it running for as long as the message is open.
constexpr DWORD kRefusalWaitMs = 2000;

// Why xdg-email refused, from its documented exit codes.
std::string RefusalReason(DWORD code) {
  switch (code) {
    case 1: return "The desktop's mail handler (xdg-email) did not understand the request.";
    case 2: return "One of the files to attach was not found.";
    case 3:
      return "No mail program is set up on this desktop: its mail handler (xdg-email) found no method to open a "
             "new message.";
    case 4: return "The desktop's mail program could not open a new message.";
    case 5: return "One of the files to attach cannot be read.";
    default: return "The desktop's mail handler (xdg-email) ended with code " + std::to_string(code) + ".";
  }
}

std::atomic<int> g_users{0};

BOOL Fail(int code, int place, const std::string& text = {}) {
  c32SetDLLErrInfo(text.empty() ? nullptr : text.c_str(), code, kModule, kSource, place, 0);
  return FALSE;
}

// The folder that keeps the attachment copies handed to the mail client.
fs::path CopiesRoot() {
  std::error_code ec;
  const fs::path root = platform::PrivateTempRoot(ec);
  return root.empty() ? fs::path() : root / "mail";
}

void RemoveOldCopies() {
  const fs::path root = CopiesRoot();
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return;
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const auto written = fs::last_write_time(entry.path(), ec);
    if (!ec && now - written > kKeepCopies) fs::remove_all(entry.path(), ec);
  }
}

// Makes a fresh folder for one send inside the copies folder.
fs::path MakeSendFolder() {
  const fs::path root = CopiesRoot();
  std::error_code ec;
  if (root.empty()) return {};
  fs::create_directories(root, ec);
  std::string pattern = (root / "send-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// A link to (or, across file systems, a copy of) `source` inside `folder`,
// under its own name; names that repeat go into numbered sub-folders.
fs::path PlaceCopy(const fs::path& source, const fs::path& folder) {
  std::error_code ec;
  fs::path target = folder / source.filename();
  for (int n = 2; fs::exists(target, ec); ++n) {
    fs::create_directory(folder / std::to_string(n), ec);
    target = folder / std::to_string(n) / source.filename();
  }
  fs::create_hard_link(source, target, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(source, target, ec);
    if (ec) return {};
  }
  return target;
}

}  // namespace

extern "C" {

BOOL kfnCreateMAPIObj() {
  if (g_users++ == 0) RemoveOldCopies();
  return TRUE;
}

BOOL kfnDeleteMAPIObj() {
  int users = g_users.load();
  while (users > 0 && !g_users.compare_exchange_weak(users, users - 1)) {
  }
  return TRUE;
}

BOOL kfnIsThereMAPI() { return platform::FindProgram(kMailClient).empty() ? FALSE : TRUE; }

BOOL kfnSendMail(HWND, const char* files) {
  std::vector<fs::path> sources;
  for (const char* p = files; p && *p; p += std::string_view(p).size() + 1) sources.emplace_back(p);
  if (sources.empty()) return Fail(MAILGATE_ERR_ARGUMENT, 1);
  std::error_code ec;
  for (const fs::path& source : sources)
    if (!fs::is_regular_file(source, ec)) return Fail(MAILGATE_ERR_NOT_FOUND, 2, source.string());
  if (!kfnIsThereMAPI()) return Fail(MAILGATE_ERR_NO_CLIENT, 3, kMailClient);

  const fs::path folder = MakeSendFolder();
  if (folder.empty()) return Fail(MAILGATE_ERR_COPY, 4);
  std::vector<std::string> argv{kMailClient};
  for (const fs::path& source : sources) {
    const fs::path copy = PlaceCopy(fs::absolute(source, ec), folder);
    if (copy.empty()) {
      fs::remove_all(folder, ec);
      return Fail(MAILGATE_ERR_COPY, 5, source.string());
    }
    argv.push_back("--attach");
    argv.push_back(copy.string());
  }
  // The client runs on its own: some stay until the message is sent.
  HANDLE process = platform::SpawnProcess(argv);
  if (!process) {
    fs::remove_all(folder, ec);
    return Fail(MAILGATE_ERR_NO_CLIENT, 6, kMailClient);
  }
  DWORD code = STILL_ACTIVE;
  WaitForSingleObject(process, kRefusalWaitMs);
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (code != 0 && code != STILL_ACTIVE) {
    fs::remove_all(folder, ec);
    return Fail(MAILGATE_ERR_REFUSED, 7, RefusalReason(code));
  }
  return TRUE;
}
}
