#pragma once
// Numbers of the disc wizard's run: the report message and its kinds, the
// task codes, the finish page's controls that the run drives, the wizard
// texts it shows and the fixed sizes of its capacity checks.

#include "burnhub/CBurnCallback.h"
#include "platform/WinTypes.h"
#include "res/VMBWVCD_Res.h"

namespace vmbwvcd {

// The report message of workers, renders and the burn engine to the finish
// page (wParam the kind, lParam the value); defined by the burn engine.
constexpr UINT WM_WVCD_NOTIFY = burnhub::WM_WVCD_NOTIFY;
constexpr WPARAM kNotifyStatus = burnhub::kNotifyStatus;      // 0: a status code
constexpr WPARAM kNotifyPercent = burnhub::kNotifyPercent;    // 1: percent
constexpr WPARAM kNotifyEnd = burnhub::kNotifyEnd;            // 2: 1, or the failure's HRESULT
constexpr WPARAM kNotifyText = burnhub::kNotifyText;          // 3: the address of a text
constexpr WPARAM kNotifyControls = burnhub::kNotifyControls;  // 4: 2 or 5 busy, 3 or 6 idle
constexpr WPARAM kNotifyBusy = burnhub::kNotifyBusy;          // 5: 1 busy, 0 idle
// The end of a render of the slideshow library, moved from the library's
// thread to the page's: 1 done, 0 failed.
constexpr WPARAM kNotifyRenderEnd = 6;

// Task codes of a run (1 is not used).
enum WvcdTask : LONG {
  kTaskRenderVideo = 0,
  kTaskRenderAudio = 2,
  kTaskCompile = 3,
  kTaskBurn = 4,
};

// Disc kinds ("Media") and TV systems.
constexpr int kDiscDvd = 0;
constexpr int kDiscVcd = 1;
constexpr int kDiscSvcd = 2;
constexpr int kTvNtsc = 0;
constexpr int kTvPal = 1;

// Controls of the finish page that the run sets.
namespace ctl {
constexpr int kDeviceList = res::VMBWVCD_Res::WvcdFinishPage::BurnerChoice;
constexpr int kSpeedList = res::VMBWVCD_Res::WvcdFinishPage::SpeedChoice;
constexpr int kTestWrite = res::VMBWVCD_Res::WvcdFinishPage::TestBeforeWritingCheck;
constexpr int kBurnProof = res::VMBWVCD_Res::WvcdFinishPage::BufferUnderrunProtectionCheck;
constexpr int kErase = res::VMBWVCD_Res::WvcdFinishPage::EraseDiscButton;
constexpr int kProgress = res::VMBWVCD_Res::WvcdFinishPage::Gauge1014;
constexpr int kOverallProgress = res::VMBWVCD_Res::WvcdFinishPage::Gauge1015;
constexpr int kStepText = res::VMBWVCD_Res::WvcdFinishPage::Label1016;
constexpr int kStatus = res::VMBWVCD_Res::WvcdFinishPage::Label1017;
constexpr int kSecondText = res::VMBWVCD_Res::WvcdFinishPage::Label1018;
constexpr int kSizeText = res::VMBWVCD_Res::WvcdFinishPage::DiscSpaceNeededLabel;
constexpr int kAppendable = res::VMBWVCD_Res::WvcdFinishPage::LeaveDiscOpenCheck;
constexpr int kReformat = res::VMBWVCD_Res::WvcdFinishPage::FormatDvdRWCheck;
// What the run made and what to do with it, once it has ended well.
constexpr int kDoneText = res::VMBWVCD_Res::WvcdFinishPage::Label1037;
}  // namespace ctl

// Texts of the wizard's resource library that the run shows.
namespace txt {
constexpr UINT kRenderAudio = 4000;
constexpr UINT kNext = 4002;
constexpr UINT kRenderVideo = 4010;
constexpr UINT kCompile = 4012;
constexpr UINT kBurn = 4013;
constexpr UINT kStepOf = 4017;          // (step, steps, task text)
constexpr UINT kDriveInfo = 4018;       // (drive information number)
constexpr UINT kRenderFailed = 4020;
constexpr UINT kArchiveFolder = 4021;
constexpr UINT kDiscTooSmall = 4023;
constexpr UINT kDiscSize = 4026;        // (megabytes)
constexpr UINT kWorkTooSmall = 4027;    // (needed megabytes, free megabytes)
constexpr UINT kSizeStatus = 4028;
constexpr UINT kStop = 4029;
constexpr UINT kStarting = 4031;
constexpr UINT kDvdOnCd = 4032;
constexpr UINT kAudioFailed = 4037;
constexpr UINT kRenderingAudio = 4038;
constexpr UINT kLongJolietLabel = 4042;
constexpr UINT kImageFolderTooSmall = 4043;  // (folder, needed megabytes, free megabytes)
constexpr UINT kImageSaveTitle = 4044;       // the image file's save dialog
constexpr UINT kIsoImageFilter = 4045;       // its filter pairs, "text|patterns"
constexpr UINT kBinImageFilter = 4046;
// The end of a run that made the disc: one text for each disc kind written
// onto a disc, and one for each saved as an image file (its path; a Video
// CD's BIN and cue sheet).
constexpr UINT kDoneDvdDisc = 4060;
constexpr UINT kDoneVcdDisc = 4061;
constexpr UINT kDonePcDisc = 4062;
constexpr UINT kDoneDvdImage = 4063;         // (image)
constexpr UINT kDoneVcdImage = 4064;         // (BIN, cue sheet)
constexpr UINT kDonePcImage = 4065;          // (image)
constexpr UINT kWorkFolderFailed = 10018;  // (work folder)
constexpr UINT kCompileNoResult = 34002;
constexpr UINT kCompileFailed = 34003;
constexpr UINT kCompileNoMemory = 34004;
constexpr UINT kCompileAborted = 34005;
}  // namespace txt

// Fixed messages of the run that are not resource texts.
constexpr char kNoContentCenter[] = "Fail to get Content center";
constexpr char kNoDvdCompiler[] = "Fail to create DVD Com Object";
constexpr char kNoVcdCompiler[] = "Fail to create VCD Com Object";
constexpr char kNoSvcdCompiler[] = "Fail to create SVCD Com Object";
constexpr char kNoDataWriter[] = "Can not create Data Writer interface";

// Free sectors assumed for a rewritable disc that will be erased first.
constexpr DWORD kErasedDvdSectors = 2298496;
constexpr DWORD kErasedCdSectors = 332800;

// The device list entry of an empty list, and the speed list's "maximum".
constexpr LONG kNoDeviceItem = static_cast<LONG>(0x80000000u);
constexpr LONG kMaximumSpeedItem = -1;

}  // namespace vmbwvcd
