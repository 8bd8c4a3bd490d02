/*
 * Keeps two resource library handles in one static object and serves texts, settings, help and
 * folder choice on top of it. LoadResources has to run first: until it has loaded VMBWVCD_Res,
 * Text gives empty strings and LoadWizardString returns FALSE. The settings store and the
 * library's folder are worked out on first use and kept.
 */
#include "WizardModule.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "K32BROWS/k32Brows.h"
#include "k32Cfg/ProductInfo.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "settings/SettingsStore.h"

namespace wvcd {

namespace {

// The library's resource libraries, freed when the library is unloaded.
struct ModuleResources {
  HINSTANCE burnhub = nullptr;
  HINSTANCE own = nullptr;
  bool loaded = false;
  ~ModuleResources() {
    if (own) FreeResourceLibrary(own);
    if (burnhub) FreeResourceLibrary(burnhub);
  }
};

ModuleResources& Modules() {
  static ModuleResources modules;
  return modules;
}

}  // namespace

bool LoadResources() {
  ModuleResources& m = Modules();
  if (!m.loaded) {
    // Set before the loading, so a failed load is not tried again and the message appears once;
    // later calls just return false.
    m.loaded = true;
    m.burnhub = LoadResourceLibrary("BurnhubRC");
    m.own = LoadResourceLibrary("VMBWVCD_Res");
    if (!m.own) ::MessageBox(nullptr, "Cannot load VMBWVCD_Res.dll", nullptr, MB_OK);
  }
  return m.own != nullptr;
}

HINSTANCE Resources() { return Modules().own; }
HINSTANCE BurnhubResources() { return Modules().burnhub; }

std::string Text(UINT id) { return Resources() ? platform::LoadResourceString(Resources(), id) : std::string(); }

// Inserted arguments are not scanned again, so a % inside one stays as it is. A placeholder with
// no argument left is copied unchanged: "%d of %d" with {"3"} gives "3 of %d". "%%" gives one %.
std::string FormatText(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char c = text[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((c == 's' || c == 'd' || c == 'i' || c == 'u') && next != args.end()) {
        out += *next++;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

BOOL LoadWizardString(UINT id, std::string& out) {
  const std::string text = Text(id);
  if (text.empty()) return FALSE;
  out = text.substr(0, 499);
  return TRUE;
}

const CSettingsStore& Store() {
  static const CSettingsStore store = [] {
    CSettingsStore s;
    PRODUCTINFO info{};
    if (GetModuleInfo(nullptr, &info, 0, 1) && info.szProductKey[0]) {
      const std::string key = std::string(info.szProductKey) + "\\" + info.szVersionKey;
      s.SetProductKey(key.c_str());
    }
    return s;
  }();
  return store;
}

std::string ModuleFolder() {
  static const int anchor = 0;
  // The address of a static in this library finds the library's own path, not the main program's.
  return platform::ModulePathOfAddress(&anchor).parent_path().string();
}

void ShowHelp(HWND, unsigned long context) { platform::ShowHelpFile(ModuleFolder(), "VMBWVCD.HLP", context); }

BOOL BrowseFolder(HWND owner, std::string& folder) {
  HMODULE lib = LoadLibrary("k32Brows.dll");
  if (!lib) return FALSE;
  BOOL chosen = FALSE;
  if (auto find = reinterpret_cast<KBFINDFILEPROC>(GetProcAddress(lib, "kbFindFile"))) {
    char buffer[MAX_PATH] = {};
    // Copies at most MAX_PATH - 1 bytes, so the zeroed buffer stays terminated.
    std::memcpy(buffer, folder.data(), std::min(folder.size(), sizeof buffer - 1));
    HGLOBAL block = nullptr;
    if (find(owner, nullptr, owner, buffer, KB_MODE_FOLDER, &block, 0, 1) && block) {
      folder = static_cast<const char*>(block);
      chosen = TRUE;
    }
    // The block is ours to free even when nothing was chosen; null is harmless here.
    std::free(block);
  }
  FreeLibrary(lib);
  return chosen;
}

}  // namespace wvcd
