/*
 * Shows and changes the attributes of one file, one folder or several items in three modal dialogs
 * that share the helpers for labels and boxes. The folder and multiple-item dialogs also start a
 * counter when they open; its worker posts each new count to the user interface thread, where
 * ShowCounts writes it into the labels. OK, Cancel and the destructor stop the counter, and a
 * shared alive flag keeps counts still queued from reaching a dialog that is gone. OK closes a
 * dialog only when the attribute changes took.
 */
#include "filesui/PropertyDlgs.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include <wx/stattext.h>

#include "appcommon/AppText.h"
#include "appcore/AppResources.h"
#include "appcore/CompactPath.h"
#include "appcore/MessageBoxes.h"
#include "appcore/SizeText.h"
#include "files/PathUtils.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace {

namespace rid = res::Vmb_Res;
namespace filedlg = rid::FilePropertiesDialog;
namespace folderdlg = rid::FolderPropertiesDialog;
namespace multidlg = rid::MultiPropertiesDialog;
// The three dialogs give their attribute boxes the same numbers.
constexpr int kReadOnlyBox = filedlg::ReadOnly, kHiddenBox = filedlg::Hidden, kArchiveBox = filedlg::Archive,
              kSystemBox = filedlg::System;
// The helpers below find the boxes by the file dialog's numbers in every dialog. If the resource
// numbers drift apart the build stops here, instead of a helper ticking or reading the wrong
// control.
static_assert(folderdlg::ReadOnly == kReadOnlyBox && folderdlg::Hidden == kHiddenBox &&
              folderdlg::Archive == kArchiveBox && folderdlg::System == kSystemBox);
// This dialog has no system box in the check because it handles only the three attributes that can
// be changed.
static_assert(multidlg::ReadOnly == kReadOnlyBox && multidlg::Hidden == kHiddenBox && multidlg::Archive == kArchiveBox);
constexpr int kPathWidth = 300;    // the widest a name or path label grows
constexpr DWORD kCanChange = 26;  // copy, move and rename: a place whose files may be changed

files::SizeUnits Units() {
  return {appcore::LoadAppString(appcore::kIdsUnitBytes), appcore::LoadAppString(appcore::kIdsUnitKilo),
          appcore::LoadAppString(appcore::kIdsUnitMega)};
}

// The folder without its trailing separator, except the root.
std::string Location(const std::string& path) {
  std::string folder(platform::PathFolder(path));
  return folder.empty() ? std::string("/") : folder;
}

std::string LocalTime(time_t t, bool withTime) {
  std::tm local{};
  // A time of 0 or earlier gives an empty text, so the label stays blank rather than showing 1970.
  // Text that does not fit the buffer also comes back empty, because strftime then returns 0.
  if (t <= 0 || !localtime_r(&t, &local)) return {};
  char buffer[128];
  const size_t n = std::strftime(buffer, sizeof buffer, withTime ? "%A, %d %B %Y %X" : "%A, %d %B %Y", &local);
  return std::string(buffer, n);
}

// Shows a name or path in its label, shortened in the middle to the width
// the resource gives the label, so that a long path does not widen the
// dialog past the screen; the whole text is the label's tip.
void SetPathText(CDialog& dlg, int id, const std::string& path) {
  auto* label = dynamic_cast<wxStaticText*>(dlg.GetDlgItem(id));
  if (!label) {
    dlg.SetDlgItemText(id, path.c_str());
    return;
  }
  // The limit is the larger of the label's own minimum width and 300 units scaled to the display,
  // so a label that the resource makes wider keeps its room.
  const int width = std::max(label->GetMinSize().GetWidth(), dlg.FromDIP(kPathWidth));
  std::string shown = path;
  // Every round shortens the whole path afresh, so cuts do not pile up: a path of 80 bytes is
  // tried at 70, 61 and 53 until it fits. At 8 or less the loop gives up and shows what it has.
  for (size_t keep = shown.size();
       keep > 8 && label->GetTextExtent(wxString::FromUTF8(shown)).GetWidth() > width;) {
    keep = keep * 7 / 8;
    shown = path;
    appcore::CompactPath(shown, keep);
  }
  dlg.SetDlgItemText(id, shown.c_str());
  // Only a shortened text gets a tip; otherwise an empty one is set.
  label->SetToolTip(shown == path ? wxString() : wxString::FromUTF8(path));
}

