/*
 * Runs the dialog that moves programs between two lists, and loads the icons used there and in the
 * monitor's chooser. The constructor waits for a named lock; Run copies the caller's lists in,
 * shows the dialog and gives the lock back. While the dialog is open Move changes only the list
 * boxes. OnOK reads the names back from them and applies the start-up choice, and Run hands the
 * names to the caller only after OK. The lock is taken in the constructor alone, so each object
 * serves for one Run.
 */
#include "monitorui/HandlerOptionsDlg.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/log.h>

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "monitor/CHandlerRegistry.h"
#include "platform/IconListBox.h"
#include "platform/ResourceLibrary.h"
#include "platform/Sync.h"
#include "platform/ui/ImageHandlers.h"
#include "res/Monitor_Res.h"

const char kOptionsMutexName[] = "VedraneOptionMutex";
const char kOptionsWindowClass[] = "CLASS_VEDRANE_OPTIONS";

namespace {
constexpr UINT kOptionsTemplate = res::Monitor_Res::dialog::OptionsDialog;
constexpr UINT kOptionsTitleText = res::Monitor_Res::text::MemoryCardMonitorOptions;
constexpr int kAvailableList = res::Monitor_Res::OptionsDialog::AvailableList,
              kCurrentList = res::Monitor_Res::OptionsDialog::CurrentList,
              kToCurrent = res::Monitor_Res::OptionsDialog::ToCurrent,
              kToAvailable = res::Monitor_Res::OptionsDialog::ToAvailable,
              kStartCheck = res::Monitor_Res::OptionsDialog::StartCheck;
constexpr int kIconSize = 32;
}  // namespace

wxBitmap LoadHandlerIcon(const std::string& file) {
  platform::ui::EnsureImageHandlers();
  std::error_code ec;
  // With the error code overload a path that cannot be examined counts as no file instead of
  // throwing.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return wxBitmap();
  wxImage image;
  {
    // Keeps the toolkit from reporting an unreadable picture to the user; it lasts only for this
    // block.
    wxLogNull quiet;
    if (!image.LoadFile(wxString::FromUTF8(file)) || !image.IsOk()) return wxBitmap();
  }
  // The image list takes pictures of one size, so others are scaled: 48 x 48 becomes 32 x 32, and
  // 64 x 32 is squeezed to the same square.
  if (image.GetWidth() != kIconSize || image.GetHeight() != kIconSize)
    image.Rescale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

// The caller owns the list and must delete it. It keeps masks, and 50 is its initial room, not a
// limit.
wxImageList* MakeHandlerImageList() { return new wxImageList(kIconSize, kIconSize, true, 50); }

bool CanChangeRunAtStartup() {
  const std::filesystem::path folder = std::filesystem::path(monitor::AutostartEntryPath()).parent_path();
  std::error_code ec;
  // Asking the question creates the folder if needed. An error here needs no check of its own:
  // access fails on a folder that is not there, and the answer is false.
  std::filesystem::create_directories(folder, ec);
  return ::access(folder.c_str(), W_OK) == 0;
}

CHandlerOptionsDlg::CHandlerOptionsDlg(wxWindow* parent) : CDialog(kOptionsTemplate, parent) {
  SetWindowClassName(kOptionsWindowClass);
  // Created without ownership and then waited for, so the constructor blocks while another options
  // window holds the lock. The monitor looks for the mutex by name first and does not open a
  // second window.
  m_lock = CreateMutex(nullptr, FALSE, kOptionsMutexName);
  if (m_lock) WaitForSingleObject(m_lock, INFINITE);
  OnCommand(kToCurrent, [this] { Move(m_available, m_current, kToCurrent, kToAvailable); });
  OnCommand(kToAvailable, [this] { Move(m_current, m_available, kToAvailable, kToCurrent); });
}

CHandlerOptionsDlg::~CHandlerOptionsDlg() {
  // Does nothing after Run, which has released the lock already; it matters when the object goes
  // without a Run.
  ReleaseLock();
  delete m_availableImages;
  delete m_currentImages;
}

void CHandlerOptionsDlg::ReleaseLock() {
  if (!m_lock) return;
  // A mutex must be released by the thread that waited for it, so the dialog has to be made, run
  // and destroyed on one thread.
  ReleaseMutex(m_lock);
  CloseHandle(m_lock);
  m_lock = nullptr;
}

int CHandlerOptionsDlg::Run(std::vector<std::string>& available, std::vector<std::string>& current,
                            const std::vector<std::string>& availableIcons,
                            const std::vector<std::string>& currentIcons, monitor::CHandlerRegistry* registry) {
  // The members must be set before DoModal, because OnInitDialog fills the controls from them.
  m_availableNames = available;
  m_currentNames = current;
  m_availableIcons = availableIcons;
  m_currentIcons = currentIcons;
  m_registry = registry;
  const INT_PTR result = DoModal();
  // The window is closed: the next options window may open.
  ReleaseLock();
  // On any other ending the caller's vectors are left untouched.
  if (result != IDOK) return 2;
  available = m_availableNames;
  current = m_currentNames;
  return 1;
}

void CHandlerOptionsDlg::Fill(CIconListBox* list, wxImageList* images, const std::vector<std::string>& names,
                              const std::vector<std::string>& icons) {
  for (size_t i = 0; i < names.size(); ++i) {
    // A program whose icon file yields no icon is left out.
    const wxBitmap icon = LoadHandlerIcon(i < icons.size() ? icons[i] : std::string());
    if (!icon.IsOk()) continue;
    // The image index comes from Add and not from i, because skipped programs make the two differ:
    // if only names 0 and 2 have icons, they get images 0 and 1.
    list->AddString(names[i], images->Add(icon));
  }
  list->SetItemHeight(kIconSize);
  list->RecalcHorizontalExtent();
}

BOOL CHandlerOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string title = platform::LoadResourceString(AfxGetResourceHandle(), kOptionsTitleText);
  if (!title.empty()) SetTitle(wxString::FromUTF8(title));
  m_available = CIconListBox::Replace(GetDlgItem(kAvailableList));
  m_current = CIconListBox::Replace(GetDlgItem(kCurrentList));
  // Without both lists the dialog still opens, and OnOK then keeps the names as Run copied them.
  if (!m_available || !m_current) return TRUE;
  m_availableImages = MakeHandlerImageList();
  m_currentImages = MakeHandlerImageList();
  m_available->SetImageList(m_availableImages);
  m_current->SetImageList(m_currentImages);
  Fill(m_available, m_availableImages, m_availableNames, m_availableIcons);
  Fill(m_current, m_currentImages, m_currentNames, m_currentIcons);
  EnableDlgItem(kToCurrent, m_available->GetCount() > 0);
  EnableDlgItem(kToAvailable, m_current->GetCount() > 0);
  CheckDlgButton(kStartCheck, m_registry && m_registry->GetRunAtStartup() ? BST_CHECKED : BST_UNCHECKED);
  EnableDlgItem(kStartCheck, CanChangeRunAtStartup());
  // A list that takes the focus without a selection selects its first item.
  for (CIconListBox* list : {m_available, m_current})
    list->Bind(wxEVT_SET_FOCUS, [list](wxFocusEvent& e) {
      if (list->GetSelection() == wxNOT_FOUND && list->GetCount() > 0) list->SetSelection(0);
      e.Skip();
    });
  GotoDlgCtrl(m_current->GetCount() > 0 ? kCurrentList : kAvailableList);
  if (m_current->GetCount() > 0 && m_current->GetSelection() == wxNOT_FOUND) m_current->SetSelection(0);
  else if (m_current->GetCount() == 0 && m_available->GetCount() > 0 && m_available->GetSelection() == wxNOT_FOUND)
    m_available->SetSelection(0);
  // FALSE tells the framework that the focus has been set here and must not be moved to the first
  // control.
  return FALSE;
}

