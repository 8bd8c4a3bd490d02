/*
 * Builds wxWidgets dialogs, panels, menus, accelerators and images from a resource library's
 * entries. Template and menu loads go through UiOf, which on first use parses the library's XRC
 * documents, adjusts them in memory and stores the result with the library; later calls reuse it.
 * The recorded class of a name is checked before the toolkit is asked to build the object.
 * Accelerators and images bypass UiOf and read the library directly. Pointers to the library and
 * its UI data are used without a lock, so the caller must keep the library loaded during a call.
 */
#include "platform/ResourceUi.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "platform/LastError.h"
#include "platform/TextCodec.h"
#include "platform/ui/ImageHandlers.h"
#include "platform/ui/SpinButtonFit.h"
#include "platform/ui/TextScale.h"
#include "platform/ui/ToolkitIds.h"

namespace platform {

// Suffix of the panel copy made of each dialog template, so that a dialog
// template can also serve as a property or preference page.
constexpr char kPageSuffix[] = ".page";
// Height a window manager's title bar and a desktop panel take from the
// screen.
constexpr int kTitleAndPanel = 64;

// The toolkit's loaded documents plus a map from the top objects' names to their classes, which
// lets a load of the wrong kind be refused before the toolkit tries it.
struct ResourceUiData {
  wxXmlResource xrc{wxXRC_USE_LOCALE | wxXRC_NO_RELOADING};
  std::map<std::string, std::string> classes;  // object name -> XRC class
};

namespace {

// Menu items are named by their command numbers, which the toolkit takes
// as their ids; a number it would refuse is replaced by its own for it.
void UseToolkitIds(wxXmlNode* node) {
  for (wxXmlNode* n = node->GetChildren(); n; n = n->GetNext()) {
    if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != "object") continue;
    unsigned long id = 0;
    if (n->GetAttribute("class") == "wxMenuItem" && n->GetAttribute("name").ToULong(&id) && id <= 0xFFFF) {
      const int toolkit = platform::ui::ToolkitId(static_cast<UINT>(id));
      if (toolkit != static_cast<int>(id)) {
        // AddAttribute appends and does not replace, so the old name has to go first.
        n->DeleteAttribute("name");
        n->AddAttribute("name", wxString::Format("%d", toolkit));
      }
    }
    UseToolkitIds(n);
  }
}

// "w,h" or "x,y" of a <pos> or <size>; false for dialog units ("10,5d").
bool ReadPair(const wxXmlNode* node, long& a, long& b) {
  // "10,5" gives 10 and 5. Text without a comma leaves the second part empty and fails, and a may
  // already be written by then.
  const wxString text = node->GetNodeContent().Trim().Trim(false);
  if (text.EndsWith("d")) return false;
  const wxString first = text.BeforeFirst(','), second = text.AfterFirst(',');
  return first.ToLong(&a) && second.ToLong(&b);
}

// Multiplies every pixel place and size under `node` by `scale` (-1, the
// toolkit's choice, stays).
void ScalePlaces(wxXmlNode* node, double scale) {
  for (wxXmlNode* n = node->GetChildren(); n; n = n->GetNext()) {
    if (n->GetType() != wxXML_ELEMENT_NODE) continue;
    long a = 0, b = 0;
    if ((n->GetName() == "pos" || n->GetName() == "size") && ReadPair(n, a, b)) {
      // Rounds to the nearest pixel: at scale 1.5 the pair "101,30" becomes "152,45". Negative
      // values pass through unchanged.
      auto grow = [scale](long v) { return v < 0 ? v : std::lround(double(v) * scale); };
      while (wxXmlNode* c = n->GetChildren()) {
        n->RemoveChild(c);
        // RemoveChild only detaches the node, so it must be deleted here.
        delete c;
      }
      n->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "", wxString::Format("%ld,%ld", grow(a), grow(b))));
    } else if (n->GetName() == "object") {
      ScalePlaces(n, scale);
    }
  }
}

// The templates that place their controls themselves are laid out in
// pixels for text of 96 dpi; where the desktop draws text larger, their
// places and sizes grow with it (as dialog units grow with the dialog's
// font), as far as the screen's work area, less a title bar and a panel,
// leaves room for the window. A template laid out by sizers gives its
// texts their room by itself.
void ScaleTemplate(wxXmlNode* object, double scale, const wxSize& room) {
  // One sizer directly under the object is enough to leave the whole template unscaled.
  for (wxXmlNode* n = object->GetChildren(); n; n = n->GetNext())
    if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "object" && n->GetAttribute("class").EndsWith("Sizer"))
      return;
  for (wxXmlNode* n = object->GetChildren(); n; n = n->GetNext()) {
    long w = 0, h = 0;
    if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "size" && ReadPair(n, w, h)) {
      // One factor serves both directions, so the tighter one decides: at scale 1.5 a template 800
      // wide in a room of 1000 is limited to 1000 / 800 = 1.25.
      if (w > 0) scale = std::min(scale, double(room.x) / double(w));
      if (h > 0) scale = std::min(scale, double(room.y) / double(h));
    }
  }
  // A template already larger than the room gets a factor below 1 and is left as it is; nothing is
  // shrunk.
  if (scale > 1.01) ScalePlaces(object, scale);
}

