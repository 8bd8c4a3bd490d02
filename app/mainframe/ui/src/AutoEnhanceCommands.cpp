/*
 * Puts the entries of an image enhancer into the main menu, a toolbar drop-down and other menus,
 * and runs the chosen one on the selected pictures. The enhancer is created once the frame exists,
 * and the menu is then built from it in place of a placeholder item. A command id maps to an
 * enhancer entry by its offset from the first command id, which is the index into a shared list of
 * entry ids. The enabled state is cached until the folder or the selection changes.
 */
#include "mainframeui/AutoEnhanceCommands.h"

#include <unistd.h>

#include <memory>

#include <wx/menu.h>

#include "VMBAUTOENC/ImgAutoEnhancer.h"
#include "appcommon/AppText.h"
#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "browser/FileSelection.h"
#include "mainframe/AutoEnhanceRules.h"
#include "mainframeui/AutoFixActionDlg.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "platform/ui/ToolkitIds.h"

namespace {

constexpr int kNameBuffer = 260;

// The entry's menu text: a 260-byte buffer first, the size asked for when
// that is too small; empty when the enhancer has none.
std::string MenuText(IImgAutoEnhancer* enhancer, int id) {
  std::string text(kNameBuffer, '\0');
  int length = kNameBuffer;
  int result = enhancer->GetMenuText(id, text.data(), &length);
  if (result == AUTOENH_BUFFER_SMALL && length > 0) {
    text.assign(static_cast<size_t>(length), '\0');
    result = enhancer->GetMenuText(id, text.data(), &length);
  }
  // Any result but 1 means no text, also when the second call with the larger buffer fails.
  if (result != 1) return {};
  text.resize(text.find('\0'));
  return text;
}

// The current folder, put back when the command ends.
class CurrentFolder {
 public:
  CurrentFolder() {
    char buffer[4096];
    // When the folder can't be read the name stays empty, and the destructor then leaves the
    // current folder alone.
    if (::getcwd(buffer, sizeof buffer)) m_folder = buffer;
  }
  ~CurrentFolder() {
    if (!m_folder.empty() && ::chdir(m_folder.c_str()) != 0) m_folder.clear();
  }
  // A copy would change the folder back a second time, when its own life ends.
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::string m_folder;
};

}  // namespace

CAutoEnhanceCommands::CAutoEnhanceCommands(CCommandHost& frame) : CFrameCommands(frame) {
  frame.Services().autoEnhanceMenuCopy = [this](wxMenu& menu, UINT id) { ReplaceItemWithMenuCopy(menu, id); };
  // The whole range is registered here, before the number of entries is known; Update and Enhance
  // turn down ids past the filled part.
  OnCommandRange(autoenhcmd::kFirstEntry, autoenhcmd::kFirstEntry + autoenhcmd::kMostEntries - 1,
                 [this](UINT id) { Enhance(id); });
  OnUpdateCommandUIRange(autoenhcmd::kFirstEntry, autoenhcmd::kFirstEntry + autoenhcmd::kMostEntries - 1,
                         [this](CCmdUI* ui) { Update(ui); });
  OnUpdateCommandUI(autoenhcmd::kAutoEnhanceMenu, [this](CCmdUI* ui) { Update(ui); });
}

CAutoEnhanceCommands::~CAutoEnhanceCommands() {
  // OnFrameClosing has normally released the enhancer and set the pointer to null, so it is not
  // released twice.
  if (m_enhancer) m_enhancer->Release();
}

void CAutoEnhanceCommands::OnFrameCreated() {
  m_enhancer = CallCreateImgAutoEnhancer();
  BuildMenu();
}

void CAutoEnhanceCommands::OnFrameClosing() {
  if (m_enhancer) m_enhancer->Release();
  m_enhancer = nullptr;
}

void CAutoEnhanceCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }

void CAutoEnhanceCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