void CHandlerOptionsDlg::Move(CIconListBox* from, CIconListBox* to, int fromButton, int toButton) {
  if (!from || !to) return;
  const int index = from->GetSelection();
  if (index == wxNOT_FOUND) return;
  // The icon moves along from one image list to the other.
  int icon = -1;
  // The item data is the row's image index. If it is out of range, the text moves alone with -1 as
  // its image. The picture is copied and not removed from the old list, so the indexes of the
  // remaining rows stay valid.
  const int data = from->GetItemData(index);
  if (from->GetImageList() && to->GetImageList() && data >= 0 && data < from->GetImageList()->GetImageCount())
    icon = to->GetImageList()->Add(from->GetImageList()->GetBitmap(data));
  to->AddString(from->GetText(index), icon);
  from->DeleteString(index);
  if (to->GetSelection() == wxNOT_FOUND && to->GetCount() > 0) to->SetSelection(0);
  // Selects the row that moved up into the gap, or the new last one: taking row 2 of 3 leaves 2
  // rows, and min(2, 1) selects row 1. Repeated clicks can so empty the list.
  if (from->GetCount() > 0) from->SetSelection(std::min(index, from->GetCount() - 1));
  to->RecalcHorizontalExtent();
  from->RecalcHorizontalExtent();
  // Done before the buttons are updated, so the focus is not left on a button that is about to be
  // disabled.
  from->SetFocus();
  EnableDlgItem(fromButton, from->GetCount() > 0);
  EnableDlgItem(toButton, to->GetCount() > 0);
}

void CHandlerOptionsDlg::OnOK() {
  if (m_available && m_current) {
    m_availableNames = m_available->Texts();
    m_currentNames = m_current->Texts();
  }
  if (m_registry) {
    const int wanted = IsDlgButtonChecked(kStartCheck) == BST_CHECKED ? 1 : 0;
    // If the start entry cannot be changed, the box goes back to the actual state; the dialog
    // still ends with OK and the lists are kept.
    if (!m_registry->SetRunAtStartup(wanted))
      CheckDlgButton(kStartCheck, m_registry->GetRunAtStartup() ? BST_CHECKED : BST_UNCHECKED);
  }
  EndDialog(IDOK);
}
