// The tree preference dialog over pages driven by dialog procedures.

#include "DialogModule.h"
#include "k32File/TreePreference.h"

#include <climits>
#include <filesystem>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "FileAssociations.h"
#include "platform/HelpFile.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/PreferenceDialog.h"
#include "res/k32FileRes.h"

namespace {

std::string EntryTitle(const PAGEENTRY& e) { return std::string(e.title, strnlen(e.title, sizeof(e.title))); }

class ProcPage;
// Pages whose procedures are running, by handle (user-interface thread only).
std::map<HWND, ProcPage*>& LivePages() {
  static std::map<HWND, ProcPage*> pages;
  return pages;
}

// A page template driven by a dialog procedure. The procedure's answer to
// a message is what it stored with k32SetPageResult while handling it.
class ProcPage : public CPreferencePage {
 public:
  ProcPage(const PAGEENTRY& e, const std::string& title)
      : CPreferencePage(static_cast<UINT>(e.templateId), title.c_str(), e.module),
        m_proc(e.procedure),
        m_param(e.parameter) {
    LivePages()[GetSafeHwnd()] = this;
  }
  ~ProcPage() override { LivePages().erase(GetSafeHwnd()); }

  BOOL OnInitDialog() override {
    Call(WM_INITDIALOG, 0, m_param);
    ForwardNotifications(GetPageWindow());
    return TRUE;
  }
  UINT Validate() override {
    const LRESULT bad = Call(WM_COMMAND, KTP_VALIDATE, 0);
    if (bad == 0) return 0;
    return bad > 0 && bad <= INT_MAX ? static_cast<UINT>(bad) : UINT(-1);
  }
  BOOL Apply() override {
    Call(WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    bool handled = false;
    const LRESULT result = Call(msg, wParam, lParam, &handled);
    return handled ? result : CPreferencePage::WindowProc(msg, wParam, lParam);
  }
  void SetResult(LRESULT result) { m_result = result; }

 private:
  LRESULT Call(UINT msg, WPARAM wParam, LPARAM lParam, bool* handled = nullptr) {
    const LRESULT outer = m_result;  // a procedure may send to itself
    m_result = 0;
    const bool took = m_proc(GetSafeHwnd(), msg, wParam, lParam) != 0;
    const LRESULT result = m_result;
    m_result = outer;
    if (handled) *handled = took;
    return result;
  }
  // The page's controls report their notifications to the procedure as
  // WM_COMMAND (control in the low word, code in the high word).
  void ForwardNotifications(wxWindow* window) {
    if (!window) return;
    for (wxWindow* child : window->GetChildren()) {
      const int id = child->GetId();
      if (id > 0 && id <= 0xFFFF) {
        for (UINT code : {BN_CLICKED, CBN_SELCHANGE, CBN_EDITCHANGE, LBN_DBLCLK, EN_CHANGE}) {
          const WPARAM wParam = static_cast<WPARAM>(id) | (static_cast<WPARAM>(code & 0xFFFF) << 16);
          OnControl(static_cast<UINT>(id), code, [this, wParam] { Call(WM_COMMAND, wParam, 0); });
        }
      }
      ForwardNotifications(child);
    }
  }

  DLGPROC m_proc;
  LPARAM m_param;
  LRESULT m_result = 0;
};

// The library's own pages: a short note each, from its resource library.
class LibraryPage : public CPreferencePage {
 public:
  using CPreferencePage::CPreferencePage;
  UINT Validate() override { return 0; }
  BOOL Apply() override { return TRUE; }
};

// The association page: one check box a picture type, ticked while this
// program is the desktop's default for it. Applying makes or unmakes the
// program the default for the boxes that changed.
class AssociationPage : public CPreferencePage {
 public:
  AssociationPage(UINT templateId, const char* title, HINSTANCE own, const KTP_ASSOCIATIONRECORD* record)
      : CPreferencePage(templateId, title, own), m_own(own) {
    if (record) {
      m_appName.assign(record->appName, strnlen(record->appName, sizeof(record->appName)));
      const std::string progId(record->progId, strnlen(record->progId, sizeof(record->progId)));
      if (!progId.empty()) m_desktopId = k32assoc::DesktopIdOf(progId);
    }
  }
  BOOL OnInitDialog() override {
    CPreferencePage::OnInitDialog();
    for (const k32assoc::FileKind& kind : k32assoc::FileKinds()) {
      bool ours = !m_desktopId.empty();
      for (const char* type : kind.mimeTypes) ours = ours && k32assoc::IsDefault(m_desktopId, type);
      m_shown.push_back(ours);
      CheckDlgButton(kind.control, ours ? BST_CHECKED : BST_UNCHECKED);
      EnableDlgItem(kind.control, m_desktopId.empty() ? FALSE : TRUE);
    }
    return TRUE;
  }
  UINT Validate() override { return 0; }
  BOOL Apply() override {
    if (m_desktopId.empty() || m_shown.size() != k32assoc::FileKinds().size()) return TRUE;
    std::string why;
    bool installed = false;
    for (size_t i = 0; i < m_shown.size(); ++i) {
      const k32assoc::FileKind& kind = k32assoc::FileKinds()[i];
      const bool wanted = IsDlgButtonChecked(kind.control) == BST_CHECKED;
      if (wanted == m_shown[i]) continue;
      bool ok = true;
      const char* failed = "";
      // The entry is written again each time: the program may have moved.
      if (wanted && !installed) ok = installed = k32assoc::InstallDesktopEntry(m_desktopId, m_appName, &why);
      for (const char* type : kind.mimeTypes) {
        if (!ok) break;
        ok = wanted ? k32assoc::MakeDefault(m_desktopId, type, &why) : k32assoc::UnmakeDefault(m_desktopId, type, &why);
        if (!ok) failed = type;
      }
      if (ok) {
        m_shown[i] = wanted;
      } else {
        std::string text = platform::LoadResourceString(m_own, kTextNotChanged);
        for (const std::string& part : {std::string(*failed ? failed : kind.mimeTypes.front()), why})
          if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, part);
        MessageBox(GetSafeHwnd(), text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      }
    }
    return TRUE;
  }

