#pragma once
// The reports of the virtual file system's sources on their way to the
// main window: one record per report, the throttle of the search worker's
// found-result reports with the results that wait meanwhile, and the
// answers to the zip source's questions. Without windows: the frame hands
// each record to its user-interface thread through the deliver function
// and answers the source with what its handler returned.

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class CVfsSource;

// One report.
struct SOURCENOTIFY {
  int kind = 0;    // 1 camera, 2 search, 3 disc catalog, 5 zip
  int code = 0;
  int value = 0;
  CVfsSource* source = nullptr;
  std::string text1;  // search: the folder searched now
  std::string text2;  // search: display name of the last result
  std::string text3;  // search: real path of the last result
  int number = 0;     // search: running number of the last result
  std::string text4;  // camera: device of the last connect or disconnect
  int result = 0;
};

// Private message that carries a record to the main window.
constexpr UINT WM_VMB_SOURCENOTIFY = 1145;
// Status text while the search worker searches a folder; the question for
// a catalogued disc that is not in a drive.
constexpr UINT kSearchingFolderText = 24495;
constexpr UINT kInsertDiscText = 25445;

// Search report codes and values.
constexpr int kSearchFound = 3;
constexpr int kSearchDeleted = 4;
constexpr int kSearchStarts = 1;
constexpr int kSearchFolder = 2;
constexpr int kSearchEnds = 3;

// Found-result reports go on when more than 3000 ms have passed since the
// last one that went on, or when more than ten have come since; the others
// are dropped and their results wait in the pending list.
class CNotifyThrottle {
 public:
  static constexpr int64_t kIntervalMs = 3000;
  static constexpr int kBurst = 10;
  bool Forward(int64_t nowMs);

 private:
  bool m_used = false;
  int64_t m_mark = 0;
  int m_count = 0;
};

struct PendingResult {
  std::string path;  // search root, separator, display name
  unsigned number = 0;
};

class CSourceNotifier {
 public:
  // Fills the record's texts from its source (search and camera kinds).
  using FillFn = std::function<void(SOURCENOTIFY&)>;
  // Runs the handler on the user-interface thread and waits; the answer
  // goes back to the source.
  using DeliverFn = std::function<int(SOURCENOTIFY&)>;
  using ClockFn = std::function<int64_t()>;

  // An empty clock is the steady clock in milliseconds.
  CSourceNotifier(std::string searchRootName, DeliverFn deliver, ClockFn clock = {});
  // Replaces the throttle's clock (empty: the steady clock again).
  void SetClock(ClockFn clock);

  // One report from any thread. 0 for a found result that waits.
  int Notify(int kind, int code, int value, CVfsSource* source, const FillFn& fill = {});

  // The waiting results in the order they were found, and none afterwards.
  std::vector<PendingResult> TakePending();
  void ClearPending();
  size_t PendingCount();

 private:
  std::mutex m_lock;
  std::string m_searchRoot;
  DeliverFn m_deliver;
  ClockFn m_clock;
  CNotifyThrottle m_throttle;
  std::vector<PendingResult> m_pending;
};

// What the zip password dialog's end means for the source (the texts of
// the zip source's errors are the source's own ZipErrorTextId).
enum class PasswordStep {
  Given,      // copied into the source's buffer: answer 1
  AskAgain,   // does not fit the buffer: the dialog is shown again
  Cancelled,  // answer 2
};
// Copies the typed password with its zero into `buffer` when it fits.
PasswordStep TakeZipPassword(bool ok, std::string_view typed, std::span<char> buffer);
