/*
 * Holds the rules for editing an item's label: what text the editor starts with, how much of it is
 * the stem, how long it may get and what the typed text leads to. LabelEditText hides a shortcut's
 * link extension and DecideLabelEdit puts it back, so the two must agree on HasLinkExt. Lengths
 * are in bytes except in LabelEditLimit.
 */
#include "browserlist/LabelRules.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace browserui {

namespace {
constexpr std::string_view kLinkExt = ".lnk";

bool HasLinkExt(std::string_view name) {
  // The strict comparison means a name that is just ".lnk" has no link extension, so stripping it
  // never leaves an empty label.
  return name.size() > kLinkExt.size() && platform::EqualsNoCase(name.substr(name.size() - kLinkExt.size()), kLinkExt);
}
}  // namespace

LabelDecision DecideLabelEdit(std::string_view typed, std::string_view oldName, bool shortcut) {
  LabelDecision d;
  const size_t b = typed.find_first_not_of(' ');
  // Blank input returns the decision as constructed, the same as an unchanged name does below.
  if (b == std::string_view::npos) return d;
  const size_t e = typed.find_last_not_of(' ');
  std::string name(typed.substr(b, e - b + 1));
  // The explicit length 3 is needed to include the zero byte, at which a plain literal would end.
  if (name.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos || name == "." || name == "..") {
    d.verdict = LabelVerdict::BadName;
    return d;
  }
  // Must come before the comparison with oldName: an untouched "Foo" for "Foo.lnk" would otherwise
  // look like a rename.
  if (shortcut && HasLinkExt(oldName)) name += kLinkExt;
  // Names differ with their case on this file system.
  if (name == oldName) return d;
  d.verdict = LabelVerdict::Rename;
  d.name = std::move(name);
  return d;
}

std::string LabelEditText(std::string_view name, bool shortcut) {
  if (shortcut && HasLinkExt(name)) name.remove_suffix(kLinkExt.size());
  return std::string(name);
}

namespace {
// Where a file's extension starts (its last dot), or npos. A leading dot
// (".profile") starts the name, not an extension.
size_t ExtensionDot(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}
}  // namespace

size_t LabelStemLength(std::string_view text, bool folder) {
  if (folder) return text.size();
  const size_t dot = ExtensionDot(text);
  return dot == std::string_view::npos ? text.size() : dot;
}

// True when the old extension is lost or replaced: "a.jpg" to "a" or "a.png". A change of case
// only, as in "a.JPG" to "a.jpg", does not count.
bool ExtensionChanges(std::string_view oldName, std::string_view newName) {
  const size_t a = ExtensionDot(oldName);
  const size_t b = ExtensionDot(newName);
  if (a == std::string_view::npos) return false;  // nothing to lose
  if (b == std::string_view::npos) return true;
  return !platform::EqualsNoCase(oldName.substr(a), newName.substr(b));
}

int LabelEditLimit(std::string_view folder, std::string_view current) {
  int characters = 0;  // the editor counts characters, not bytes
  for (char c : current)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  // The current name must always fit: with a folder of 250 bytes the path leaves 9, but a name of
  // 20 characters raises the limit to 20.
  return std::max({1, 259 - static_cast<int>(folder.size()), characters});
}

}  // namespace browserui
