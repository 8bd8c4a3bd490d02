#pragma once
// A print server of the test's own (testing/PrivateCups.h) reports here when
// it starts and stops, and the gui test main follows it to choose the
// printers the toolkit's print dialogs list (ToolkitComplaints.h).

namespace vmbtest {

using PrintServerObserver = void (*)(bool running);
void ObservePrintServer(PrintServerObserver observer);
void ReportPrintServer(bool running);

}  // namespace vmbtest
