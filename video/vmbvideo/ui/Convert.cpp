#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "FrontEnd.h"
#include "K32VIDEO/SaveDialogPage.h"
#include "K32VIDEO/Writers.h"
#include "Mailgate/Mailgate.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/ui/MessageBox.h"
#include "kvwmeprofile/kvWMEProfile.h"
#include "res/VMBVIDEO_Res.h"
#include "vmbvideo/VideoSave.h"

namespace vmbvideo::ui {

namespace {

// The formats the save offers: those with pictures that can be written.
DWORD WritableVideoFormats() {
  static DWORD mask = [] {
    DWORD bits = 0;
    for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
      KVIDEOFORMATINFO format{};
      if (kVideoGetFormatInfo(i, &format) && (format.dwFlags & KVF_VIDEO) &&
          k32video::WriterForExtension(format.szExt))
        bits |= format.dwFormatBit;
    }
    return bits;
  }();
  return mask;
}

// The encoding profiles a conversion can follow: those with pictures (and a
// frame size when they have sound) whose extension a writable format has.
constexpr DWORD kOffered = KVP_ACCEPT_AUDIO | KVP_ACCEPT_VIDEO_ONLY | KVP_NEED_FRAME_SIZE;

struct ProfileList {
  explicit ProfileList(HWND owner) : started(kvWMEProfileInit(owner) != 0) {
    if (!started) return;
    for (int i = 0; i < kvWMEGetProfileCount(); ++i) {
      const KVPROFILE* profile = nullptr;
      if (!kvWMEProfileAccepted(i, kOffered) || !kvWMEGetProfile(i, &profile) || !profile->videoCodec[0] ||
          WritableFormatOfExtension(profile->extension) < 0)
        continue;
      indexes.push_back(i);
      names.push_back(profile->name);
    }
  }
  ~ProfileList() {
    if (started) kvWMEProfileUninit();
  }
  ProfileList(const ProfileList&) = delete;
  ProfileList& operator=(const ProfileList&) = delete;

  bool started;
  std::vector<int> indexes;
  std::vector<std::string> names;
};

// The profile selection dialog, opened from the page's list: it starts at
// the listed profile and answers the list's entry of the chosen one (entry 0
// is the format's own settings). A profile the list does not hold (one made
// in the profile editor meanwhile) keeps the list as it is.
struct ProfileChooser {
  HWND owner;
  const ProfileList* profiles;
  std::string helpPath;

  static int Choose(void* context, int selected) {
    const auto& self = *static_cast<const ProfileChooser*>(context);
    const auto& list = *self.profiles;
    if (selected > 0 && size_t(selected) <= list.indexes.size())
      kvWMESetCurProfileIndex(list.indexes[size_t(selected - 1)]);
    if (!kvWMESelectProfileDB(self.owner, self.helpPath.empty() ? nullptr : self.helpPath.c_str(), kOffered))
      return -1;
    const char* name = nullptr;
    if (!kvWMEGetCurProfileName(&name)) return -1;
    for (size_t i = 0; i < list.names.size(); ++i)
      if (list.names[i] == name) return int(i) + 1;
    return -1;
  }
};

}  // namespace

int ConvertVideo(HWND owner, const std::string& path, int& mail, std::string& output) {
  KVIDEOFILEINFO source;
  if (ReadFileInfo(path, source) != 1 || !source.bHasVideo || source.nFrames == 0) {
    if (!c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)))
      c32SetDLLErrInfo(path.c_str(), kErrUnsupported, kErrorModule, 16013, 1, 0);
    ReportVideoError(owner, 0);
    return kSaveFailed;
  }
  KVIDEOSAVEINFO save{};
  FillSaveFromSource(save, source);
  KVIDEOSAVEDLG request{};
  request.dwFormatMask = WritableVideoFormats();
  request.pszInitialName = path.c_str();
  request.pSaveInfo = &save;
  request.nFormatIndex = save.nFormatIndex;
  request.dwStructSize = 88;
  // The page below the save dialog: sending by mail (only with a mail
  // client) and the encoding profile, the format's own settings first.
  const ProfileList profiles(owner);
  const std::string mailText = Text(res::VMBVIDEO_Res::text::SendVideoByMail), listText = Text(res::VMBVIDEO_Res::text::EncodingProfile), ownSettings = Text(res::VMBVIDEO_Res::text::FormatOwnSettings);
  std::vector<const char*> items{ownSettings.c_str()};
  for (const std::string& name : profiles.names) items.push_back(name.c_str());
  KVIDEOSAVEPAGE page{};
  page.checkLabel = mailText.c_str();
  page.checked = mail;
  page.checkEnabled = kfnIsThereMAPI() ? 1 : 0;
  const std::string helpText = Text(res::VMBVIDEO_Res::text::Help);
  page.helpLabel = helpText.c_str();
  page.help = [](void*) { ShowVideoHelp(kHelpSavePage); };
  const std::string chooseText = Text(res::VMBVIDEO_Res::text::Profiles);
  ProfileChooser chooser{owner, &profiles, VideoHelpPath()};
  if (!profiles.names.empty()) {
    page.listLabel = listText.c_str();
    page.items = items.data();
    page.itemCount = int(items.size());
    page.listButtonLabel = chooseText.c_str();
    page.listButton = &ProfileChooser::Choose;
    page.listButtonContext = &chooser;
  }
  const int chosen = kVideoGetSaveFileNameWithPage(owner, &request, &page);
  if (chosen == 0) return kSaveCancelled;
  if (chosen < 0) {
    ReportVideoError(owner, 0);
    return kSaveFailed;
  }
  mail = page.checkEnabled && page.checked ? 1 : 0;
  if (page.selected > 0 && size_t(page.selected) <= profiles.indexes.size()) {
    const KVPROFILE* profile = nullptr;
    const std::string confirmed = save.szFileName;
    // Found by name: the profile editor may have rebuilt the catalogue while
    // the dialog was open.
    const std::string& wanted = profiles.names[size_t(page.selected - 1)];
    for (int i = 0; i < kvWMEGetProfileCount(); ++i)
      if (kvWMEGetProfile(i, &profile) && wanted == profile->name) break;
    if (!profile || wanted != profile->name || !ApplyProfile(save, *profile)) {
      c32SetDLLErrInfo(save.szFileName, kErrUnsupported, kErrorModule, 16061, 1, 0);
      ReportVideoError(owner, 0);
      kVideoFreeSaveFileInfo(&save);
      return kSaveFailed;
    }
    // The profile's extension made another name than the one the dialog
    // confirmed: a file of that name is replaced only when the user agrees.
    std::error_code ec;
    if (confirmed != save.szFileName && std::filesystem::exists(save.szFileName, ec) &&
        MessageBox(owner, TextFormat(32860, save.szFileName).c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      kVideoFreeSaveFileInfo(&save);
      return kSaveCancelled;
    }
  }
  if (!source.bHasAudio) save.bAudio = 0;
  const int result = RunInWaitDialog(WindowOf(owner), Text(res::VMBVIDEO_Res::text::ConvertVideo), Text(res::VMBVIDEO_Res::text::ConvertingVideo), [&](const SaveProgress& progress) {
    return ConvertSave(source, save, progress);
  });
  kVideoFreeSaveFileInfo(&save);
  if (result == kSaveFailed) ReportVideoError(owner, 0);
  if (result == kSaveDone) output = save.szFileName;
  return result;
}

}  // namespace vmbvideo::ui
