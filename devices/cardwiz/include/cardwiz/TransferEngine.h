#pragma once
// The engine under the transfer wizard: copying one file with the question
// about an existing one and automatic renumbering, transferring the media
// of a card folder or a camera folder (a move when the card is cleared
// afterwards), carrying a picture's sound along, clearing cards and cameras,
// and the counts behind the progress display and the summary.
//
// A source file is deleted only after its copy arrived whole; a file that is
// skipped (the same file already there, or the existing one kept) stays.

#include <functional>
#include <string>
#include <vector>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/MediaKinds.h"
#include "cardwiz/NamePatterns.h"
#include "cardwiz/Progress.h"
#include "platform/FileData.h"
#include "res/Cardwiz_Res.h"

class CVfsSource;

namespace cardwiz {

class CCamlink;

// Answers of the question about an existing file: the button pressed.
constexpr int kAnswerOverwrite = res::Cardwiz_Res::FileExistsDialog::ReplaceButton;
constexpr int kAnswerOverwriteAll = res::Cardwiz_Res::FileExistsDialog::ReplaceAllButton;
constexpr int kAnswerKeepExisting = res::Cardwiz_Res::FileExistsDialog::KeepExistingFileButton;

// A copy of one card file in CopyFileA's shape: nonzero when done, else the
// last error says why.
using CardCopyFn = int (*)(const char* from, const char* to, int failIfExists);

struct TransferCounters {
  int yesToAll = 0;
  int processed = 0;   // files attempted
  int notCopied = 0;   // skipped or failed
};

struct TransferContext {
  CCameraSettings options;
  CCameraProfile profile;
  CDSCWProgress* progress = nullptr;
  HWND parent = nullptr;
  // Asks about an existing destination (its path); one of the answers above.
  // Without one, the existing file is kept.
  std::function<int(const std::string& destination)> askExisting;
  TransferCounters counters;
  // Sources already copied as the partner of another file.
  std::vector<std::string> companions;
  // Moved files whose sources go once the folder's copies are flushed.
  std::vector<std::pair<std::string, std::string>> pendingDeletes;
  // Numbers handed out by renumbering in this transfer.
  CNumberCache numbers;
  // Asks a yes/no question (its text) before a download goes on; none: yes.
  std::function<bool(const std::string& question)> askYesNo;
  // Shows the summary at the end of a download; none: nothing is shown.
  std::function<void(const std::string& text)> showSummary;
  // Pause after each item deleted on a camera (the device needs it).
  int cameraDeletePauseMs = 1000;
  // The serial link to a Kodak camera; none: the real one is opened.
  CCamlink* kodakLink = nullptr;
  // Copies the files of a card or folder; none: the engine's own copy.
  CardCopyFn copyFile = nullptr;
  // Stands in for the kernel's range copy in the engine's own copy (none:
  // copy_file_range).
  platform::CopyRangeFn copyRange = nullptr;
};

// The answer to a question of the library's texts (yes without a way to ask).
bool AskToGoOn(const TransferContext& ctx, unsigned textId);
// True when the source lies on a drive of 500 MB or more, which is unlikely
// to be a camera's card: the download asks first.
bool IsLargeSourceDrive(const std::string& root);

enum class CopyOutcome { Copied, Skipped, Failed };

// One file of a card or folder; `destination` takes the final name.
CopyOutcome CopyOneFile(TransferContext& ctx, const std::string& source, std::string& destination, bool renumber);
// One item of a camera, copied through the camera source.
CopyOutcome CopyOneCameraItem(TransferContext& ctx, CVfsSource& camera, const std::string& source,
                              std::string& destination, bool renumber);

// In move mode, a copied source is queued for deletion; the queue's sources
// go once their copies are flushed and compared.
void QueueSourceDelete(TransferContext& ctx, CopyOutcome outcome, const std::string& source,
                       const std::string& destination);
void DeleteQueuedSources(TransferContext& ctx);

// All media below a folder into one destination folder (subfolders are
// flattened). False when it stopped on a failure or a cancel.
bool TransferCardFolder(TransferContext& ctx, const std::string& source, const std::string& destination,
                        bool recurse);
bool TransferCameraFolder(TransferContext& ctx, CVfsSource& camera, int kind, const std::string& source,
                          const std::string& destination, bool recurse);
// Downloads all media of the camera that options.cameraType names ("WIA_"
// and the device's name) into the destination, then shows the summary.
// False (and the last-error text) when the camera holds nothing to transfer
// or the transfer stopped on a failed copy or a cancel.
bool DownloadFromWiaCamera(TransferContext& ctx, CVfsSource& camera, const std::string& destination);
// Media of a kind below a camera folder (recursing when asked), and all
// media of the camera that options.cameraType names.
int CountMediaOnSource(CVfsSource& camera, int kind, const std::string& folder, bool recurse);
int CountOnDevice(CVfsSource& camera, const CCameraSettings& options);
// The names of the cameras the camera source knows.
std::vector<std::string> RefreshWiaDeviceNames(CVfsSource& camera);
// The summary message of a transfer, shown when anything was attempted.
void ShowTransferSummaryIf(TransferContext& ctx, bool show);

// Deletes every file below a folder (read-only ones too) and the emptied
// subfolders.
bool ClearCardFolder(TransferContext& ctx, const std::string& folder, bool recurse);
bool ClearCameraFolder(TransferContext& ctx, CVfsSource& camera, const std::string& folder, int depth);

int CountMediaInTree(const std::string& folder, bool recurse, int* others);
int CountEntries(const std::string& folder, bool recurse);
int CountFilesOnSource(CVfsSource& camera, const std::string& folder);
// The media (and, when asked, the other files) of a card's picture folders,
// their subfolders not entered; and its entries plus one per folder. 0 when
// the list cannot begin on the card.
int CountCardMedia(ICardFolderList& list, const std::string& root, int* others);
int CountCardEntries(ICardFolderList& list, const std::string& root);

// The summary after a transfer; empty when nothing was attempted.
std::string TransferSummaryText(int processed, int notCopied);

}  // namespace cardwiz
