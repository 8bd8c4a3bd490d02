#pragma once
// Uploading pictures to a web album. Each picture is made to fit the
// limits of the upload settings, queued in the upload library with its
// description from the folder's description list, and sent while the
// status dialog follows the transfer; at the end the album's page can be
// opened. Modal for `parent`: returns when the status dialog has ended.
// The main window (the parent's top-level window) hears 1127 afterwards so
// that the shown folder is read again.

#include <cstdint>
#include <string>
#include <vector>

class wxWindow;

void UploadFiles(wxWindow* parent, const std::vector<std::string>& files);

namespace upload {

// Texts.
constexpr unsigned kTextNoAccount = 25043;
constexpr unsigned kTextDeleteAccount = 25042;
constexpr unsigned kTextOptionsCaption = 25044;
constexpr unsigned kTextConnecting = 25045;
constexpr unsigned kTextStep = 25046;
constexpr unsigned kTextDone = 25047;
constexpr unsigned kTextNothingArrived = 25048;
constexpr unsigned kTextEndedCaption = 25049;
constexpr unsigned kTextPercent = 25050;         // %d
constexpr unsigned kTextSeconds = 25051;         // %d
constexpr unsigned kTextMinutes = 25052;         // %d %d
constexpr unsigned kTextHours = 25053;           // %d %d %d
constexpr unsigned kTextTooLarge = 25054;        // path
constexpr unsigned kTextOverLimit = 25055;       // path, thousands of bytes
constexpr unsigned kTextPreparing = 25056;
constexpr unsigned kTextCannotGoOn = 25057;
constexpr unsigned kTextServicePage = 25061;
constexpr unsigned kTextFileSizeRange = 25069;
constexpr unsigned kTextWidthRange = 25070;
constexpr unsigned kTextEstimating = 25145;
constexpr unsigned kTextClearLogin = 25163;      // server

// The remaining-time text after `elapsedMs` at `percent` done (1 to 99).
std::string RemainingTimeText(uint64_t elapsedMs, int percent);

}  // namespace upload