// The first call for a library does the work and needs a running toolkit with a display. Null
// means the handle is unknown, with the last error set.
ResourceUiData* UiOf(HINSTANCE h) {
  ResourceLibrary* lib = ResourceLibrary::FromHandle(h);
  if (!lib) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (ResourceUiData* ui = lib->UiData()) return ui;
  // Silences the toolkit's log messages until the function returns, so a faulty document opens no
  // log window.
  wxLogNull quiet;
  auto ui = std::make_unique<ResourceUiData>();
  ui->xrc.InitAllHandlers();
  const double scale = platform::ui::TextScale();
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxSize room(area.width, area.height - kTitleAndPanel);
  for (const res::BlobEntry* e : lib->XrcDocuments()) {
    wxMemoryInputStream in(e->data.data(), e->data.size());
    auto doc = std::make_unique<wxXmlDocument>();
    if (!doc->Load(in) || !doc->GetRoot()) continue;  // checked at build time
    wxXmlNode* root = doc->GetRoot();
    // Copies are gathered here and added after the walk. Added at once, they would be reached by
    // this loop as wxPanel objects and scaled a second time.
    std::vector<wxXmlNode*> pages;
    for (wxXmlNode* n = root->GetChildren(); n; n = n->GetNext()) {
      if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != "object") continue;
      const std::string name = n->GetAttribute("name").ToStdString();
      const std::string cls = n->GetAttribute("class").ToStdString();
      if (name.empty()) continue;
      // A name that appears again in a later object replaces the class recorded before.
      ui->classes[name] = cls;
      // Done before the copy below, so the dialog and its page get the same sizes.
      if (scale > 1.01 && (cls == "wxDialog" || cls == "wxPanel")) ScaleTemplate(n, scale, room);
      if (cls == "wxDialog") {
        // The copy takes the attributes and children along, so changing it leaves the dialog
        // template intact.
        auto* page = new wxXmlNode(*n);
        page->DeleteAttribute("class");
        page->AddAttribute("class", "wxPanel");
        page->DeleteAttribute("name");
        // Dialog "1200" gets the page "1200.page", the name LoadPanelTemplate asks for.
        page->AddAttribute("name", name + kPageSuffix);
        // Properties only a top-level window understands.
        for (wxXmlNode* c = page->GetChildren(); c;) {
          // Read before c may be deleted.
          wxXmlNode* next = c->GetNext();
          const wxString tag = c->GetName();
          // Child objects and the listed look and size properties stay; others, such as the title,
          // are dropped.
          if (c->GetType() == wxXML_ELEMENT_NODE && tag != "object" && tag != "size" &&
              tag != "font" && tag != "bg" && tag != "fg" && tag != "enabled") {
            page->RemoveChild(c);
            delete c;
          }
          c = next;
        }
        pages.push_back(page);
        ui->classes[name + kPageSuffix] = "wxPanel";
      }
    }
    for (wxXmlNode* p : pages) root->AddChild(p);
    // Runs after the pages are added, so their items are covered too.
    UseToolkitIds(root);
    // The toolkit takes ownership of the document, hence release().
    ui->xrc.LoadDocument(doc.release(), wxString::FromUTF8(std::string(e->name)));
  }
  // The library holds the data from here on. The shared_ptr keeps the right deleter with it, so it
  // can be destroyed where ResourceUiData is an incomplete type.
  lib->SetUiData(std::shared_ptr<ResourceUiData>(std::move(ui)));
  return lib->UiData();
}

// Gives "" for an unknown name, which matches no class the callers compare with.
std::string ClassOf(ResourceUiData* ui, const std::string& name) {
  auto it = ui->classes.find(name);
  return it == ui->classes.end() ? std::string() : it->second;
}