void SetBoxes(CDialog& dlg, DWORD attributes) {
  dlg.CheckDlgButton(kReadOnlyBox, attributes & FILE_ATTRIBUTE_READONLY ? BST_CHECKED : BST_UNCHECKED);
  dlg.CheckDlgButton(kHiddenBox, attributes & FILE_ATTRIBUTE_HIDDEN ? BST_CHECKED : BST_UNCHECKED);
  dlg.CheckDlgButton(kArchiveBox, attributes & FILE_ATTRIBUTE_ARCHIVE ? BST_CHECKED : BST_UNCHECKED);
  dlg.CheckDlgButton(kSystemBox, attributes & FILE_ATTRIBUTE_SYSTEM ? BST_CHECKED : BST_UNCHECKED);
  dlg.EnableDlgItem(kSystemBox, FALSE);  // shown, never changed
}

// Leaves the system box alone, because no dialog lets the user change it.
void EnableBoxes(CDialog& dlg, BOOL on) {
  for (int id : {kReadOnlyBox, kHiddenBox, kArchiveBox}) dlg.EnableDlgItem(id, on);
}

// Applies the boxes; a change that did not take is reported. True when
// everything took.
bool ApplyBoxes(CDialog& dlg, const std::string& path) {
  // Each box counts as On or Off here, so all three attributes are applied, including those the
  // user did not touch. CMultiPropertyDlg::Apply differs by passing Mixed for untouched boxes.
  auto state = [&](int id) { return dlg.IsDlgButtonChecked(id) ? TriState::On : TriState::Off; };
  const std::vector<std::string> failed =
      ApplyAttributes({path}, {state(kReadOnlyBox), state(kHiddenBox), state(kArchiveBox)});
  if (failed.empty()) return true;
  const std::string text = "The attributes of \"" + path + "\" could not all be changed.";
  appcore::ShowMessageBoxText(nullptr, MB_OK | MB_ICONEXCLAMATION, text.c_str());
  return false;
}

}  // namespace

CFilePropertyDlg::CFilePropertyDlg(wxWindow* parent, CVfsManager& vfs, std::string path)
    : CDialog(rid::dialog::FilePropertiesDialog, parent), m_vfs(vfs), m_path(std::move(path)) {}

BOOL CFilePropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  struct stat st{};
  if (::stat(m_path.c_str(), &st) != 0) {
    // Ending is deferred until the modal loop runs, because the dialog is still being set up here.
    // The caller then gets IDCANCEL, as if the user had closed it.
    CallAfter([this] { EndDialog(IDCANCEL); });
    return TRUE;
  }
  const std::string name(platform::PathName(m_path));
  SetTitle(wxString::FromUTF8(name + " " + appcore::LoadAppString(rid::text::Properties)));
  SetPathText(*this, filedlg::Name, name);
  const std::string extension(platform::PathExtension(m_path));
  SetDlgItemText(filedlg::Kind,
                 (extension.empty() ? std::string("File") : platform::AsciiUpper(extension) + " File").c_str());
  SetPathText(*this, filedlg::Location, Location(m_path));
  SetDlgItemText(filedlg::Size, files::FormatFileSize(static_cast<int64_t>(st.st_size), Units()).c_str());
  SetDlgItemText(filedlg::Created, LocalTime(st.st_ctime, true).c_str());
  SetDlgItemText(filedlg::Modified, LocalTime(st.st_mtime, true).c_str());
  SetDlgItemText(filedlg::Accessed, LocalTime(st.st_atime, false).c_str());
  SetBoxes(*this, m_vfs.GetFileAttributes(m_path));
  // Where changes are not allowed the boxes still show the attributes but cannot be clicked.
  EnableBoxes(*this, m_vfs.CanPerform(m_path, kCanChange) ? TRUE : FALSE);
  return TRUE;
}

void CFilePropertyDlg::OnOK() {
  // After a failed change, which ApplyBoxes has already reported, the dialog stays open for
  // another try.
  if (ApplyBoxes(*this, m_path)) EndDialog(IDOK);
}

CFolderPropertyDlg::CFolderPropertyDlg(wxWindow* parent, CVfsManager& vfs, std::string path)
    : CDialog(rid::dialog::FolderPropertiesDialog, parent), m_vfs(vfs), m_path(std::move(path)) {
  // PathName and Location need the path without its closing separator: "/home/a/" becomes
  // "/home/a", while the root "/" is kept.
  if (m_path.size() > 1 && m_path.back() == '/') m_path.pop_back();
}

// The flag is cleared before anything else, so a count already posted to this thread finds it
// false, or finds the pointer expired, and does not touch the dialog. Only then is the worker
// stopped.
CFolderPropertyDlg::~CFolderPropertyDlg() {
  *m_alive = false;
  if (m_counter) m_counter->Stop();
}