void CAutoEnhanceCommands::BuildMenu() {
  wxMenuBar* bar = Frame().GetShownMenuBar();
  wxMenu* parent = nullptr;
  wxMenuItem* placeholder = bar ? bar->FindItem(platform::ui::ToolkitId(autoenhcmd::kAutoEnhanceMenu), &parent) : nullptr;
  auto removePlaceholder = [&] {
    if (placeholder && parent) parent->Destroy(placeholder);
  };
  if (!m_enhancer) return removePlaceholder();
  // The cap keeps the command ids inside the range registered in the constructor.
  const int count = std::min(m_enhancer->GetCount(), autoenhcmd::kMostEntries);
  auto popup = std::make_unique<wxMenu>();
  std::vector<ACCEL> accel = Frame().GetFrameAccelerators();
  for (int i = 0; i < count; ++i) {
    const int id = m_enhancer->GetID(i);
    const std::string text = MenuText(m_enhancer, id);
    if (text.empty()) continue;
    // Commands are numbered by the entries kept, not by i, so there are no gaps. If entry 1 of 0,
    // 1 and 2 has no text, entry 2 gets kFirstEntry + 1 and its enhancer id sits at m_entryIds[1].
    const UINT command = autoenhcmd::kFirstEntry + static_cast<UINT>(m_entryIds.size());
    m_entryIds.push_back(id);
    popup->Append(platform::ui::ToolkitId(command), wxString::FromUTF8(text));
    AUTOENHANCESHORTCUT key{};
    if (m_enhancer->GetShortcut(id, &key) == 1) accel.push_back({key.flags, key.key, static_cast<WORD>(command)});
  }
  // The popup is still owned here and is freed on this return; the extended accelerator table is
  // dropped with it.
  if (m_entryIds.empty() || !placeholder || !parent) return removePlaceholder();
  size_t position = 0;
  const wxMenuItemList& items = parent->GetMenuItems();
  // Position and label must be taken before the placeholder is destroyed, so the submenu lands in
  // the same place under the same name.
  for (auto it = items.begin(); it != items.end() && *it != placeholder; ++it) ++position;
  const wxString label = placeholder->GetItemLabel();
  parent->Destroy(placeholder);
  // The toolbar's button drops a copy of the submenu down.
  std::vector<std::pair<int, wxString>> entries;
  // Ids and labels are copied out, so the button's function holds no pointer into a menu that the
  // menu bar owns.
  for (wxMenuItem* entry : popup->GetMenuItems()) entries.emplace_back(entry->GetId(), entry->GetItemLabel());
  // The parent menu takes over the popup here, and the submenu carries the placeholder's id so
  // that later lookups find it.
  parent->Insert(position, platform::ui::ToolkitId(autoenhcmd::kAutoEnhanceMenu), label, popup.release());
  Frame().SetFrameAccelerators(std::move(accel));
  Frame().SetToolDropDownMenu(autoenhcmd::kAutoEnhanceMenu, [entries] {
    auto menu = std::make_unique<wxMenu>();
    for (const auto& [id, text] : entries) menu->Append(id, text);
    return menu;
  });
}

void CAutoEnhanceCommands::ReplaceItemWithMenuCopy(wxMenu& menu, UINT id) const {
  wxMenuItem* placeholder = menu.FindChildItem(platform::ui::ToolkitId(id));
  if (!placeholder) return;
  size_t position = 0;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item == placeholder) break;
    ++position;
  }
  const wxString label = placeholder->GetItemLabel();
  // Destroyed before the source is looked up: when the menu bar has no entries to copy, the menu
  // simply loses the item.
  menu.Destroy(placeholder);
  wxMenuBar* bar = Frame().GetShownMenuBar();
  const wxMenuItem* source = bar ? bar->FindItem(platform::ui::ToolkitId(autoenhcmd::kAutoEnhanceMenu)) : nullptr;
  const wxMenu* entries = source ? source->GetSubMenu() : nullptr;
  if (!entries || entries->GetMenuItemCount() == 0) return;
  auto copy = std::make_unique<wxMenu>();
  for (const wxMenuItem* entry : entries->GetMenuItems()) copy->Append(entry->GetId(), entry->GetItemLabel());
  menu.Insert(position, platform::ui::ToolkitId(id), label, copy.release());
}

