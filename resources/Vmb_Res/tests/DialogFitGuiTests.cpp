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

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/mstream.h>
#include <wx/menu.h>
#include <wx/xml/xml.h>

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
        const std::vector<std::string> found =
            labels ? vmbuitest::CutLabels(dlg, where) : vmbuitest::ControlsOutside(dlg, where);
        faults.insert(faults.end(), found.begin(), found.end());
        dlg->Destroy();
      }
      FreeResourceLibrary(h);
    }
    vmbuitest::PumpPending();
    return faults;
  }
};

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
        for (const std::string& fault : vmbuitest::TallMenus(
                 bar->GetMenu(i), library + " " + name + " " + bar->GetMenuLabelText(i).ToStdString(), room))
          faults.push_back(fault);
    }
    for (const std::string& name : TemplateNames(h, "wxMenu")) {
      std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(h, static_cast<UINT>(std::stoul(name)));
      for (const std::string& fault : vmbuitest::TallMenus(menu.get(), library + " " + name, room))
        faults.push_back(fault);
    }
    FreeResourceLibrary(h);
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << Join(faults);
}
