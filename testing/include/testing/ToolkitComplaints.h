#pragma once
// Toolkit complaints fail the gui tests: every warning or critical that GTK,
// GDK, GLib, GObject or Pango logs while a test runs (or one of the
// toolkit's modules, which log without a domain), and every warning or
// debug message of wxWidgets' own code, is a failure of that test, with the
// message, since on a user's terminal it is a fault of ours (a control given
// a size it cannot take, a call on a window not shown). One that comes while
// no test runs (the toolkit's start or end) fails the program. The few
// complaints the toolkit makes whatever the program does are allowed by
// their exact text in ToolkitComplaints.cpp, each with its reason, and left
// out of the log.

#include <string_view>

namespace vmbtest {

// Routes the toolkit's log through the recorder; call once, before the
// toolkit starts (a GLib log writer can be set only once a process).
void RecordToolkitComplaints();

// The same for wxWidgets' own warnings and debug messages; call once the
// toolkit has started.
void RecordWxComplaints();

// Keeps the toolkit's print dialogs to the printers a test has: printing to
// a file, and the print server's queues while a test's own server runs
// (testing/PrivateCups.h). The toolkit's print server backend, made with no
// server to reach, browses the network on the system bus, which the tests'
// world does not have, and complains. Call once the toolkit has started.
void FollowPrintServers();

// How many complaints came while no test was running.
int ToolkitComplaintsOutsideTests();

// Whether a message of `domain` at warning or critical level is one of the
// allowed ones.
bool IsAllowedToolkitComplaint(std::string_view domain, std::string_view message);

}  // namespace vmbtest
