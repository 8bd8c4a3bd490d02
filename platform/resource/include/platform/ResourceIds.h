#pragma once
// The ids a resource library's tables name, and the C++ header made of them
// at build time, so that code writes a text's, a dialog's, a control's or a
// command's number once: in the table, beside its name.
//
// Texts are named in strings.txt (`26249:PreviewName text`). In XRC
// documents an object gives its name with a `symbol` attribute beside its
// number: a dialog, page or menu at the top of the document, and the
// numbered controls or menu items inside one that has a symbol.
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
  std::vector<NamedId> members;
};

struct ResourceIds {
  std::vector<NamedId> texts;
  std::vector<NamedScope> scopes;
};

// Adds the names of an XRC document. Refuses (false, `error` says why) a
// symbol that is not a C++ name, a symbol on an object without a number, a
// named member inside an unnamed top object, and a named number that one
// dialog or menu gives to two objects.
bool ReadXrcIds(std::string_view xml, ResourceIds& ids, std::string* error);

// The header's text for library `library`; empty with `error` set when two
// ids of one kind, or two scopes, share a name.
std::string WriteIdsHeader(const ResourceIds& ids, std::string_view library, std::string* error);

}  // namespace platform::res