// An unknown or missing extension gives wxBITMAP_TYPE_ANY, which makes the toolkit detect the
// format from the data.
wxBitmapType TypeFromName(std::string_view name) {
  auto dot = name.rfind('.');
  const std::string ext = dot == std::string_view::npos ? "" : platform::AsciiLower(name.substr(dot + 1));
  if (ext == "png") return wxBITMAP_TYPE_PNG;
  if (ext == "bmp") return wxBITMAP_TYPE_BMP;
  if (ext == "ico") return wxBITMAP_TYPE_ICO;
  if (ext == "xpm") return wxBITMAP_TYPE_XPM;
  if (ext == "gif") return wxBITMAP_TYPE_GIF;
  if (ext == "jpg" || ext == "jpeg") return wxBITMAP_TYPE_JPEG;
  return wxBITMAP_TYPE_ANY;
}

// Returns false so that a bool function can set the error and leave in one statement.
bool NotFound() {
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace

std::string ResourceTemplateClass(HINSTANCE lib, UINT id) {
  ResourceUiData* ui = UiOf(lib);
  return ui ? ClassOf(ui, std::to_string(id)) : std::string();
}

bool LoadDialogTemplate(HINSTANCE lib, UINT id, wxDialog* dlg, wxWindow* parent) {
  return LoadDialogTemplate(lib, std::to_string(id), dlg, parent);
}

bool LoadDialogTemplate(HINSTANCE lib, const std::string& name, wxDialog* dlg, wxWindow* parent) {
  ResourceUiData* ui = UiOf(lib);
  if (!ui) return false;
  // A number that belongs to a panel or a menu is refused here as not found.
  if (ClassOf(ui, name) != "wxDialog") return NotFound();
  wxLogNull quiet;
  if (!ui->xrc.LoadDialog(dlg, parent, name)) return NotFound();
  // Needs the finished controls, so it comes after the load.
  platform::ui::FitSpinButtons(dlg);
  return true;
}

bool LoadPanelTemplate(HINSTANCE lib, UINT id, wxPanel* panel, wxWindow* parent) {
  ResourceUiData* ui = UiOf(lib);
  if (!ui) return false;
  std::string name = std::to_string(id);
  const std::string cls = ClassOf(ui, name);
  // A dialog template used as a page is loaded from its panel copy, since the original describes a
  // top-level window.
  if (cls == "wxDialog") {
    name += kPageSuffix;
  } else if (cls != "wxPanel") {
    return NotFound();
  }
  wxLogNull quiet;
  if (!ui->xrc.LoadPanel(panel, parent, name)) return NotFound();
  platform::ui::FitSpinButtons(panel);
  return true;
}

wxMenuBar* LoadMenuBar(HINSTANCE lib, UINT id) {
  ResourceUiData* ui = UiOf(lib);
  if (!ui) return nullptr;
  const std::string name = std::to_string(id);
  if (ClassOf(ui, name) != "wxMenuBar") {
    NotFound();
    return nullptr;
  }
  wxLogNull quiet;
  // The null parent leaves the bar unattached to a frame, so the caller has to attach or delete
  // it.
  return ui->xrc.LoadMenuBar(nullptr, name);
}

std::unique_ptr<wxMenu> LoadPopupMenu(HINSTANCE lib, UINT id, int sub) {
  ResourceUiData* ui = UiOf(lib);
  if (!ui) return nullptr;
  const std::string name = std::to_string(id);
  const std::string cls = ClassOf(ui, name);
  wxLogNull quiet;
  // A plain menu has no submenu to pick, so another sub falls through to not found.
  if (cls == "wxMenu" && sub == 0) return std::unique_ptr<wxMenu>(ui->xrc.LoadMenu(name));
  if (cls == "wxMenuBar") {
    std::unique_ptr<wxMenuBar> bar(ui->xrc.LoadMenuBar(nullptr, name));
    if (bar && sub >= 0 && static_cast<size_t>(sub) < bar->GetMenuCount()) {
      // Remove detaches the menu and hands it over; without it the menu would be destroyed with
      // bar at the end of this block.
      return std::unique_ptr<wxMenu>(bar->Remove(static_cast<size_t>(sub)));
    }
  }
  NotFound();
  return nullptr;
}

// Reads a.key as a virtual-key code whether or not FVIRTKEY is set. out is left alone when the key
// has no counterpart.
bool AccelToEntry(const ACCEL& a, wxAcceleratorEntry& out) {
  int flags = wxACCEL_NORMAL;
  if (a.fVirt & FCONTROL) flags |= wxACCEL_CTRL;
  if (a.fVirt & FSHIFT) flags |= wxACCEL_SHIFT;
  if (a.fVirt & FALT) flags |= wxACCEL_ALT;
  int key = 0;
  const WORD vk = a.key;
  // Codes of digits and upper-case letters are the same in both systems.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    key = vk;
  } else if (vk >= 0x70 && vk <= 0x87) {
    // Both ranges run in order from F1 to F24, so 0x73 gives WXK_F1 + 3, which is F4.
    key = WXK_F1 + (vk - 0x70);
  } else if (vk >= 0x60 && vk <= 0x69) {
    key = WXK_NUMPAD0 + (vk - 0x60);
  } else {
    switch (vk) {
      case 0x08: key = WXK_BACK; break;
      case 0x09: key = WXK_TAB; break;
      case 0x0D: key = WXK_RETURN; break;
      case 0x1B: key = WXK_ESCAPE; break;
      case 0x20: key = WXK_SPACE; break;
      case 0x21: key = WXK_PAGEUP; break;
      case 0x22: key = WXK_PAGEDOWN; break;
      case 0x23: key = WXK_END; break;
      case 0x24: key = WXK_HOME; break;
      case 0x25: key = WXK_LEFT; break;
      case 0x26: key = WXK_UP; break;
      case 0x27: key = WXK_RIGHT; break;
      case 0x28: key = WXK_DOWN; break;
      case 0x2D: key = WXK_INSERT; break;
      case 0x2E: key = WXK_DELETE; break;
      case 0x6A: key = WXK_NUMPAD_MULTIPLY; break;
      case 0x6B: key = WXK_NUMPAD_ADD; break;
      case 0x6D: key = WXK_NUMPAD_SUBTRACT; break;
      case 0x6E: key = WXK_NUMPAD_DECIMAL; break;
      case 0x6F: key = WXK_NUMPAD_DIVIDE; break;
      case 0xBB: key = '='; break;  // the key that carries "+"
      case 0xBC: key = ','; break;
      case 0xBD: key = '-'; break;
      case 0xBE: key = '.'; break;
      // ParseKeyName accepts raw codes up to 0xFE, so a table can hold a key such as 0x13 that
      // ends up here.
      default: return false;
    }
  }
  out.Set(flags, key, a.cmd);
  return true;
}