BOOL CFolderPropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string name(platform::PathName(m_path));
  const DWORD attributes = m_vfs.GetFileAttributes(m_path);
  // A folder without attributes still opens, with the full path as its name and title and its
  // boxes off; it is counted like any other.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetPathText(*this, folderdlg::Name, m_path);
    SetTitle(wxString::FromUTF8(m_path));
    EnableBoxes(*this, FALSE);
  } else {
    SetPathText(*this, folderdlg::Name, name);
    SetTitle(wxString::FromUTF8(appcommon::FormatText(appcore::LoadAppString(rid::text::FolderProperties), {name})));
    SetPathText(*this, folderdlg::Location, Location(m_path));
    struct stat st{};
    if (::stat(m_path.c_str(), &st) == 0) SetDlgItemText(folderdlg::Created, LocalTime(st.st_ctime, true).c_str());
    SetBoxes(*this, attributes);
    EnableBoxes(*this, m_vfs.FindSourceIndex(m_path) == VFS_SOURCE_CATALOG ? FALSE : TRUE);
  }
  // SetBoxes does this too, but it does not run for a folder without attributes.
  EnableDlgItem(kSystemBox, FALSE);
  // Fills the labels with zeros before the worker delivers its first count.
  ShowCounts({});
  // The worker hands each new count to this thread; a closed dialog ignores it.
  std::weak_ptr<bool> alive = m_alive;
  // The callback runs on the worker, so it must not touch controls. It copies the count, since the
  // reference need not last until the posted call runs, and carries only a weak pointer, so that a
  // queued call does not prolong the flag's life.
  m_counter = std::make_unique<CItemCounter>(m_vfs, std::vector<std::string>{m_path}, [this, alive](const ItemCounts& c) {
    platform::ui::PostToUiThread([this, alive, c] {
      if (auto a = alive.lock(); a && *a) ShowCounts(c);
    });
  });
  m_counter->Start();
  return TRUE;
}

// The counter includes the starting folder: 4 counted folders are shown as 3, and a count of 0
// stays 0. m_shown keeps the reduced number, so ShownCounts agrees with the label.
void CFolderPropertyDlg::ShowCounts(const ItemCounts& counts) {
  ItemCounts shown = counts;
  if (shown.folders > 0) --shown.folders;  // the folder itself is not one of its folders
  m_shown = shown;
  SetDlgItemText(folderdlg::Size, files::FormatFileSize(shown.bytes, Units()).c_str());
  SetDlgItemText(folderdlg::Contents,
                 appcommon::FormatText(appcore::LoadAppString(rid::text::FileAndFolderCounts),
                                       {std::to_string(shown.files), std::to_string(shown.folders)})
                     .c_str());
}

void CFolderPropertyDlg::OnOK() {
  if (m_counter) m_counter->Stop();
  // A folder without attributes has nothing to apply, so OK simply closes. When a change fails the
  // dialog stays open, but counting is not started again.
  if (m_vfs.GetFileAttributes(m_path) == INVALID_FILE_ATTRIBUTES || ApplyBoxes(*this, m_path)) EndDialog(IDOK);
}

void CFolderPropertyDlg::OnCancel() {
  if (m_counter) m_counter->Stop();
  EndDialog(IDCANCEL);
}

CMultiPropertyDlg::CMultiPropertyDlg(wxWindow* parent, CVfsManager& vfs, std::vector<std::string> paths,
                                     std::string caption, CItemCounter::KindProc kindOf)
    : CDialog(rid::dialog::MultiPropertiesDialog, parent),
      m_vfs(vfs),
      m_paths(std::move(paths)),
      m_caption(std::move(caption)),
      m_kindOf(std::move(kindOf)) {}

CMultiPropertyDlg::~CMultiPropertyDlg() {
  *m_alive = false;
  StopCounting();
}

BOOL CMultiPropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_caption.empty()) SetTitle(wxString::FromUTF8(m_caption));
  EnableDlgItem(kApplyButton, FALSE);
  const int boxes[] = {kReadOnlyBox, kHiddenBox, kArchiveBox};
  for (int i = 0; i < 3; ++i) {
    // A click makes the box plain checked or unchecked and enables Apply.
    if (wxWindow* box = FindWindow(boxes[i])) {
      // Any click marks the box as the user's for the rest of the dialog's life, after which
      // ShowCounts leaves it alone. A state other than checked, including the mixed one, becomes
      // unchecked, so a click always ends in a plain choice.
      box->Bind(wxEVT_CHECKBOX, [this, i, id = boxes[i]](wxCommandEvent& e) {
        e.Skip();
        m_touched[i] = true;
        CheckDlgButton(id, IsDlgButtonChecked(id) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
        EnableDlgItem(kApplyButton, TRUE);
      });
    }
  }
  if (wxWindow* apply = FindWindow(kApplyButton)) {
    // The result is not needed: Apply reports a failure itself, and the dialog stays open either
    // way.
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); });
  }
  ShowCounts({});
  std::weak_ptr<bool> alive = m_alive;
  m_counter = std::make_unique<CItemCounter>(m_vfs, m_paths, [this, alive](const ItemCounts& c) {
    platform::ui::PostToUiThread([this, alive, c] {
      if (auto a = alive.lock(); a && *a) ShowCounts(c);
    });
  });
  // Without a kind function every file gets 0, which counts as other. It must be set before Start,
  // as the worker may begin to use it at once.
  m_counter->SetKindProc(m_kindOf ? m_kindOf : [](const std::string&) { return 0; });
  m_counter->Start();
  return TRUE;
}

