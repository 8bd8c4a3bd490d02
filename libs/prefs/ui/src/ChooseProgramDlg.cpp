/*
 * Runs the program chooser: the list of programs and their icons is built when the dialog opens,
 * put into a list view row by row, and the chosen row is written to the caller's pair on OK. The
 * view shows names only, while the paths stay in the entry list. Rows can be refused, so a row
 * number is no index into that list, and OK finds the path by name instead. Browse adds to the
 * same lists. The pair isn't written before a choice is confirmed, so cancelling leaves it as it
 * was.
 */
#include "ChooseProgramDlg.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <cstring>
#include <filesystem>

#include "appcore/AppResources.h"
#include "appcore/KnownPaths.h"
#include "appcore/MessageBoxes.h"
#include "platform/MessageBoxCodes.h"
#include "prefs/PreferencePage.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "prefsui/PreferencesDialog.h"
#include "VmbComm/FileDialogs.h"
#include "platform/ui/ImageHandlers.h"
#include "res/Vmb_Res.h"

namespace prefsui {

namespace {
constexpr UINT kIdsProgramFilter = res::Vmb_Res::text::ProgramFilter;
constexpr UINT kIdsNoProgramList = res::Vmb_Res::text::NoProgramList;
constexpr size_t kMaxName = 31;

// Cuts the text to fit and always ends it with a null: a field of 4 bytes takes "abc" from
// "abcdef". The size must be at least 1, since one byte is set aside for the null.
void CopyField(char* field, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  text.copy(field, n);
  field[n] = '\0';
}
constexpr int kIconSize = 16;

// The icon of a program: a theme icon by name, an icon file, or the
// desktop's icon for a program file.
wxBitmap ProgramIcon(const std::string& icon) {
  const wxSize size(kIconSize, kIconSize);
  wxBitmap bitmap;
  // A leading slash marks an icon file; any other text that isn't empty is looked up as a theme
  // icon name.
  if (!icon.empty() && icon.front() == '/') {
    platform::ui::EnsureImageHandlers();
    wxImage image;
    // Keeps wxWidgets from reporting an icon file that can't be loaded; the general program icon
    // takes over below.
    wxLogNull quiet;
    if (image.LoadFile(wxString::FromUTF8(icon))) bitmap = wxBitmap(image.Rescale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH));
  } else if (!icon.empty()) {
    bitmap = wxArtProvider::GetBitmap(wxString::FromUTF8(icon), wxART_OTHER, size);
  }
  if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_OTHER, size);
  // The art provider may answer in another size than asked, and the image list needs its images to
  // be of one size.
  if (bitmap.IsOk() && (bitmap.GetWidth() != kIconSize || bitmap.GetHeight() != kIconSize))
    bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH));
  return bitmap;
}

}  // namespace

CChooseProgramDlg::CChooseProgramDlg(wxWindow* parent, prefs::ProgramPair& pair)
    : CDialog(prefs::IDD_CHOOSE_PROGRAM, parent), m_pair(pair) {}

// SetImageList leaves ownership with m_images, and members are destroyed before the base class
// takes down the windows. Without detaching, the view would be left pointing at a deleted list.
CChooseProgramDlg::~CChooseProgramDlg() {
  // The view goes with the dialog's windows, after the images.
  if (m_view) m_view->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

long CChooseProgramDlg::AddItem(const prefs::PROGRAMENTRY& entry, const std::string& icon) {
  const wxString name = wxString::FromUTF8(entry.name);
  if (name.empty()) return -1;
  // Names are compared without case, so "Paint" is refused when "paint" is shown; the first one
  // added stays.
  for (long i = 0; i < m_view->GetItemCount(); ++i) {
    if (m_view->GetItemText(i).CmpNoCase(name) == 0) return -1;
  }
  // With the error code passed in, a path that can't be examined counts as no file instead of
  // throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(entry.path, ec)) return -1;
  const wxBitmap bitmap = ProgramIcon(icon);
  // Image -1 gives a row without an icon, so a missing picture doesn't keep the program out.
  const int image = bitmap.IsOk() ? m_images->Add(bitmap) : -1;
  return m_view->InsertItem(m_view->GetItemCount(), name, image);
}

void CChooseProgramDlg::UpdateOk() { EnableDlgItem(IDOK, m_view->GetSelectedItemCount() > 0); }

BOOL CChooseProgramDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_view = dynamic_cast<wxListCtrl*>(GetDlgItem(IDC_LIST));
  // The control is checked first, so the list is built only when there is a view to show it. On
  // failure the dialog ends with 0, which ChooseProgram reports as nothing chosen.
  if (!m_view || !prefs::BuildProgramList(m_list, &m_icons)) {
    appcore::ShowMessageBoxText(nullptr, MB_OK | MB_ICONEXCLAMATION,
                                appcore::LoadAppString(kIdsNoProgramList).c_str());
    m_list.clear();
    EndDialog(0);
    return FALSE;
  }
  m_images = std::make_unique<wxImageList>(kIconSize, kIconSize, true);
  m_view->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
  m_view->InsertColumn(0, "program name", wxLIST_FORMAT_LEFT, m_view->GetClientSize().x * 4 / 5);
  // An entry beyond the end of the icon list gets an empty name and so the general icon.
  for (size_t i = 0; i < m_list.size(); ++i) AddItem(m_list[i], i < m_icons.size() ? m_icons[i] : std::string());
  m_view->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateOk(); });
  m_view->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateOk(); });
  m_view->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOK(); });
  OnControl(IDC_BROWSE, BN_CLICKED, [this] { Browse(); });
  // Nothing is selected yet; the selection events bound above switch OK on and off from here.
  EnableDlgItem(IDOK, FALSE);
  if (wxWindow* cancel = GetDlgItem(IDCANCEL)) cancel->SetFocus();
  // FALSE tells the framework that the focus was set by hand, so it doesn't move it to the first
  // control.
  return FALSE;
}

