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
#include "res/Vmb_Res.h"

class wxWindow;

void UploadFiles(wxWindow* parent, const std::vector<std::string>& files);

namespace upload {

// Texts.
constexpr unsigned kTextNoAccount = res::Vmb_Res::text::NoAccount;
constexpr unsigned kTextDeleteAccount = res::Vmb_Res::text::DeleteAccount;
constexpr unsigned kTextOptionsCaption = res::Vmb_Res::text::OptionsCaption;
constexpr unsigned kTextConnecting = res::Vmb_Res::text::Connecting;
constexpr unsigned kTextStep = res::Vmb_Res::text::Wait;
constexpr unsigned kTextDone = res::Vmb_Res::text::DonePressOKToSee;
constexpr unsigned kTextNothingArrived = res::Vmb_Res::text::NothingArrived;
constexpr unsigned kTextEndedCaption = res::Vmb_Res::text::EndedCaption;
constexpr unsigned kTextPercent = res::Vmb_Res::text::UploadPercent;         // %d
constexpr unsigned kTextSeconds = res::Vmb_Res::text::Seconds;         // %d
constexpr unsigned kTextMinutes = res::Vmb_Res::text::Minutes;         // %d %d
constexpr unsigned kTextHours = res::Vmb_Res::text::Hours;           // %d %d %d
constexpr unsigned kTextTooLarge = res::Vmb_Res::text::TooLarge;        // path
constexpr unsigned kTextOverLimit = res::Vmb_Res::text::OverLimit;       // path, thousands of bytes
constexpr unsigned kTextPreparing = res::Vmb_Res::text::Preparing;
constexpr unsigned kTextCannotGoOn = res::Vmb_Res::text::CannotGoOn;
constexpr unsigned kTextServicePage = 25061;
constexpr unsigned kTextFileSizeRange = res::Vmb_Res::text::FileSizeRange;
constexpr unsigned kTextWidthRange = res::Vmb_Res::text::WidthRange;
constexpr unsigned kTextEstimating = res::Vmb_Res::text::Estimating;
constexpr unsigned kTextClearLogin = res::Vmb_Res::text::ClearLogin;      // server

// The remaining-time text after `elapsedMs` at `percent` done (1 to 99).
std::string RemainingTimeText(uint64_t elapsedMs, int percent);

}  // namespace upload
