#pragma once
// The ids a resource library's tables name, and the C++ header made of them
// at build time, so that code writes a text's, a dialog's, a control's or a
// command's number once: in the table, beside its name.
//
// Texts are named in strings.txt (`26249:PreviewName text`). In XRC
// documents an object gives its name with a `symbol` attribute beside its
// number: a dialog, page or menu at the top of the document, and the
// numbered controls or menu items inside one that has a symbol. The XRC
// loader does not read the attribute. A dialog found by a name of its own
// (`name="PROFILE_EDIT"`) may carry a symbol too, for its controls' names.
// Every dialog and page and each of their numbered controls has a name
// (`unnamed` lists those without, for the ids test); menus may go unnamed.
// No name is spelt like a macro of X11's headers.
//
// The header, for library Lib:
//   namespace res::Lib {
//   namespace text { inline constexpr unsigned PreviewName = 26249; }
//   namespace dialog { inline constexpr unsigned NameAndNumber = 130; }
//   namespace menu { inline constexpr unsigned Main = 1; }
//   namespace NameAndNumber { inline constexpr int Start = 1016; }
//   }

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform::res {

struct NamedId {
  std::string name;
  UINT id = 0;
};

// A named dialog, page or menu and the names of the numbers inside it.
struct NamedScope {
  NamedId self;
  bool menu = false;
  bool byName = false;  // a dialog found by its name: `self.id` is 0
  std::vector<NamedId> members;
};

struct ResourceIds {
  std::vector<NamedId> texts;
  std::vector<NamedScope> scopes;
  std::vector<std::string> unnamed;  // "dialog 282", "control 521 of dialog 282"
};

// Adds the names of an XRC document. Refuses (false, `error` says why) a
// symbol that is not a C++ name, a symbol on a control without a number, a
// named member inside an unnamed top object, and a named number that one
// dialog or menu gives to two objects unless each has a name of its own
// (the pages of a tab control, whose controls are looked up in each page).
bool ReadXrcIds(std::string_view xml, ResourceIds& ids, std::string* error);

// Whether `name` is spelt like an object-like macro of X11's headers.
bool IsX11MacroName(std::string_view name);

// The header's text for library `library`; empty with `error` set when two
// ids of one kind, or two scopes, share a name, or a name is spelt like a
// macro of X11's headers.
std::string WriteIdsHeader(const ResourceIds& ids, std::string_view library, std::string* error);

}  // namespace platform::res
