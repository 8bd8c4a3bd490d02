#pragma once
// The colour management command (10091): the colour matching choices of the
// image library (colour management off, proofing on, the monitor's profile)
// over the stored settings, written back when the user confirms and applied
// to what the screen shows.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "platform/WinTypes.h"

namespace colormatch {
constexpr UINT kCmdColorManagement = 10091;

constexpr char kSection[] = "Preference\\ColorManagement";
constexpr char kDisableIcm[] = "CMS_DISABLEICM";
constexpr char kEnableProofing[] = "CMS_ENABLEPROOFING";
// The monitor's ICC profile (a file path; empty: the desktop's own profile,
// and colours shown as they are when the desktop has none).
constexpr char kMonitorProfile[] = "CMS_MONITORPROFILE";

// The setup word the image library expects; bits 0 and 1 are ours.
constexpr DWORD kBaseFlags = 0x17E;
constexpr DWORD kFlagDisableIcm = 0x1;
constexpr DWORD kFlagProofing = 0x2;

// The setup word for the stored values (the two bits as stored, whatever
// the base word holds).
DWORD FlagsOfSettings(int disableIcm, int proofing);

// The image library's choice of the two bits, modal; TRUE on OK with
// `*flags` changed.
struct COLORMATCHSETUP {
  DWORD dwFlags = 0;
  std::string monitorProfile;
};
BOOL gfnColorMatchUI(HWND owner, COLORMATCHSETUP* setup);

// Control numbers of the choice.
constexpr int kIdDisableIcm = 1001;
constexpr int kIdProofing = 1002;
constexpr int kIdMonitorProfile = 1003;

// Hands the stored choices to the image library, which matches the screen's
// colours by them. FALSE when the monitor profile cannot be used (colours
// are then shown as they are).
BOOL ApplyStoredColorMatch();
}  // namespace colormatch

class CColorManagementCommand : public CFrameCommands {
 public:
  CColorManagementCommand(CBrowseSession& session, CCommandWindow& window);
  void RunColorManagement();
};
