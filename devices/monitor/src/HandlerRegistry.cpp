/*
 * Works on handler records: checks them, splits them by event, orders them for an offer and starts
 * the chosen program. Lists are stored as text whose pieces must each end in ";", and NextPiece
 * reads them. ExpandHandlerCommand turns a command line into an argument list that SpawnHandler
 * passes on without a shell, so characters in a card's path are not interpreted on the way.
 */
#include "monitor/HandlerRegistry.h"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace monitor {
namespace {

// The next piece ended by ";" from `pos`; false when there is none.
bool NextPiece(std::string_view text, size_t& pos, std::string& piece) {
  if (pos >= text.size()) return false;
  const size_t end = text.find(';', pos);
  // A tail without its ";" is no piece: "a;b" yields only "a".
  if (end == std::string_view::npos) return false;
  piece = std::string(text.substr(pos, end - pos));
  pos = end + 1;
  return true;
}

// Replaces both placeholders in one pass, so that a program path holding
// "[DCIMPATH]" is not searched again.
std::string ExpandPlaceholders(const std::string& text, const std::string& appPath, const std::string& dcimPath) {
  static constexpr std::string_view kApp = "[APPPATH]", kDcim = "[DCIMPATH]";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kApp.size(), kApp) == 0) {
      out += appPath;
      i += kApp.size();
    } else if (text.compare(i, kDcim.size(), kDcim) == 0) {
      out += dcimPath;
      i += kDcim.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool IsUsableHandler(const HandlerEntry& entry) {
  return !entry.appPath.empty() && !entry.defaultIcon.empty() && ::access(entry.defaultIcon.c_str(), R_OK) == 0;
}

std::vector<std::pair<std::string, HandlerEntry>> SplitHandlerEvents(const HandlerEntry& entry) {
  std::vector<std::pair<std::string, HandlerEntry>> out;
  std::string command = entry.initCmdLine, piece, event;
  size_t commandPos = 0, eventPos = 0;
  while (true) {
    // A missing or empty piece keeps the previous command: "one;" with "Show;Import;" gives "one"
    // to both events. Text without a ";" is used whole.
    if (NextPiece(entry.initCmdLine, commandPos, piece) && !piece.empty()) command = piece;
    if (!NextPiece(entry.eventHandle, eventPos, event) || event.empty()) break;
    HandlerEntry one = entry;
    one.initCmdLine = command;
    one.eventHandle = event;
    out.emplace_back(event, std::move(one));
  }
  return out;
}

std::vector<std::string> SplitNameList(std::string_view list) {
  std::vector<std::string> out;
  std::string name;
  size_t pos = 0;
  while (NextPiece(list, pos, name) && !name.empty()) out.push_back(name);
  return out;
}

std::vector<HandlerEntry> OfferOrder(const std::vector<HandlerEntry>& forEvent,
                                     const std::vector<std::string>& current,
                                     const std::vector<std::string>& available) {
  // Handlers the user listed come first, then those in neither list; a handler only in `available`
  // is left out. Both groups keep the order of `forEvent`.
  std::vector<HandlerEntry> out;
  for (const HandlerEntry& h : forEvent)
    if (Contains(current, h.provider)) out.push_back(h);
  for (const HandlerEntry& h : forEvent)
    if (!Contains(current, h.provider) && !Contains(available, h.provider)) out.push_back(h);
  return out;
}

std::vector<std::string> ExpandHandlerCommand(std::string_view line, const std::string& appPath,
                                              const std::string& dcimPath) {
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A backslash matters only before a quote, where the pair stands for a literal quote, inside
    // quotes or out.
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      arg += '"';
      inArg = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      // Marks an argument as begun even if nothing follows, so "" yields an empty argument.
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(arg);
  // Placeholders are filled in after splitting, so blanks or quotes in a path cannot divide an
  // argument.
  for (std::string& a : args) a = ExpandPlaceholders(a, appPath, dcimPath);
  return args;
}

bool SpawnHandler(const std::string& appPath, const std::vector<std::string>& args, pid_t* pid) {
  if (appPath.empty()) return false;
  std::vector<char*> argv;
  std::vector<std::string> copy = args.empty() ? std::vector<std::string>{appPath} : args;
  // argv points into `copy`, which must stay unchanged until the spawn returns.
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // The path is used as given, without a PATH search. The child is not waited for here; a caller
  // that wants to reap it needs `pid`.
  if (::posix_spawn(&child, appPath.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  if (pid) *pid = child;
  return true;
}

}  // namespace monitor
