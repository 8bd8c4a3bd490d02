#include "mainframe/ExtensionCommand.h"

#include <unistd.h>

#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/CommandLine.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"

namespace extcmd {

namespace {

// A hive is read whole; the settings store refuses larger ones too.
constexpr uint64_t kMaxHiveBytes = uint64_t{256} << 20;

// A number value read into a 4-byte member: shorter data is taken as it is,
// longer data does not fit and counts as missing.
bool ReadNumber(const platform::hive::Key& key, const char* name, int32_t* out) {
  const platform::hive::Value* v = key.FindValue(name);
  if (!v || v->data.size() > sizeof(int32_t)) return false;
  unsigned char bytes[4] = {};
  std::memcpy(bytes, v->data.data(), v->data.size());
  *out = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                              (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
  return true;
}

// A string value read into a 260-byte member: up to its first zero byte.
bool ReadString(const platform::hive::Key& key, const char* name, std::string* out) {
  const platform::hive::Value* v = key.FindValue(name);
  if (!v || v->data.size() > kStringValueBytes) return false;
  const size_t end = v->data.find('\0');
  *out = v->data.substr(0, end);
  if (out->size() >= kStringValueBytes) return false;
  return true;
}

// The library at an absolute path, loaded for the length of one call.
class Library {
 public:
  explicit Library(const std::string& path) {
    if (platform::IsAbsolutePath(path)) m_module = ::LoadLibrary(path.c_str());
  }
  ~Library() {
    if (m_module) ::FreeLibrary(m_module);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  VMExtensionProcFn Entry() const {
    return m_module ? reinterpret_cast<VMExtensionProcFn>(::GetProcAddress(m_module, kEntryPoint)) : nullptr;
  }

 private:
  HMODULE m_module = nullptr;
};

std::string Bounded(const char* bytes, size_t size) { return std::string(bytes, ::strnlen(bytes, size)); }

}  // namespace

std::string MachineHivePath() {
  const std::filesystem::path prefix = platform::ProgramFolder().parent_path();
  return (prefix / "etc" / "vmb" / "machine.hive").string();
}

std::string BuildExtensionArguments(bool program, std::string_view path, std::string_view parameters,
                                    const std::vector<std::string>& files) {
  std::string text;
  if (program) {
    text.append(path).append(1, ' ').append(parameters).append(1, ' ');
  }
  for (const std::string& file : files) {
    text.append(1, '"').append(file).append(1, '"').append(1, '\0');
  }
  text.append(1, '\0');
  return text;
}

int CExtensionCommand::Load(const platform::hive::Key& key, const std::string& name, HWND owner) {
  const platform::hive::Key* sub = key.FindSubkey(name);
  if (!sub) return 0;
  if (!ReadNumber(*sub, kValueIsProgram, &m_isProgram) || !ReadNumber(*sub, kValueMultipleFiles, &m_multipleFiles) ||
      !ReadString(*sub, kValuePath, &m_filePath) || !ReadNumber(*sub, kValueReserved, &m_spare)) {
    return 0;
  }
  if (m_isProgram) {
    // The program must be a readable regular file: a FIFO or a device named
    // in the hive is not opened.
    const int probe = m_filePath.empty() ? -1 : platform::OpenRegularFile(m_filePath.c_str());
    if (probe < 0) return 0;
    ::close(probe);
    if (!ReadString(*sub, kValueParameters, &m_parameters)) return 0;
    m_menuText = name;
    return 1;
  }
  Library library(m_filePath);
  VMExtensionProcFn entry = library.Entry();
  if (!entry) return 0;
  char answer[kAnswerRecordBytes] = {};
  entry(owner, kCodeDescribe, answer);
  m_menuText = Bounded(answer, kMenuTextBytes);
  m_statusText = Bounded(answer + kMenuTextBytes, kStatusTextBytes);
  // A menu item needs a text: a library that gives none is shown by its key.
  if (m_menuText.empty()) m_menuText = name;
  return 1;
}

std::vector<std::string> CExtensionCommand::ProgramArguments(const std::vector<std::string>& files) const {
  if (!m_isProgram) return {};
  // The program's path, its parameters split as a command line would be,
  // and the first file only, each as an argument of its own.
  std::vector<std::string> argv{m_filePath};
  if (!m_parameters.empty()) {
    std::vector<std::string> words = platform::SplitCommandLine("x " + m_parameters);
    if (!words.empty()) words.erase(words.begin());
    argv.insert(argv.end(), words.begin(), words.end());
  }
  if (!files.empty()) argv.push_back(files.front());
  return argv;
}

int CExtensionCommand::Run(HWND owner, const std::vector<std::string>& files) const {
  if (m_isProgram) {
    const std::vector<std::string> argv = ProgramArguments(files);
    HANDLE process = platform::SpawnProcess(argv);
    if (!process) return 0;
    ::CloseHandle(process);
    return 1;
  }
  Library library(m_filePath);
  VMExtensionProcFn entry = library.Entry();
  if (!entry) return 0;
  // One byte longer than the text, zero-filled, as the entry point may read
  // up to the closing zero.
  std::string bytes = BuildExtensionArguments(false, m_filePath, m_parameters, files);
  std::vector<char> block(bytes.size() + 1, '\0');
  std::memcpy(block.data(), bytes.data(), bytes.size());
  entry(owner, kCodeRun, block.data());
  return 1;
}

int LoadExtensionCommands(ExtensionList& list, const std::string& hivePath, HWND owner) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(hivePath, bytes, ec, kMaxHiveBytes)) return 0;
  platform::hive::Key root;
  std::string error;
  if (!platform::hive::ParseHive(bytes, root, error)) return 0;
  const platform::hive::Key* key = &root;
  std::string_view rest = kExtensionsKey;
  while (key && !rest.empty()) {
    const size_t cut = rest.find('\\');
    key = key->FindSubkey(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
  }
  if (!key) return 0;
  for (const auto& sub : key->subkeys) {
    auto ext = std::make_unique<CExtensionCommand>();
    if (ext->Load(*key, sub->name, owner)) list.push_back(std::move(ext));
  }
  return 1;
}

bool CanRunOnSelection(const CExtensionCommand& ext, int selectedCount, bool singleIsImage) {
  if (selectedCount < 1) return false;
  if (selectedCount > 1) return ext.MultipleFiles();
  return singleIsImage;
}

}  // namespace extcmd
