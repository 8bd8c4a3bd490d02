// Every dialog and menu template of every resource library the program
// ships fits a small screen. Each dialog is made as the dialog layer makes
// it (the template, then fitted to its controls): both the template's size
// and the fitted one, with a title bar, must fit the display's work area
// less a desktop panel, and every shown control must lie inside the window
// that holds it. Every menu must be no taller than that area: a taller one
// scrolls, and its items past the edge stay out of sight until the user
// finds its arrow. The program runs on a 1024x768 screen, at 96 dpi and
// again at 120 dpi (text a quarter larger), where a label given less room
// than its text needs is cut: that is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/mstream.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/menu.h>
#include <wx/tokenzr.h>
#include <wx/xml/xml.h>

#include <gtk/gtk.h>

#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "vmbuitest/UiTest.h"

namespace {

// Room a window manager's title bar and a desktop panel take from the
// screen's height.
constexpr int kTitleBar = 32;
constexpr int kPanel = 32;

std::vector<std::string> ShippedLibraries() {
  std::vector<std::string> names;
  std::istringstream list(VMB_RESOURCE_LIBRARIES);
  for (std::string name; std::getline(list, name, '|');)
    if (!name.empty()) names.push_back(name);
  return names;
}

// The names of the library's templates of XRC class `cls`, in file order.
std::vector<std::string> TemplateNames(HINSTANCE h, const char* cls) {
  std::vector<std::string> names;
  platform::ResourceLibrary* lib = platform::ResourceLibrary::FromHandle(h);
  if (!lib) return names;
  for (const platform::res::BlobEntry* e : lib->XrcDocuments()) {
    wxMemoryInputStream in(e->data.data(), e->data.size());
    wxXmlDocument doc;
    if (!doc.Load(in) || !doc.GetRoot()) continue;
    for (wxXmlNode* n = doc.GetRoot()->GetChildren(); n; n = n->GetNext())
      if (n->GetType() == wxXML_ELEMENT_NODE && n->GetAttribute("class") == cls)
        names.push_back(n->GetAttribute("name").ToStdString());
  }
  return names;
}

// The room the control's label needs (nothing for controls without one).
// A button needs its text and a little padding (its usual size is wider
// than that and may be given less); a text in a sizer grows as tall as
// the lines it is wrapped into, so it only needs room for its longest word;
// a text placed by the template needs room for its lines wrapped at its
// width; a check box or radio button needs its whole best size.
wxSize LabelNeeds(wxWindow* w) {
  const wxString label = w->GetLabel();
  if (label.empty()) return {};
  const wxString shown = wxControl::RemoveMnemonics(label);
  if (dynamic_cast<wxButton*>(w)) {
    // A picture button's template label is the address of its picture
    // (digits and punctuation), which the window replaces.
    if (std::none_of(label.begin(), label.end(), [](wxUniChar c) { return wxIsalpha(c); })) return {};
    // A button fitted to its text has none to spare.
    const int padding = w->HasFlag(wxBU_EXACTFIT) ? 0 : 12;
    const wxSize text = w->GetTextExtent(shown);
    return {text.x + padding, text.y + padding / 3};
  }
  if (dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w)) return w->GetBestSize();
  if (!dynamic_cast<wxStaticText*>(w) || w->HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END))
    return {};
  const int width = w->GetSize().x;
  int widest = 0, lines = 0, lineHeight = 0;
  wxStringTokenizer paragraphs(shown, "\n", wxTOKEN_RET_EMPTY_ALL);
  while (paragraphs.HasMoreTokens()) {
    wxString line;
    ++lines;
    wxStringTokenizer words(paragraphs.GetNextToken(), " ");
    while (words.HasMoreTokens()) {
      const wxString word = words.GetNextToken();
      const wxSize extent = w->GetTextExtent(word);
      lineHeight = std::max(lineHeight, extent.y);
      widest = std::max(widest, extent.x);
      const wxString joined = line.empty() ? word : line + " " + word;
      if (!line.empty() && w->GetTextExtent(joined).x > width) {
        ++lines;
        line = word;
      } else {
        line = joined;
      }
    }
  }
  if (lineHeight == 0) lineHeight = w->GetTextExtent("Ag").y;
  if (w->GetContainingSizer()) return {widest, 0};
  return {widest, lines * lineHeight};
}