wxAcceleratorTable MakeAcceleratorTable(std::span<const ACCEL> entries) {
  std::vector<wxAcceleratorEntry> wx;
  for (const ACCEL& a : entries) {
    wxAcceleratorEntry e;
    // Keys without a counterpart are left out and the rest of the table still works.
    if (AccelToEntry(a, e)) wx.push_back(e);
  }
  // If nothing could be converted, the result is not IsOk(), just as for a missing table.
  if (wx.empty()) return wxAcceleratorTable();
  return wxAcceleratorTable(static_cast<int>(wx.size()), wx.data());
}

wxAcceleratorTable LoadAcceleratorTable(HINSTANCE h, UINT id) {
  ResourceLibrary* lib = ResourceLibrary::FromHandle(h);
  if (!lib) {
    SetLastError(ERROR_INVALID_HANDLE);
    return wxAcceleratorTable();
  }
  const std::vector<ACCEL>* table = lib->FindAccelerators(id);
  if (!table) {
    NotFound();
    return wxAcceleratorTable();
  }
  return MakeAcceleratorTable(*table);
}

// The last error tells the failures apart: an unknown handle, no such entry, or data that could
// not be decoded.
wxImage LoadResourceImage(HINSTANCE h, uint32_t type, UINT id) {
  ResourceLibrary* lib = ResourceLibrary::FromHandle(h);
  if (!lib) {
    SetLastError(ERROR_INVALID_HANDLE);
    return wxImage();
  }
  const res::BlobEntry* e = lib->Find(type, id);
  if (!e) {
    NotFound();
    return wxImage();
  }
  // The format handlers must be registered before wxImage reads the stream, or decoding fails.
  platform::ui::EnsureImageHandlers();
  wxLogNull quiet;
  wxMemoryInputStream in(e->data.data(), e->data.size());
  wxImage image(in, TypeFromName(e->name));
  if (!image.IsOk()) SetLastError(ERROR_INVALID_DATA);
  return image;
}

wxBitmap LoadResourceBitmap(HINSTANCE lib, UINT id) {
  wxImage image = LoadResourceImage(lib, res::kTypeBitmap, id);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIcon LoadResourceIcon(HINSTANCE lib, UINT id) {
  wxImage image = LoadResourceImage(lib, res::kTypeIcon, id);
  wxIcon icon;
  // wxIcon is filled by way of a wxBitmap; after a failed load the icon stays empty and the last
  // error stands.
  if (image.IsOk()) icon.CopyFromBitmap(wxBitmap(image));
  return icon;
}

}  // namespace platform
