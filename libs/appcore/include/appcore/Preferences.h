#pragma once
// CPreferences: the one global record of the main program's options. Start-up
// loads it, the preferences dialog edits it in place and shut-down saves it;
// every part of the program reads its fields directly. Each field is named
// by the value under which it is stored, in the settings store's section
// "Preference\<group>\<page>" (group "General", or "Viewer" for the Viewer
// page).
//
// Loading also hands the browser's colours and textures to the colour scheme
// and the colour-management values to the image library.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "appcore/BackgroundSetting.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace appcore {

// Resource ids of the texts and bitmaps the record uses.
constexpr UINT kIdsPageTitles = res::Vmb_Res::text::PageTitles;
constexpr UINT kIdsPhotoEditorName = res::Vmb_Res::text::PhotoEditorName;
constexpr UINT kIdsConsumerEditorName = res::Vmb_Res::text::ConsumerEditorName;
constexpr UINT kIdsSkinsFolder = res::Vmb_Res::text::SkinsFolder;
constexpr UINT kIdsCacheFolder = res::Vmb_Res::text::CacheFolder;
constexpr UINT kIdbBackgroundTexture = 51;
constexpr UINT kIdbThumbnailTexture = 52;

// The page names; a page's fields live in "Preference\<group>\<page>".
constexpr char kPreferencePageNames[] =
    "General@Image Editor@Cache@Thumbnail Size@Viewer@Screen Show@Attributes@Music@Display@"
    "Associate@Color Scheme@Camera and Exif@Browser";
// The section of page `index` (0..12 of the list above).
std::string PreferenceSection(int pageIndex);

// Read before the record's own default: a value equal to it was never stored.
constexpr char kPreferenceMarker[] = "!!!&&&***";

// The ProgID of the program's pictures, whose per-user choices follow the
// association page.
constexpr char kImageProgId[] = "VMB85.Image";

// Change flags of ShowDialog.
constexpr int PREF_CHANGED = 0x1;
constexpr int PREF_CHANGED_THUMB_SIZE = 0x8;
constexpr int PREF_CHANGED_COLORS = 0x100;
constexpr int PREF_CHANGED_DISPNAME = 0x200;
constexpr int PREF_CHANGED_DISPINFO = 0x400;
constexpr int PREF_CHANGED_RELOAD = 0x800;

struct EDITORENTRY {
  int enabled;
  char name[MAX_PATH];
  char path[MAX_PATH];
};

// What loading hands to the browser's colour scheme (the scheme implements
// this; until it is set nothing is handed over).
class IPreferenceColorScheme {
 public:
  virtual ~IPreferenceColorScheme() = default;
  // A packed DIB, or an empty span for none.
  virtual void SetBackgroundTexture(std::span<const uint8_t> dib) = 0;
  virtual void SetThumbnailTexture(std::span<const uint8_t> dib) = 0;
  virtual void SetColors(COLORREF background, COLORREF thumbnail, COLORREF text, BOOL thumbnailIsColor,
                         BOOL backgroundIsColor) = 0;
  // Prepares the tiled background for the whole screen.
  virtual void PrepareScreenBackground() = 0;
};

// Outside services the record relies on; each may be left empty.
struct PreferenceServices {
  IPreferenceColorScheme* colorScheme = nullptr;
  // Reads a picture file into a packed DIB: 0 success, 1 unreadable,
  // 2 DIB conversion failed. Empty: every picture is unreadable.
  std::function<int(const char* path, std::vector<uint8_t>& dib)> readImageFileToDib;
  // Paths of the maker's photo editor and consumer photo product (empty
  // when not installed).
  std::function<std::string()> photoEditorPath;
  std::function<std::string()> consumerEditorPath;
};
void SetPreferenceServices(PreferenceServices services);

// A BMP bitmap of the program's resource library (the textures) as a packed
// DIB (header, colour table, bits; the image size filled in). False when it
// is missing, not a BMP file or cannot be converted.
bool LoadBitmapResourceDib(UINT id, std::vector<uint8_t>& dib);

class CPreferences {
 public:
  CPreferences();