// The window's controls that lie outside the window holding them, or with
// `labels` those with too little room for their label.
void FindFaults(wxWindow* parent, const std::string& path, bool labels, std::vector<std::string>& faults) {
  const wxRect inside(wxPoint(0, 0), parent->GetClientSize());
  for (wxWindow* w : parent->GetChildren()) {
    if (!w->IsShown() || w->IsTopLevel()) continue;
    const std::string name = path + "/" + std::to_string(w->GetId()) + " " + wxString(w->GetClassInfo()->GetClassName()).ToStdString();
    const wxRect r = w->GetRect();
    if (!labels && !inside.Contains(r)) {
      std::ostringstream s;
      s << name << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height << " outside "
        << inside.width << "x" << inside.height;
      faults.push_back(s.str());
    }
    if (labels) {
      const wxSize need = LabelNeeds(w);
      if (need.x > r.width || need.y > r.height) {
        std::ostringstream s;
        s << name << " \"" << w->GetLabel().ToStdString() << "\" needs " << need.x << "x" << need.y << ", has "
          << r.width << "x" << r.height;
        faults.push_back(s.str());
      }
    }
    FindFaults(w, name, labels, faults);
  }
}

class DialogFit : public vmbuitest::UiTest {
 protected:
  // Loads every dialog of every shipped library and collects the dialogs
  // too large for the screen and the controls outside their window, or with
  // `labels` the cut labels.
  std::vector<std::string> Faults(bool labels) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize room(area.width, area.height - kTitleBar - kPanel);
    std::vector<std::string> faults;
    for (const std::string& library : ShippedLibraries()) {
      HINSTANCE h = LoadResourceLibrary(library.c_str());
      if (!h) {
        faults.push_back(library + ": not loaded");
        continue;
      }
      for (const std::string& name : TemplateNames(h, "wxDialog")) {
        const std::string where = library + " " + name;
        auto* dlg = new wxDialog;
        if (!platform::LoadDialogTemplate(h, name, dlg, nullptr)) {
          faults.push_back(where + ": not made");
          delete dlg;
          continue;
        }
        for (const wxSize size : {dlg->GetSize(), dlg->GetBestSize()}) {
          if (!labels && (size.x > room.x || size.y > room.y)) {
            std::ostringstream s;
            s << where << " \"" << dlg->GetTitle().ToStdString() << "\": " << size.x << "x" << size.y
              << " past a room of " << room.x << "x" << room.y;
            faults.push_back(s.str());
          }
        }
        dlg->Fit();
        FindFaults(dlg, where, labels, faults);
        dlg->Destroy();
      }
      FreeResourceLibrary(h);
    }
    vmbuitest::PumpPending();
    return faults;
  }
};

// The menus (at any depth) whose height, as the toolkit lays them out, is
// more than `room`.
void FindTallMenus(wxMenu* menu, const std::string& where, int room, std::vector<std::string>& faults) {
  int least = 0, natural = 0;
  gtk_widget_get_preferred_height(menu->m_menu, &least, &natural);
  if (natural > room) {
    std::ostringstream s;
    s << where << " (" << menu->GetMenuItemCount() << " items): " << natural << " pixels high past a room of " << room;
    faults.push_back(s.str());
  }
  for (wxMenuItem* item : menu->GetMenuItems())
    if (wxMenu* sub = item->GetSubMenu())
      FindTallMenus(sub, where + " > " + item->GetItemLabelText().ToStdString(), room, faults);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

TEST_F(DialogFit, EveryDialogFitsTheScreenWithItsControlsInside) {
  ASSERT_FALSE(ShippedLibraries().empty());
  const std::vector<std::string> faults = Faults(false);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Join(faults);
}

TEST_F(DialogFit, EveryLabelHasTheRoomItNeeds) {
  const std::vector<std::string> faults = Faults(true);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Join(faults);
}

TEST_F(DialogFit, EveryMenuFitsTheScreenHeight) {
  const int room = wxDisplay(0u).GetClientArea().height - kPanel;
  std::vector<std::string> faults;
  for (const std::string& library : ShippedLibraries()) {
    HINSTANCE h = LoadResourceLibrary(library.c_str());
    if (!h) continue;
    for (const std::string& name : TemplateNames(h, "wxMenuBar")) {
      std::unique_ptr<wxMenuBar> bar(platform::LoadMenuBar(h, static_cast<UINT>(std::stoul(name))));
      if (!bar) continue;
      for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        FindTallMenus(bar->GetMenu(i), library + " " + name + " " + bar->GetMenuLabelText(i).ToStdString(), room, faults);
    }
    for (const std::string& name : TemplateNames(h, "wxMenu")) {
      std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(h, static_cast<UINT>(std::stoul(name)));
      if (menu) FindTallMenus(menu.get(), library + " " + name, room, faults);
    }
    FreeResourceLibrary(h);
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Join(faults);
}
