/*
 * Keeps the list of files with their current and proposed names, and the ordered rules that lead
 * from one to the other. AddPath fills the list; AddRule then runs a rule over the names left by
 * the rules before it and stores it if it worked. Changing or deleting a rule starts again from
 * the current names and runs the whole list. The working names hold the state before the rule in
 * progress, for undoing it and for messages. ResultNames finally hands names back in the order of
 * the input paths.
 */
#include "renamer/RenameSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "platform/MessageBoxCodes.h"

namespace renamer {

// One object serves the whole process: AutoReEx sets it before the dialog opens and the rule pages
// read it.
RenameSwitches& Switches() {
  static RenameSwitches switches;
  return switches;
}

// Both %s and %d take the next argument as it is, so "%s to %d" with "a" and "3" gives "a to 3".
// Arguments are not scanned again, so a percent sign in a file name stays as it is. A missing
// argument leaves nothing.
std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const char c = format[i + 1];
    if (c == '%') {
      out.push_back('%');
      ++i;
    } else if (c == 's' || c == 'd') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      // Just the percent sign is copied; the character after it is handled by the next pass.
      out.push_back('%');
    }
  }
  return out;
}

CRenameSession::CRenameSession(IRenameHost& host, IRenameMetadata& metadata) : m_host(host), m_metadata(metadata) {}

bool CRenameSession::AddPath(const std::string& path, size_t inputIndex) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= path.size()) return false;
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link is listed even when its target is gone.
  if (::lstat(path.c_str(), &st) != 0) return false;
  RENAMEFILE f;
  f.folder = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  // The last dot divides the name and stays with the extension: "a.tar.gz" gives "a.tar" and
  // ".gz", and the two joined give the disk name again.
  const size_t dot = name.rfind('.');
  f.currentName = dot == std::string::npos ? name : name.substr(0, dot);
  f.currentExt = dot == std::string::npos ? std::string() : name.substr(dot);
  f.newName = f.currentName;
  f.newExt = f.currentExt;
  f.diskName = name;
  // Refused paths leave gaps, so the position in the input is kept with the file for ResultNames.
  f.inputIndex = inputIndex;
  m_files.push_back(std::move(f));
  return true;
}

std::vector<std::string> CRenameSession::SplitList(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  // Empty pieces are skipped: "a||b|" gives "a" and "b". After the last piece start is one past
  // the size, which ends the loop.
  while (start <= list.size()) {
    size_t bar = list.find('|', start);
    if (bar == std::string::npos) bar = list.size();
    if (bar > start) out.push_back(list.substr(start, bar - start));
    start = bar + 1;
  }
  return out;
}

bool CRenameSession::ApplyRule(const CRenameRule& rule) {
  if (m_files.empty()) return false;
  // A rule may fail after changing some of the files, so the names are copied first and put back
  // for the whole list on failure.
  for (RENAMEFILE& f : m_files) {
    f.workingName = f.newName;
    f.workingExt = f.newExt;
  }
  if (RunOperation(rule)) return true;
  for (RENAMEFILE& f : m_files) {
    f.newName = f.workingName;
    f.newExt = f.workingExt;
  }
  return false;
}

bool CRenameSession::AddRule(const CRenameRule& rule) {
  // With no files ApplyRule fails, so a rule cannot be stored before there is a file to try it on.
  if (!ApplyRule(rule)) return false;
  m_rules.push_back(rule);
  m_rules.back().description = DescribeRule(rule);
  return true;
}

void CRenameSession::ReplaceRule(size_t index, const CRenameRule& rule) {
  if (index >= m_rules.size()) return;
  m_rules[index] = rule;
  m_rules[index].description = DescribeRule(rule);
  // Later rules worked on the old rule's results, so the whole list has to run again.
  ReapplyRules();
}

void CRenameSession::DeleteRule(size_t index) {
  if (index >= m_rules.size()) return;
  m_rules.erase(m_rules.begin() + std::ptrdiff_t(index));
  ReapplyRules();
}

void CRenameSession::ClearRules() {
  m_rules.clear();
  ReapplyRules();
}

void CRenameSession::ReapplyRules() {
  for (RENAMEFILE& f : m_files) {
    f.newName = f.currentName;
    f.newExt = f.currentExt;
  }
  // The first failing rule ends the run. The rules after it stay in the list, but the names show
  // just what came before it.
  for (const CRenameRule& rule : m_rules)
    if (!ApplyRule(rule)) break;
}

// Splits trailing digits off the first proposed name: "IMG_0042" gives "IMG_" and 4 digits.
// Without such digits, or without files, the count is 3.
void CRenameSession::NumberPrefill(std::string& textOut, int32_t& digits) const {
  textOut.clear();
  digits = 3;
  if (m_files.empty()) return;
  const std::string& name = m_files.front().newName;
  size_t cut = name.size();
  while (cut > 0 && name[cut - 1] >= '0' && name[cut - 1] <= '9') --cut;
  textOut = name.substr(0, cut);
  if (cut < name.size()) digits = int32_t(name.size() - cut);
}

bool CRenameSession::AddNumberRule() {
  if (m_files.empty()) return false;
  // Unlike NumberPrefill this starts from the current name, so rules already in the list do not
  // affect the prefix.
  const std::string& name = m_files.front().currentName;
  size_t cut = name.size();
  while (cut > 0 && name[cut - 1] >= '0' && name[cut - 1] <= '9') --cut;
  std::string prefix = name.substr(0, cut);
  // A name made of digits alone, such as "0042", leaves no prefix, so "A" stands in; the digit
  // count stays 4.
  if (prefix.empty()) prefix = "A";
  const int32_t digits = cut < name.size() ? int32_t(name.size() - cut) : 3;
  CRenameRule rule;
  rule.SetNameNumber(1, digits, prefix, 1, "");
  return AddRule(rule);
}