std::string CAutoEnhanceCommands::StatusText(UINT command) const {
  const size_t index = command - autoenhcmd::kFirstEntry;
  if (!m_enhancer || command < autoenhcmd::kFirstEntry || index >= m_entryIds.size()) return {};
  int length = 0;
  // The first call passes no buffer and is expected to answer "too small" with the size needed;
  // any other answer means there is no text.
  if (m_enhancer->GetExtraText(m_entryIds[index], nullptr, &length) != AUTOENH_BUFFER_SMALL || length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if (m_enhancer->GetExtraText(m_entryIds[index], text.data(), &length) != 1) return {};
  text.resize(text.find('\0'));
  return text;
}

void CAutoEnhanceCommands::Update(CCmdUI* ui) {
  int entry = -1;
  // The facts are gathered only when the lookup succeeds; the entry it gives takes the result at
  // the end.
  if (!m_cache.Lookup(ui, &entry)) return;
  BOOL enabled = m_enhancer && autoenhcmd::IsEnabled(browsecmd::GatherFacts(Frame(), ui->m_nID)) ? TRUE : FALSE;
  // The submenu's own item is no entry and skips this test. With three entries, kFirstEntry + 2
  // can be enabled, while kFirstEntry + 3 gives 3 >= 3 and is disabled.
  if (ui->m_nID != autoenhcmd::kAutoEnhanceMenu &&
      ui->m_nID - autoenhcmd::kFirstEntry >= static_cast<UINT>(m_entryIds.size()))
    enabled = FALSE;
  ui->Enable(enabled);
  m_cache.SetEnabled(entry, enabled);
}

void CAutoEnhanceCommands::Enhance(UINT command) {
  const size_t index = command - autoenhcmd::kFirstEntry;
  if (!m_enhancer || index >= m_entryIds.size()) return;
  appcore::CPreferences& prefs = Frame().Preferences();
  // The dialog writes the chosen action into the same preferences, which are read again below.
  // With the warning off, the action stored last is used unasked.
  if (prefs.ShowAutoFixWarning) {
    CAutoFixActionDlg ask(prefs, Frame().Window());
    if (ask.DoModal() != IDOK) return;
  }
  if (!Session().HasModel()) return;
  {
    // Declared before the bracket, so it is destroyed after it: the folder is put back last, also
    // on the early return.
    CurrentFolder keep;
    CBrowseSession::CommandBracket bracket(Frame().Session());
    const auto selection = Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
    if (!selection) return;
    std::vector<autoenhcmd::Candidate> chosen;
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const CBrowseSession::ItemFacts item = selection->GetFacts(i);
      if (item.index < 0) continue;
      autoenhcmd::Candidate c;
      c.name = item.name;
      // A shortcut is enhanced through its target; other items need a real file, which the
      // selection supplies and must give back below.
      c.path = (item.flags & browsecmd::kFlagShortcut) ? item.target : selection->GetRealPath(i);
      c.raw = appcore::GetRawFormatList().HasRawExtension(item.name.c_str()) != FALSE;
      chosen.push_back(std::move(c));
    }
    std::vector<autoenhcmd::Skipped> skipped;
    // The rules split the candidates into files to enhance and skipped ones. The skipped ones are
    // reported first, and the rest still go on.
    std::vector<std::string> files = autoenhcmd::FilesToEnhance(chosen, &skipped);
    for (const autoenhcmd::Skipped& s : skipped) {
      if (s.path.empty()) {
        appcore::ShowMessageBoxById(Frame().WindowHandle(), s.text, MB_OK | MB_ICONEXCLAMATION, appcore::kMbNumber1,
                                    appcore::kMbNumber2, 0);
      } else {
        appcore::FormatMessageBox(Frame().WindowHandle(), s.text, MB_OK | MB_ICONEXCLAMATION, s.path.c_str());
      }
    }
    if (!files.empty()) {
      // The list index picks the enhancer's own entry id; the menu command id means nothing to it.
      OpenAutoEnhancerDB(0, Frame().WindowHandle(), m_enhancer, m_entryIds[index], &files, prefs.AutoFixAction);
      Session().UndoHistory().Clear();
    }
    // Pictures taken out of a virtual folder go back with their results.
    selection->ReleaseRealPaths(FALSE);
  }
  // Requested after the scope, when the real paths have been given back and the bracket and folder
  // are restored.
  Frame().Session().RequestRefresh();
  Frame().PostToFrame(appcore::kMsgSelectionChanged, 1, 0);
}