// Unlike the folder dialog, this shows the folder count unreduced, as the chosen folders are items
// of their own. It runs again for each count, so boxes the user has not touched may still change
// while counting goes on.
void CMultiPropertyDlg::ShowCounts(const ItemCounts& counts) {
  m_shown = counts;
  SetDlgItemText(multidlg::Counts, appcommon::FormatText(appcore::LoadAppString(rid::text::FileAndFolderCounts),
                                                         {std::to_string(counts.files), std::to_string(counts.folders)})
                                       .c_str());
  SetDlgItemText(multidlg::Pictures, std::to_string(counts.pictures).c_str());
  SetDlgItemText(multidlg::Videos, std::to_string(counts.videos).c_str());
  SetDlgItemText(multidlg::Audio, std::to_string(counts.audio).c_str());
  SetDlgItemText(multidlg::Others, std::to_string(counts.others).c_str());
  SetDlgItemText(multidlg::Size, files::FormatFileSize(counts.bytes, Units()).c_str());
  // Boxes the user has set keep the user's choice.
  const AttributeStates states = SummariseCounts(counts);
  const TriState shown[] = {states.readOnly, states.hidden, states.archive};
  const int boxes[] = {kReadOnlyBox, kHiddenBox, kArchiveBox};
  for (int i = 0; i < 3; ++i) {
    if (m_touched[i]) continue;
    CheckDlgButton(boxes[i], shown[i] == TriState::On      ? BST_CHECKED
                             : shown[i] == TriState::Mixed ? BST_INDETERMINATE
                                                           : BST_UNCHECKED);
  }
}

void CMultiPropertyDlg::StopCounting() {
  if (m_counter) m_counter->Stop();
}

bool CMultiPropertyDlg::Apply() {
  StopCounting();
  // Only the boxes the user set change the items: a box shown from the
  // files' count (mixed or not) keeps each item's own setting, so that a
  // folder never takes an attribute just because its files have it.
  auto state = [&](int id) {
    // The box number is turned into an index of m_touched, so the numbers must follow one another
    // in the order read-only, hidden, archive. With hidden one above read-only the index is 1, the
    // same place OnInitDialog's click handler marks.
    const int index = id - kReadOnlyBox;
    const UINT check = IsDlgButtonChecked(id);
    if (!m_touched[index] || check == BST_INDETERMINATE) return TriState::Mixed;
    return check == BST_CHECKED ? TriState::On : TriState::Off;
  };
  std::vector<std::string> items;
  for (const std::string& p : m_paths)
    if (!p.empty()) items.push_back(p);
  const std::vector<std::string> failed =
      ApplyAttributes(items, {state(kReadOnlyBox), state(kHiddenBox), state(kArchiveBox)});
  // Turned off after a failure as well, until the next click on a box. The touched marks remain,
  // so OK applies the same choices again.
  EnableDlgItem(kApplyButton, FALSE);
  if (failed.empty()) return true;
  // Only the first item that failed is named, so a long selection still gives a single short
  // message.
  const std::string text = "The attributes of \"" + failed.front() + "\" could not all be changed.";
  appcore::ShowMessageBoxText(nullptr, MB_OK | MB_ICONEXCLAMATION, text.c_str());
  return false;
}

void CMultiPropertyDlg::OnOK() {
  // With no box touched all three states are Mixed, so OK leaves the items' attributes as they
  // are.
  if (Apply()) EndDialog(IDOK);
}

void CMultiPropertyDlg::OnCancel() {
  StopCounting();
  EndDialog(IDCANCEL);
}

// Answers IDOK or IDCANCEL from the modal dialog. A path that is not a folder, even one that no
// longer exists, goes to the file dialog, which closes itself when the file cannot be read.
INT_PTR ShowFileProperties(wxWindow* parent, CVfsManager& vfs, const std::string& path) {
  if (vfs.IsFolder(path)) {
    CFolderPropertyDlg dlg(parent, vfs, path);
    return dlg.DoModal();
  }
  CFilePropertyDlg dlg(parent, vfs, path);
  return dlg.DoModal();
}
