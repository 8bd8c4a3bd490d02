/*
 * Collects the symbols given to numbered objects in XRC text and writes them out as a C++ header
 * of constants. ReadXrcIds walks the object tags that NextTag finds, tracks the nesting depth, and
 * files each symbol under the top object that contains it. WriteIdsHeader then checks the gathered
 * names for clashes and prints one namespace per group. ReadXrcIds appends to the ResourceIds it
 * is given, so several documents can be read into one before the header is written.
 */
#include "platform/ResourceIds.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/StringTable.h"

namespace platform::res {
namespace {

#include "X11MacroNames.inc"

struct Tag {
  bool close = false;      // </object>
  bool selfClose = false;  // <object .../>
  std::string cls, name, symbol;
};

// A hit counts only at the start or after white space and when followed by =" directly, so looking
// for name passes over the tail of classname="x". The value is returned as written, with no
// entities decoded; a missing attribute and an empty one both give "".
std::string Attribute(std::string_view attrs, std::string_view key) {
  size_t at = 0;
  while ((at = attrs.find(key, at)) != std::string_view::npos) {
    const bool starts =
        at == 0 || attrs[at - 1] == ' ' || attrs[at - 1] == '\t' || attrs[at - 1] == '\n' || attrs[at - 1] == '\r';
    const size_t eq = at + key.size();
    if (starts && eq + 1 < attrs.size() && attrs[eq] == '=' && attrs[eq + 1] == '"') {
      const size_t end = attrs.find('"', eq + 2);
      if (end == std::string_view::npos) return {};
      return std::string(attrs.substr(eq + 2, end - eq - 2));
    }
    at = eq;
  }
  return {};
}

// The next <object ...>, <object .../> or </object> from `pos`, skipping
// comments; false at the end of the document.
bool NextTag(std::string_view xml, size_t& pos, Tag& tag, bool& broken) {
  // Both the end of the text and a broken tag return false; broken tells the caller which it was.
  broken = false;
  while (pos < xml.size()) {
    const size_t lt = xml.find('<', pos);
    if (lt == std::string_view::npos) break;
    if (xml.substr(lt, 4) == "<!--") {
      const size_t end = xml.find("-->", lt + 4);
      if (end == std::string_view::npos) return !(broken = true);
      pos = end + 3;
      continue;
    }
    const size_t gt = xml.find('>', lt);
    if (gt == std::string_view::npos) return !(broken = true);
    pos = gt + 1;
    std::string_view body = xml.substr(lt + 1, gt - lt - 1);
    if (body == "/object") {
      tag = Tag{};
      tag.close = true;
      return true;
    }
    // The character after "object" must end the word, so that a tag such as object_ref is passed
    // over.
    if (body.substr(0, 6) != "object" ||
        (body.size() > 6 && body[6] != ' ' && body[6] != '/' && body[6] != '\t' && body[6] != '\n' && body[6] != '\r'))
      continue;
    tag = Tag{};
    tag.selfClose = !body.empty() && body.back() == '/';
    const std::string_view attrs = body.substr(6);
    tag.cls = Attribute(attrs, "class");
    tag.name = Attribute(attrs, "name");
    tag.symbol = Attribute(attrs, "symbol");
    return true;
  }
  return false;
}

bool Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool ReadXrcIds(std::string_view xml, ResourceIds& ids, std::string* error) {
  size_t pos = 0;
  // Counts the open objects. The enclosing resource element is not an object, so a top object is
  // met at depth 0.
  int depth = 0;
  Tag tag;
  bool broken = false;
  NamedScope* scope = nullptr;  // the named top object being read
  bool menu = false;            // whether the top object is a menu or menu bar
  std::string top;              // the top object's number, for messages
  std::map<UINT, int> numbers;  // numbers of the top object: how often given
  std::map<UINT, int> named;    // numbers of the top object: how often named
  // Once one use of a number has a symbol, the other uses in the same top object need one too.
  // Number 1001 on two controls with one symbol gives named 1 against numbers 2 and is refused; a
  // repeated number that has no symbol at all passes.
  auto check = [&]() {
    for (const auto& [id, count] : named)
      if (count < numbers[id])
        return Refuse(error, "object " + top + " gives number " + std::to_string(id) +
                                 " to more than one object, not each with a name");
    return true;
  };
  while (NextTag(xml, pos, tag, broken)) {
    if (tag.close) {
      // Depth 0 after a close means the top object is complete, so its numbers can be compared
      // now, before the next one clears them.
      if (--depth == 0 && !check()) return false;
      if (depth < 0) return Refuse(error, "unbalanced </object>");
      continue;
    }
    UINT number = 0;
    const bool numbered = ParseResourceNumber(tag.name, 0xFFFF, number);
    if (!tag.symbol.empty()) {
      if (!IsIdName(tag.symbol)) return Refuse(error, "symbol \"" + tag.symbol + "\" is not a name");
      // A top object may be found by a name instead of a number.
      if (!numbered && (depth > 0 || tag.name.empty()))
        return Refuse(error, "symbol " + tag.symbol + " is on an object without a number");
    }
    // A new top object starts: the per-object counts and the scope of the one before must not leak
    // into it.
    if (depth == 0) {
      top = tag.name;
      numbers.clear();
      named.clear();
      scope = nullptr;
      menu = tag.cls == "wxMenu" || tag.cls == "wxMenuBar";
      if (!tag.symbol.empty()) {
        ids.scopes.push_back({{tag.symbol, number}, menu, !numbered, {}});
        // Taken after the push, and set again at the next one, so growth of the list cannot leave
        // it dangling.
        scope = &ids.scopes.back();
      } else if (!menu && !tag.name.empty()) {
        // Objects left without a symbol are noted rather than refused; menus and their items are
        // not noted.
        ids.unnamed.push_back("dialog " + top);
      }
    } else if (numbered) {
      ++numbers[number];
      if (!tag.symbol.empty()) {
        if (!scope) return Refuse(error, "symbol " + tag.symbol + " is inside object " + top + ", which has none");
        scope->members.push_back({tag.symbol, number});
        ++named[number];
      } else if (!menu) {
        ids.unnamed.push_back("control " + tag.name + " of dialog " + top);
      }
    }
    // A self-closing object opens no level and gets no closing tag, so at the top its check has to
    // run here.
    if (!tag.selfClose)
      ++depth;
    else if (depth == 0 && !check())
      return false;
  }
  if (broken) return Refuse(error, "unterminated tag or comment");
  return true;
}

// The binary search needs kX11MacroNames sorted by byte value; a name added out of order could be
// missed.
bool IsX11MacroName(std::string_view name) {
  return std::binary_search(std::begin(kX11MacroNames), std::end(kX11MacroNames), name);
}

namespace {

// A constant named like an X11 macro, for example None, would be replaced by the preprocessor
// wherever X11's headers come first, so such names are refused along with duplicates.
bool Unique(const std::vector<NamedId>& list, const std::string& what, std::string* error) {
  std::set<std::string> seen;
  for (const NamedId& n : list) {
    if (!seen.insert(n.name).second) return Refuse(error, what + " name " + n.name + " is given twice");
    if (IsX11MacroName(n.name)) return Refuse(error, what + " name " + n.name + " is a macro of X11's headers");
  }
  return true;
}

// An empty list writes nothing. An entry OkButton with id 1001 and type int becomes "inline
// constexpr int OkButton = 1001;".
void Block(std::string& out, const std::string& space, const std::vector<NamedId>& list, const char* type) {
  if (list.empty()) return;
  out += "namespace " + space + " {\n";
  for (const NamedId& n : list)
    out += "inline constexpr " + std::string(type) + " " + n.name + " = " + std::to_string(n.id) + ";\n";
  out += "}  // namespace " + space + "\n";
}

}  // namespace

// Returns "" with error set when a name is refused, so no partial header comes out.
std::string WriteIdsHeader(const ResourceIds& ids, std::string_view library, std::string* error) {
  std::vector<NamedId> dialogs, menus;
  // The three fixed namespaces are listed first, so a dialog or menu with members whose symbol is
  // "text", "dialog" or "menu" is reported as a duplicate. The zeros are placeholders; only the
  // names are compared.
  std::vector<NamedId> spaces{{"text", 0}, {"dialog", 0}, {"menu", 0}};
  for (const NamedScope& s : ids.scopes) {
    // A top object found by name has no number to publish, but its members still get their
    // namespace below.
    if (!s.byName) (s.menu ? menus : dialogs).push_back(s.self);
    if (!s.members.empty()) spaces.push_back(s.self);
    if (!Unique(s.members, s.self.name, error)) return {};
  }
  if (!Unique(ids.texts, "text", error) || !Unique(dialogs, "dialog", error) || !Unique(menus, "menu", error) ||
      !Unique(spaces, "dialog or menu", error))
    return {};

  std::string out = "#pragma once\n// Generated by vmb_rescomp: the ids that the tables of resource library " +
                    std::string(library) + " name.\n\nnamespace res::" + std::string(library) + " {\n";
  Block(out, "text", ids.texts, "unsigned");
  Block(out, "dialog", dialogs, "unsigned");
  Block(out, "menu", menus, "unsigned");
  for (const NamedScope& s : ids.scopes) Block(out, s.self.name, s.members, s.menu ? "unsigned" : "int");
  out += "}  // namespace res::" + std::string(library) + "\n";
  return out;
}

}  // namespace platform::res