 private:
  static constexpr UINT kTextNotChanged = res::k32FileRes::text::NotChanged;
  HINSTANCE m_own;
  std::string m_appName;
  std::string m_desktopId;
  std::vector<bool> m_shown;
};

constexpr const char* kOwnResources = "k32FileRes";
// Templates of the library's pages in its resources (numbers that no button
// of the dialog uses).
UINT OwnTemplate(int page) {
  return page == KTP_PAGE_ASSOCIATION ? res::k32FileRes::dialog::AssociationPage
         : page == KTP_PAGE_DISPLAY   ? res::k32FileRes::dialog::DisplayPage
                                      : 0;
}

}  // namespace

extern "C" void k32FileUiSetPageResult(HWND page, LRESULT result) {
  auto it = LivePages().find(page);
  if (it != LivePages().end()) it->second->SetResult(result);
}

extern "C" int k32FileUiShowTreePreference(HWND, int count, PAGEENTRY* entries) {
  if (count <= 0 || !entries) return -1;
  HINSTANCE own = nullptr;
  struct FreeOwn {
    HINSTANCE& lib;
    ~FreeOwn() {
      if (lib) FreeResourceLibrary(lib);
    }
  } freeOwn{own};

  std::vector<std::unique_ptr<CPreferencePage>> pages;
  for (int i = 0; i < count; ++i) {
    const PAGEENTRY& e = entries[i];
    const std::string title = EntryTitle(e);
    if (e.procedure) {
      pages.push_back(std::make_unique<ProcPage>(e, title));
      continue;
    }
    const UINT templateId = OwnTemplate(e.templateId);
    if (!templateId) return -1;
    if (!own && !(own = LoadResourceLibrary(kOwnResources))) return -1;
    if (e.templateId == KTP_PAGE_ASSOCIATION) {
      pages.push_back(std::make_unique<AssociationPage>(
          templateId, title.c_str(), own, reinterpret_cast<const KTP_ASSOCIATIONRECORD*>(e.parameter)));
      continue;
    }
    pages.push_back(std::make_unique<LibraryPage>(templateId, title.c_str(), own));
  }

  INT_PTR result;
  {
    CTreePreferenceDialog dialog(nullptr, "Preferences");
    for (auto& page : pages) dialog.AddPage(page.get());
    // F1 opens the help file and topic of the page showing.
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog, entries, count](wxKeyEvent& e) {
      const int active = dialog.GetActiveIndex();
      if (e.GetKeyCode() != WXK_F1 || e.HasAnyModifiers() || active < 0 || active >= count) {
        e.Skip();
        return;
      }
      const PAGEENTRY& entry = entries[active];
      const std::string file(entry.helpFile, strnlen(entry.helpFile, sizeof(entry.helpFile)));
      const std::filesystem::path path(file);
      if (!path.filename().empty())
        platform::ShowHelpFile(path.parent_path(), path.filename().string(), static_cast<unsigned long>(entry.helpContext));
    });
    result = dialog.DoModal(0);
  }
  return static_cast<int>(result);
}