// Reached from the OK button and from activating a row. With no row selected it returns and the
// dialog stays open.
void CChooseProgramDlg::OnOK() {
  const long item = m_view ? m_view->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  if (item < 0) return;
  std::string name = m_view->GetItemText(item).ToStdString(wxConvUTF8);
  if (name.size() > kMaxName) name.resize(kMaxName);
  CopyField(m_pair.name, sizeof m_pair.name, name);
  // Emptied first, so a name that matches no entry can't be paired with the path of an earlier
  // choice.
  m_pair.path[0] = '\0';
  for (const prefs::PROGRAMENTRY& e : m_list) {
    if (name == e.name) {
      CopyField(m_pair.path, sizeof m_pair.path, e.path);
      break;
    }
  }
  m_list.clear();
  EndDialog(IDOK);
}

void CChooseProgramDlg::Browse() {
  // The filter text is "description|pattern"; the default extension is what
  // follows its first '.', when there is one.
  const std::string text = appcore::LoadAppString(kIdsProgramFilter);
  // The dialog wants null-separated parts: "Programs|*.exe" becomes "Programs", null, "*.exe", and
  // the two nulls added below end the list. The original text is kept for finding the extension.
  std::string filter = text;
  for (char& c : filter) {
    if (c == '|') c = '\0';
  }
  filter.append(2, '\0');
  const size_t dot = text.find('.');
  std::string extension = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  // For "Programs (*.exe)|*.exe" the text after the first dot is "exe)|*.exe", and cutting at the
  // bracket leaves "exe". A pattern of "*.*" leaves "*", which is passed as no default extension.
  const size_t end = extension.find_first_of("|;) ");
  if (end != std::string::npos) extension.resize(end);
  const std::string folder = appcore::GetProgramFolder();
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrDefExt = extension.empty() || extension == "*" ? nullptr : extension.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  if (kGetOpenFileName(&ofn) != 1) return;
  std::string name, path;
  // The quotes make a path with blanks count as one program rather than a program and its
  // arguments.
  prefs::SplitProgramCommand(std::string("\"") + file + "\"", name, path);
  if (path.empty()) return;
  for (const prefs::PROGRAMENTRY& e : m_list) {
    if (platform::EqualsNoCase(e.path, path)) return;
  }
  prefs::PROGRAMENTRY entry{};
  CopyField(entry.name, sizeof entry.name, name);
  CopyField(entry.path, sizeof entry.path, path);
  m_list.push_back(entry);
  // An empty icon keeps m_icons in step with m_list, whose entries it matches by index.
  m_icons.emplace_back();
  const long item = AddItem(entry, {});
  if (item < 0) return;
  m_view->EnsureVisible(item);
  m_view->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_view->SetFocus();
  EnableDlgItem(IDOK, TRUE);
}

bool ChooseProgram(HWND owner, prefs::ProgramPair& pair) {
  CChooseProgramDlg dialog(platform::ui::GetHandleWindow(owner), pair);
  return dialog.DoModal() == IDOK;
}

}  // namespace prefsui
