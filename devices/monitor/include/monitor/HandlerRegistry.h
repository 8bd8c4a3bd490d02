#pragma once
// The programs offered when a memory card arrives: their records, the
// command each serves an event with, the order they are offered in, and how
// a chosen one is started (its command line split into arguments first, the
// placeholders replaced inside each argument, started without a shell).

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace monitor {

struct HandlerEntry {
  std::string action;
  std::string defaultIcon;
  std::string provider;     // display name; identifies the handler
  std::string initCmdLine;  // one command per event, each ended by ";"
  std::string appPath;      // the program; "[APPPATH]"
  std::string eventHandle;  // the events, each ended by ";"
};

// A handler is usable when it names a program and its icon file can be read.
bool IsUsableHandler(const HandlerEntry& entry);

// (event, the handler with that event's command line and that event alone),
// in the order of its events. Only names ended by ";" count as events; a
// command line without a piece of its own keeps the last one (the whole
// value at first).
std::vector<std::pair<std::string, HandlerEntry>> SplitHandlerEvents(const HandlerEntry& entry);

// The names of a ";"-ended list, stopping at the first empty one.
std::vector<std::string> SplitNameList(std::string_view list);

// The handlers to offer: those the user wants offered ("current"), then
// those sorted into neither list; ones only set aside are left out.
std::vector<HandlerEntry> OfferOrder(const std::vector<HandlerEntry>& forEvent,
                                     const std::vector<std::string>& current,
                                     const std::vector<std::string>& available);

// Splits a command line into arguments (blanks separate, double quotes
// group, a quote is written as \"), then replaces "[APPPATH]" and
// "[DCIMPATH]" within each argument, so a path never splits or adds one.
std::vector<std::string> ExpandHandlerCommand(std::string_view commandLine, const std::string& appPath,
                                              const std::string& dcimPath);

// Starts the program with exactly these arguments (argv[0] first), no shell
// involved; the program is `appPath`. False when it could not be started.
bool SpawnHandler(const std::string& appPath, const std::vector<std::string>& args, pid_t* pid = nullptr);

}  // namespace monitor