// Returns 0 for an accepted name. Otherwise the host shows the problem, and the result is 1 for an
// IDOK answer and 2 for another one.
int CRenameSession::CheckNewName(const RENAMEFILE& file, const std::string& proposed) {
  // ApplyRule has put the name from before this rule into the working pair, so that is the name
  // the message shows.
  const std::string before = file.workingName + file.workingExt;
  std::string why;
  if (proposed == "aux" || proposed == "con" || proposed == "prn") {
    why = FormatText(m_host.Text(text::kReservedName), {proposed});
  } else if (const size_t at = proposed.find_first_of("<>:\"/\\|"); at != std::string::npos) {
    // The first of the characters in this order that the name holds.
    for (const char c : std::string_view("<>:\"/\\|"))
      if (proposed.find(c) != std::string::npos) {
        why = FormatText(m_host.Text(text::kBadCharacter), {std::string(1, c)});
        break;
      }
  } else if (proposed.empty() || proposed == "." || proposed == "..") {
    // Not a name a file can take.
    why = FormatText(m_host.Text(text::kBadCharacter), {proposed});
  } else if (file.folder.size() + proposed.size() < 260) {
    // Folder and name together must stay under 260 bytes: with a folder of 200, a name of 59
    // passes and one of 60 does not.
    return 0;
  } else {
    why = m_host.Text(text::kNameTooLong);
  }
  const int answer = m_host.Problem(FormatText(m_host.Text(text::kCannotRename), {before, proposed}), why);
  return answer == IDOK ? 1 : 2;
}

std::string CRenameSession::DescribeRule(const CRenameRule& r) {
  auto t = [this](UINT id) { return m_host.Text(id); };
  switch (r.kind) {
    case kNameNumber:
      return FormatText(t(text::kDescNameNumber),
                        {r.nnText, PaddedNumber(r.nnStart, r.nnDigits) + r.nnTextAfter, std::to_string(r.nnStep)});
    case kRenumber: {
      std::string d =
          FormatText(t(text::kDescRenumber), {PaddedNumber(r.rnStart, r.rnDigits), std::to_string(r.rnStep)});
      if (r.rnGroup >= 2) d += FormatText(t(text::kDescGroup), {std::to_string(r.rnGroup)});
      return d;
    }
    case kCase: {
      std::string name, ext;
      // Entry 0 is a filler so that nameCase can index the table directly; the check below keeps
      // it from being used.
      const UINT nameIds[] = {0, text::kDescWords, text::kDescUpper, text::kDescLower, text::kDescFirstCapital};
      if (r.nameCase >= 1 && r.nameCase <= 4) name = FormatText(t(nameIds[r.nameCase]), {t(text::kWordName)});
      if (r.extCase == 1) ext = FormatText(t(text::kDescUpper), {t(text::kWordExtension)});
      if (r.extCase == 2) ext = FormatText(t(text::kDescLower), {t(text::kWordExtension)});
      if (!name.empty() && !ext.empty()) return name + ", " + ext;
      // At most one of the two is filled here, so joining them needs no comma.
      return name + ext;
    }
    case kAddReplace: {
      const std::string subject =
          r.source == 1 ? t(text::kSourceDate) : r.source == 2 ? t(text::kSourceExif) : r.arText;
      switch (r.placement) {
        case 0: return FormatText(t(text::kDescBefore), {subject});
        case 1: return FormatText(t(text::kDescAfter), {subject});
        case 2: return FormatText(t(text::kDescAtPosition), {subject, std::to_string(r.position)});
        case 3: return FormatText(t(text::kDescReplace), {subject, r.replacement});
        default: return {};
      }
    }
    case kCrop:
      if (r.cropDirection == 0)
        return FormatText(t(text::kDescCutStart), {std::to_string(r.cropCount), std::to_string(r.cropFromStart)});
      if (r.cropDirection == 1)
        return FormatText(t(text::kDescCutEnd), {std::to_string(r.cropCount), std::to_string(r.cropFromEnd)});
      return {};
    case kRepad:
      return FormatText(t(text::kDescRepad), {t(r.whichNumber != 0 ? text::kWordLastNumber : text::kWordFirstNumber), std::to_string(r.width)});
    default: return {};
  }
}

std::vector<std::string> CRenameSession::ResultNames(const std::vector<std::string>& inputs) const {
  // Starting from a copy keeps the size and the positions, whichever paths AddPath refused.
  std::vector<std::string> out = inputs;
  for (const RENAMEFILE& f : m_files)
    if (f.inputIndex < out.size()) out[f.inputIndex] = f.diskName;
  // Paths that were not listed keep only their name, like the others.
  std::vector<bool> listed(inputs.size(), false);
  for (const RENAMEFILE& f : m_files)
    if (f.inputIndex < listed.size()) listed[f.inputIndex] = true;
  for (size_t i = 0; i < out.size(); ++i)
    if (!listed[i]) {
      const size_t slash = out[i].rfind('/');
      if (slash != std::string::npos) out[i] = out[i].substr(slash + 1);
    }
  return out;
}

}  // namespace renamer