  // Reads every field (missing values give their defaults) and applies the
  // side effects. Returns 1.
  int Load(HWND mainWindow);
  // Writes every field. 1, or 0 when a background setting could not be
  // written (the later Viewer fields and pages are then left unwritten).
  int Save(HWND mainWindow);

  // Runs the preferences dialog over the live record: `runDialog` shows it
  // and answers true on OK. Cancel answers 0; OK saves the record, brings
  // the per-user file-type choices in line and answers the change flags.
  // `applyGridLines` (may be empty) gets a changed ShowGridline at once.
  int ShowDialog(const std::function<bool(CPreferences&)>& runDialog,
                 const std::function<void(int)>& applyGridLines = {});
  // The change flags between the record before and after the dialog.
  static int ComputeChangeFlags(const CPreferences& before, const CPreferences& after);

  // The cache folder ("" before the first load).
  const char* GetCacheFolder() const { return CacheFolder ? CacheFolder.get() : ""; }

  // General page
  int RemRecentFolder;
  int RecentFolderCount;
  int bBkgColor;
  int bThumbColor;
  COLORREF crBkg;
  COLORREF crThumb;
  COLORREF crText;
  char szBkg[MAX_PATH];
  char szThumb[MAX_PATH];
  char VisitFolder[MAX_PATH];
  int RestartLastFolder;
  int EnablePIM;
  int ShowPIM_Warning;
  int IfCheckWebUpdate;
  int WepUpdatePeriod;
  int IfEnableColorManagement;
  char CMYKProfile[MAX_PATH];
  int RenderingIntent;
  int ShowAutoFixWarning;
  int AutoFixAction;
  int LaunchEasyWizard;
  char CDCatalogDataPath[MAX_PATH];
  // Browser page
  int Dispname;
  int DispInfo;
  int DispTooltip;
  int BrowseHidden;
  int DisplayGoUpALevel;
  int ShowFolders;
  int AutoDetectMemoryCard;  // always 0: cards come through the card monitor
  int AutoDetectMemoryCardDB;
  int AutoDetectMemoryCardRespondMode;
  int AutoDetectCDInsertedforScanCD;
  int AutoResequenceFilename;
  int ShowGridline;
  // Image Editor page: DefaultEditor, Editor1, Editor2
  EDITORENTRY Editors[3];
  // Cache page
  int SaveCache;
  int NoCacheLimit;
  int CacheSize;
  std::shared_ptr<char[]> CacheFolder;  // MAX_PATH bytes; shared by copies
  int UseExifThumbnail;
  int Factor;
  int SameFolder;
  int AssosiateSound;
  // Thumbnail Size page
  int Width;
  int Height;
  int Lock;
  // Viewer page
  int AutoAdvDelay;
  int KesDifBkWhenFullScr;
  std::shared_ptr<CBackgroundSetting> BackTexture;           // shared by copies
  std::shared_ptr<CBackgroundSetting> BackTexture_FullScr;
  int RepeatContinuously;
  int Resize;
  int UseComPal;
  int DisplayTrueColor;
  int ZoomRatio;
  int FullScreen;
  int PlaySound;
  int AlwaysOpen;
  int Enlarge;
  int ConfirmWhenEndOfFolder;
  int ActionWhenEndOfFolder;
  int ActionWhenBeginOfFolder;
  // Camera and Exif page
  int UseJFIFDescAsDefault;
  int DisplayActualFocal;
  // Color Scheme page
  int VisualConfirmDialog_ShowImage;  // stored as "VisualConfirmDialog-ShowImage"

 private:
  void LoadGeneral();
  void LoadTextures();
  void LoadBrowser();
  void LoadEditors();
  void LoadCache();
  void LoadThumbnailSize();
  void LoadViewer();
};

// The default of szBkg. A bBkgColor of 999 (never stored) becomes 1, or 0
// when the OEM data file names a skin ([SKIN] DEFAULTSKIN), whose picture in
// the skins folder is then the default; otherwise Back01.BMP of the skins
// folder when that folder exists, else empty.
std::string DefaultBackgroundPicture(int& bBkgColor, const std::string& skinsFolder, const std::string& oemFile);

// Clamps of the loaded values.
int ClampRecentFolderCount(int value);
int ClampZoomRatio(int value);
int ClampThumbnailSide(int value);

}  // namespace appcore
