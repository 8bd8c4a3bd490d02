/*
 * Helpers shared by the source dialogs: picking a folder, opening the help, searching drives for a
 * camera card, and filling a list of drives with names and icons. SearchDrives runs a caller's
 * test, such as CardByDcim, over the drives and asks the user when several pass. Drives are passed
 * around as indices into the caller's vector of roots, and FillDriveList keeps that order in its
 * rows.
 */
#include "cardwizui/DriveSearch.h"

#include <gio/gio.h>
#include <wx/artprov.h>
#include <wx/imaglist.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "K32BROWS/k32Brows.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/MediaKinds.h"
#include "cardwiz/SourceChoice.h"
#include "cardwizui/DriveChoiceDlg.h"
#include "platform/HelpFile.h"
#include "platform/IconListBox.h"
#include "platform/Modules.h"
#include "platform/Volumes.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/Dialog.h"

namespace cardwizui {

namespace {
constexpr UINT kSearchingNote = 1006;

HWND WindowHandleOf(wxWindow* window) {
  // A cast across to the second base: null comes out for a null window and for one that is no
  // MessageTarget.
  auto* target = dynamic_cast<platform::ui::MessageTarget*>(window);
  return target ? target->GetSafeHwnd() : nullptr;
}

}  // namespace

// The path goes in as the starting folder and comes out as the choice; it is left alone when false
// is returned. A chooser, if given, replaces the library's dialog altogether.
bool BrowseForFolder(wxWindow* owner, std::string& path, const FolderBrowserFn& chooser) {
  if (chooser) {
    std::string chosen;
    if (!chooser(path, chosen)) return false;
    path = chosen;
    return true;
  }
  HMODULE lib = LoadLibrary("k32Brows.dll");
  if (!lib) return false;
  bool chose = false;
  if (auto find = reinterpret_cast<KBFINDFILEPROC>(GetProcAddress(lib, "kbFindFile"))) {
    // Just the copy handed to the library is cut to 259 bytes.
    const std::string start = path.substr(0, 259);
    HGLOBAL block = nullptr;
    const HWND handle = WindowHandleOf(owner);
    if (find(handle, nullptr, handle, start.c_str(), KB_MODE_FOLDER, &block, 0, 0) && block) {
      path = static_cast<const char*>(block);
      chose = true;
    }
    // The text was copied into path above. Freed on failure too, and free accepts null.
    std::free(block);
  }
  FreeLibrary(lib);
  return chose;
}

void ShowLibraryHelp(unsigned long topic) {
  // The address of a function in this module finds the module itself, not the program that loaded
  // it.
  const std::filesystem::path module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ShowLibraryHelp));
  if (module.empty()) return;
  // Shared objects carry "lib" before the name the system knows them by.
  std::string name = module.stem().string();
  // "libdemo" becomes "demo"; a name that is just "lib" stays, as nothing would be left.
  if (name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
  platform::ShowHelpFile(module.parent_path(), name + ".hlp >d", topic);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // For "  a b " the first kept position is 2 and the last is 4, so 4 - 2 + 1 = 3 characters
  // remain: "a b".
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool CardByProfileOrDcim(const std::string& root, std::string& key) {
  const auto found = cardwiz::ListSources({root}, {});
  if (found.empty()) return false;
  // The first source found decides the key when the drive offers several.
  key = found.front().profileKey;
  return true;
}

bool CardByDcim(const std::string& root, std::string& key) {
  cardwiz::CDcimFolderList list;
  if (!cardwiz::IsDriveReady(root) || !list.Begin(root)) return false;
  // Every drive that passes gets this same general name, whatever camera wrote the card.
  key = cardwiz::LoadText(cardwiz::kTextGenericCamera);
  return true;
}

// Returns an index into roots, or -1 when the user gives up. The key is written only when a drive
// is returned.
int SearchDrives(wxWindow* parent, const std::vector<std::string>& roots, int initial, const DriveKeyFn& matches,
                 std::string& key) {
  for (;;) {
    std::vector<int> found;
    std::vector<std::string> keys;
    int preselect = -1;
    {
      // The note stays up while the drives are looked at.
      CDialog note(kSearchingNote, parent, cardwiz::ResourceInstance());
      note.Create(kSearchingNote, parent);
      note.Update();
      for (size_t i = 0; i < roots.size(); ++i) {
        std::string one;
        if (!matches(roots[i], one)) continue;
        // A position in found, not a drive index. If drives 1 and 3 match and initial is 3,
        // preselect is 1, and taking that entry returns found[1], which is 3. If initial does not
        // match it stays -1, and CDriveChoiceDlg falls back to its last entry.
        if (static_cast<int>(i) == initial) preselect = static_cast<int>(found.size());
        found.push_back(static_cast<int>(i));
        keys.push_back(one);
      }
      note.Hide();
    }
    if (found.empty()) {
      // Retry looks at the drives afresh, so a card put in meanwhile is found.
      if (MessageBox(WindowHandleOf(parent), cardwiz::LoadText(cardwiz::kTextCardNotReady).c_str(), nullptr,
                     MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY)
        continue;
      return -1;
    }
    size_t taken = 0;
    // A single match is taken without asking.
    if (found.size() > 1) {
      CDriveChoiceDlg choice(parent);
      for (int i : found) choice.texts.push_back(DriveShownName(roots[static_cast<size_t>(i)]));
      choice.chosen = preselect;
      if (choice.DoModal() != IDOK || choice.chosen < 0 || static_cast<size_t>(choice.chosen) >= found.size()) return -1;
      taken = static_cast<size_t>(choice.chosen);
    }
    key = keys[taken];
    return found[taken];
  }
}

std::string DriveShownName(const std::string& root, const std::string& volumeName) {
  // "Photos" on "/media/card" is shown as "Photos (/media/card)".
  return volumeName.empty() ? root : volumeName + " (" + root + ")";
}

std::string DriveShownName(const std::string& root) {
  std::string name;
  GVolumeMonitor* volumes = g_volume_monitor_get();
  GList* mounts = g_volume_monitor_get_mounts(volumes);
  for (GList* item = mounts; item && name.empty(); item = item->next) {
    GMount* mount = G_MOUNT(item->data);
    GFile* top = g_mount_get_root(mount);
    char* path = g_file_get_path(top);
    // The path is null for a mount without a local path. The comparison is exact, so a root
    // written differently is shown without a name.
    if (path && root == path) {
      char* shown = g_mount_get_name(mount);
      if (shown) name = shown;
      g_free(shown);
    }
    g_free(path);
    g_object_unref(top);
  }
  // The list and its mounts come with references of their own, as does the monitor, so they are
  // given back here.
  g_list_free_full(mounts, g_object_unref);
  g_object_unref(volumes);
  return DriveShownName(root, name);
}

CIconListBox* FillDriveList(wxWindow* placeholder, const std::vector<std::string>& roots,
                            std::unique_ptr<wxImageList>& images) {
  CIconListBox* list = CIconListBox::Replace(placeholder);
  if (!list) return nullptr;
  constexpr int kIconSize = 16;
  images = std::make_unique<wxImageList>(kIconSize, kIconSize, true, 4);
  // One icon per kind of drive, added as the kind first appears.
  std::vector<std::pair<wxArtID, int>> added;
  auto iconOf = [&](const wxArtID& art) {
    // A failed icon is remembered as -1 as well, so it is not asked for again.
    for (const auto& [id, index] : added)
      if (id == art) return index;
    const wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(kIconSize, kIconSize));
    const int index = bitmap.IsOk() ? images->Add(bitmap) : -1;
    added.emplace_back(art, index);
    return index;
  };
  for (const std::string& root : roots) {
    platform::VolumeInfo volume;
    wxArtID art = wxART_FOLDER;
    // Only a root that is itself the top of its volume gets a drive icon; a folder further down
    // keeps the folder icon.
    if (platform::QueryVolume(root, volume) && volume.root == root) {
      art = volume.driveType == DRIVE_REMOVABLE ? wxART_REMOVABLE
            : volume.driveType == DRIVE_CDROM   ? wxART_CDROM
                                                : wxART_HARDDISK;
    }
    list->AddString(DriveShownName(root), iconOf(art));
  }
  // The list gets a plain pointer while the caller's unique_ptr keeps the images, which must
  // therefore last as long as the list uses them.
  list->SetImageList(images.get());
  list->SetItemHeight(std::max(kIconSize, list->GetCharHeight()) + 4);
  return list;
}

}  // namespace cardwizui
