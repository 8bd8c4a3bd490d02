#pragma once
// The slideshow library: the records of one slideshow (its slides, its
// settings and the music laid over ranges of slides), reading and writing
// them as a slideshow package (".kes", laid out in docs/formats/kes.md), and
// the calls that play and render a show.
//
// The records keep their byte layouts: callers fill and read them by byte
// position. Pointer members take their native size; the records that hold
// one are laid out so that the positions callers use do not move.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// --- Slides -------------------------------------------------------------------

// Slide kinds.
constexpr int32_t SLIDE_KIND_PICTURE = 0;
constexpr int32_t SLIDE_KIND_VIDEO = 1;
constexpr int32_t SLIDE_KIND_AUDIO = 2;
constexpr int32_t SLIDE_KIND_BLANK = 3;

// Fixed text buffers of a slide: a path or a caption of at most 259 bytes
// and its terminating NUL.
constexpr size_t SLIDE_TEXT_SIZE = 260;

#pragma pack(push, 4)

// One slide.
struct CSliderItem {
  CSliderItem();

  uint32_t m_cbSize;                     // 0: sizeof(CSliderItem)
  uint32_t m_dwReserved;                 // 4
  char m_szPath[SLIDE_TEXT_SIZE];        // 8: the slide's file
  char m_szCaption[SLIDE_TEXT_SIZE];     // 268
  int32_t m_nKind;                       // 528: SLIDE_KIND_*
  int32_t m_nRotation;                   // 532: 0 none, 1 left, 2 right, 3 half turn
  int32_t m_nDuration;                   // 536: seconds, -1 the default, -3 as long as the narration
  int32_t m_nNarrationSource;            // 540: 0 EXIF audio, 1 audio file, 2 recording
  char m_szNarration[SLIDE_TEXT_SIZE];   // 544: the narration's audio file
  int32_t m_bNarration;                  // 804
  int32_t m_nExtra;                      // 808: kept for the caller, written back unchanged
};
static_assert(sizeof(CSliderItem) == 812);
static_assert(offsetof(CSliderItem, m_szPath) == 8);
static_assert(offsetof(CSliderItem, m_szCaption) == 268);
static_assert(offsetof(CSliderItem, m_nKind) == 528);
static_assert(offsetof(CSliderItem, m_nRotation) == 532);
static_assert(offsetof(CSliderItem, m_nDuration) == 536);
static_assert(offsetof(CSliderItem, m_nNarrationSource) == 540);
static_assert(offsetof(CSliderItem, m_szNarration) == 544);
static_assert(offsetof(CSliderItem, m_bNarration) == 804);
static_assert(offsetof(CSliderItem, m_nExtra) == 808);

// The settings of a slideshow. Callers set some members by position (bytes
// 4, 16 to 32, 400 to 412 and the seconds per picture at 448); the rest
// belongs to the player.
struct CSliderData {
  CSliderData() { fnGetDefault(); }
  // Resets every member to the defaults of a new slideshow.
  void fnGetDefault();

  uint32_t m_cbSize;              // 0: sizeof(CSliderData)
  int32_t m_nTransitionSpeed;     // 4: transition length in tenths of a second
  int32_t m_nTransition;          // 8: transition effect, 0 none
  int32_t m_nReserved12;          // 12
  int32_t m_nInterval;            // 16: seconds per slide
  int32_t m_bLoop;                // 20
  int32_t m_bShowCaption;         // 24
  int32_t m_bShowFileName;        // 28
  int32_t m_bRandom;              // 32
  uint32_t m_crBackground;        // 36: 0x00BBGGRR
  uint8_t m_reserved40[400 - 40];
  int32_t m_bPlayVideoSound;      // 400
  int32_t m_bMuteMusic;           // 404: 1 plays the show without its music sections
  int32_t m_bFitToScreen;         // 408
  int32_t m_bPlayNarration;       // 412
  uint8_t m_reserved416[448 - 416];
  double m_dSecondsPerPicture;    // 448: used by renders
};
static_assert(sizeof(CSliderData) == 456);
static_assert(offsetof(CSliderData, m_nInterval) == 16);
static_assert(offsetof(CSliderData, m_bPlayVideoSound) == 400);
static_assert(offsetof(CSliderData, m_bMuteMusic) == 404);
static_assert(offsetof(CSliderData, m_bFitToScreen) == 408);
static_assert(offsetof(CSliderData, m_bPlayNarration) == 412);
static_assert(offsetof(CSliderData, m_dSecondsPerPicture) == 448);

// The parameters of a full-screen play.
struct SSData {
  uint32_t m_dw[82];  // 0: 328; 1 and 2: the window told of the end; 7: first slide
};
static_assert(sizeof(SSData) == 328);

// One slide of a music section: its index and whether the music is muted on it.
struct CBgSlideData {
  void Init(int32_t slide, int32_t muted) {
    m_nSlide = slide;
    m_bMuted = muted;
  }
  int32_t m_nSlide;
  int32_t m_bMuted;
};
static_assert(sizeof(CBgSlideData) == 8);

// An array of pointers, as the library's sections keep their slide data.
struct CBgSlideDataPtrArray {
  CBgSlideData** m_pData;
  int32_t m_nSize;
  int32_t m_nMaxSize;
  int32_t m_nGrowBy;
};
static_assert(sizeof(CBgSlideDataPtrArray) == 20);

// Music over a range of slides: the music files in play order and one
// CBgSlideData per slide covered.
class CSSAudioSection {
 public:
  CSSAudioSection();
  ~CSSAudioSection();
  CSSAudioSection(const CSSAudioSection&) = delete;
  CSSAudioSection& operator=(const CSSAudioSection&) = delete;

  void AddMusic(const std::string& path);
  const std::vector<std::string>& GetAudioFilename() const;
  void SetAudioFilename(const std::vector<std::string>& files);
  // The section takes ownership of the record (allocated with new).
  void AddBgSlideData(CBgSlideData* data);
  int GetBgSlideDataCount() const { return m_slides.m_nSize; }
  const CBgSlideData* GetBgSlideData(int i) const;

  uint32_t m_cbSize;                    // 0
  uint32_t m_dwReserved4;               // 4
  std::vector<std::string>* m_pMusic;   // 8: the music files (owned)
  uint32_t m_dwReserved16[2];           // 16
  CBgSlideDataPtrArray m_slides;        // 24: the slides covered (owned)
  int32_t m_nFadeTime;                  // 44: milliseconds, 3000 as the order pane writes it
  int32_t m_nReserved48;                // 48
};

#pragma pack(pop)

static_assert(sizeof(CSSAudioSection) == 52);
static_assert(offsetof(CSSAudioSection, m_slides) == 24);
static_assert(offsetof(CSSAudioSection, m_nFadeTime) == 44);

// --- Arrays -------------------------------------------------------------------

class CSliderArray {
 public:
  // Adds a copy of the item.
  void fnAdd(const CSliderItem& item) { m_items.push_back(item); }
  CSliderItem* fnGetAt(int i) { return i >= 0 && i < fnGetSize() ? &m_items[size_t(i)] : nullptr; }
  const CSliderItem* fnGetAt(int i) const {
    return i >= 0 && i < fnGetSize() ? &m_items[size_t(i)] : nullptr;
  }
  int fnGetSize() const { return int(m_items.size()); }
  void fnRemoveAll() { m_items.clear(); }

 private:
  std::vector<CSliderItem> m_items;
};

// The sections of a show; the array owns what is added to it.
class CSSAudioSectionArray {
 public:
  CSSAudioSectionArray() = default;
  ~CSSAudioSectionArray() { DeleteContents(); }
  CSSAudioSectionArray(const CSSAudioSectionArray&) = delete;
  CSSAudioSectionArray& operator=(const CSSAudioSectionArray&) = delete;

  // Takes ownership of a section allocated with new. A null entry is kept
  // (readers skip it).
  void Add(CSSAudioSection* section) { m_sections.push_back(section); }
  int GetSize() const { return int(m_sections.size()); }
  CSSAudioSection* GetAt(int i) const { return i >= 0 && i < GetSize() ? m_sections[size_t(i)] : nullptr; }
  // Deletes every section and empties the array.
  void DeleteContents();
  void Swap(CSSAudioSectionArray& other) { m_sections.swap(other.m_sections); }

 private:
  std::vector<CSSAudioSection*> m_sections;
};

// --- Limits of a package (docs/formats/kes.md) --------------------------------
constexpr uint32_t KES_MAX_SLIDES = 100000;
constexpr uint32_t KES_MAX_SECTIONS = 100000;
constexpr uint32_t KES_MAX_MUSIC_PER_SECTION = 10000;

// --- Calls ----------------------------------------------------------------------

BOOL vmbInitSlideShow();
void vmbExitSlideShow();

// Reads a package. Non-zero: the three records hold the package's content;
// zero: the package could not be read or is damaged, and the records are
// as they were.
BOOL vmbLoadSlideFile(const char* path, CSliderArray* slides, CSliderData* settings,
                      CSSAudioSectionArray* sections);
// Writes a package (a new file replaces the old one whole, or not at all).
BOOL vmbSaveSlideFile(const char* path, const CSliderArray* slides, const CSliderData* settings,
                      const CSSAudioSectionArray* sections);
// The same; `flags` is 0.
BOOL vmbSaveSlideFileEx(const char* path, const CSliderArray* slides, const CSliderData* settings,
                        const CSSAudioSectionArray* sections, int flags);
// Appends every file the package uses (slides, narrations, music), each
// once, in the order met. Zero when the package cannot be read.
BOOL vmbSSGetSlideFile(const char* path, std::vector<std::string>* files);

// The package's bytes, for the writer's callers and the fuzzer.
bool vmbKesEncode(const CSliderArray& slides, const CSliderData& settings, const CSSAudioSectionArray& sections,
                  std::string& out);
bool vmbKesDecode(const uint8_t* data, size_t size, CSliderArray& slides, CSliderData& settings,
                  CSSAudioSectionArray& sections);

// Play and render. The player's window lives in the module VmbSlidePlayer;
// the render runs here, on a thread of its own.
using HSSPLAY = void*;
using HSSRENDER = void*;

// Progress of a render: the callback hears (type, percent, 0, pData) from
// the render's thread: 1 at the start, 2 with the percentage done, 4 when
// the file is complete, 128 when the render was aborted or failed (its
// partial file is then gone and the reason, or 5200 for an abort, is in the
// common library's error record). The record is copied by vmbSSRender.
struct SSRenderProgress {
  LONG bInterruptable;
  int (*pProcessCBFct)(int type, int value, int reserved, void* data);
  void* pData;
  LONG lStartPercent;
  LONG lEndPercent;
};
constexpr int SSRENDER_STARTED = 1;
constexpr int SSRENDER_PROGRESS = 2;
constexpr int SSRENDER_DONE = 4;
constexpr int SSRENDER_ENDED = 128;

// The seconds per picture a picture sequence accepts (settings byte 448).
constexpr double SS_MIN_SECONDS_PER_PICTURE = 0.05;
constexpr double SS_MAX_SECONDS_PER_PICTURE = 5.0;

// What the settings of a show hold within the bounds the player and the
// renderer take: seconds per slide (byte 16), the transition effect (byte 8:
// 0 cuts, any other value a cross-fade, the only transition drawn) and its
// length (byte 4, tenths of a second).
constexpr int SS_MIN_INTERVAL = 1;
constexpr int SS_MAX_INTERVAL = 3600;
constexpr int SS_TRANSITION_NONE = 0;
constexpr int SS_TRANSITION_CROSSFADE = 1;
constexpr int SS_MIN_TRANSITION_TENTHS = 1;
constexpr int SS_MAX_TRANSITION_TENTHS = 50;

// The module number of the renderer's reports in the common error record.
constexpr int VMBSLIDE_ERROR_MODULE = 31;
// Shows the settings dialog (module VmbSlidePlayer) over `settings`, owned
// by `ownerWindow` (a wxWindow*, a window's HWND, or null). TRUE only when the user confirmed
// a change; the record is then rewritten, else left as it was.
BOOL vmbShowSilderDB(void* ownerWindow, CSliderData* settings);
BOOL vmbSSPlayInit(const CSliderArray* slides, const CSliderData* settings, const CSSAudioSectionArray* sections,
                   SSData* data, HSSPLAY* handle);
BOOL vmbSSPlayAction(HSSPLAY handle, int command, int arg1, int arg2);
void vmbSSPlayEnd(HSSPLAY handle);
// Between vmbSSPlayInit and vmbSSPlayAction: the show plays inside the X
// window `window` of another program (a screen saver's), filling it,
// instead of over the screen. 0 when the handle or the window is null.
BOOL vmbSSPlayInWindow(HSSPLAY handle, unsigned long window);
// Opens a render. The numbers: frames a second (<= 0: the save record's
// rate), the longest cross-fade in tenths of a second (0: cuts), 1 for a
// show with its own slide times, music, narration and captions (as the
// player shows them) or 0 for a picture sequence (every slide lasts the
// settings' seconds per picture, no sound, no text),
// 0, the longest distance between key frames in seconds, and the quality
// from 1 (smallest) to 10 (best). `saveSettings` is a KVIDEOSAVEINFO of the
// video library completed by kVideoGetSaveFileInfo; it is copied.
BOOL vmbSSRenderInit(HSSRENDER* handle, int frameRate, int maxFadeTenths, int sound, int reserved,
                     int keySeconds, int quality, void* saveSettings);
// Starts writing `output` and returns at once; progress comes through the
// record's callback. 0 when the render cannot run (the reason in the error
// record); no callback comes then. The records are copied.
BOOL vmbSSRender(HSSRENDER handle, const char* output, const CSliderArray* slides, const CSliderData* settings,
                 const CSSAudioSectionArray* sections, SSRenderProgress* progress, void* reserved);
// Asks a running render to stop; it reports type 128.
void vmbSSRenderAbort(HSSRENDER handle);
// Stops a render that still runs (its file deleted), waits for its thread
// and frees the handle.
void vmbSSRenderEnd(HSSRENDER handle);

// --- Discs ---------------------------------------------------------------------
// What the disc wizard calls: a show rendered to MPEG video for a DVD, SVCD
// or VCD through the MPEG driver's encoder, its sound alone for a disc of
// stills, and a document of the show's slides rendered one by one as
// pictures. A document handle is a render handle: vmbSSRenderAudio renders
// from it, and vmbSSRenderAbort and vmbSSRenderEnd take both kinds.

// The progress block of the disc code (kssagcvt/kssagcvt.h): the same
// fields as SSRenderProgress. Declared only here, so that this header goes
// with either of the tree's definitions of it.
struct DSAIK32PCB;

// Render formats of a disc render (vmbSSRenderInitDisc, vmbSSRenderEstSize).
constexpr int SSDISC_DVD_NTSC = 1;
constexpr int SSDISC_DVD_PAL = 4;
constexpr int SSDISC_VCD_NTSC = 6;
constexpr int SSDISC_VCD_PAL = 7;
constexpr int SSDISC_SVCD_NTSC = 8;
constexpr int SSDISC_SVCD_PAL = 9;
// Sound formats of vmbSSRenderAudio.
// All are MPEG audio layer II, stereo, 224 kbit/s.
constexpr int SSAUDIO_DVD = 0;   // 48 kHz
constexpr int SSAUDIO_SVCD = 1;  // 44.1 kHz
constexpr int SSAUDIO_VCD = 2;   // 44.1 kHz

// The still pictures of a show, for a disc of stills: each picture slide's
// file and its seconds in play order, and the first music file of the show
// ("" when it has none). Zero when the package cannot be read.
BOOL vmbSSGetVCDFile(const char* path, std::vector<std::string>* files, std::vector<double>* seconds,
                     std::string* audio, void* reserved);
// The bytes a disc render of the package in `format` is expected to write;
// 0 when the package cannot be read or the format is not a disc one. With
// `flag` 0 (a quick answer for display) videos and narrations count the
// settings' interval; with 1 their files are opened for their own length.
double vmbSSRenderEstSize(int format, const char* path, int flag);
// Opens a disc render: the format (SSDISC_*), the safe margin in percent of
// each side kept free of the picture (0 to 40), whether captions are shown,
// their transparency, default and minimum font sizes; `reserved` is null.
// The vmbSSRenderInit of video files has the same arguments' kinds, hence
// the name of its own.
BOOL vmbSSRenderInitDisc(HSSRENDER* handle, int format, int margin, int showText, int transparency,
                         int defaultFont, int minimumFont, void* reserved);
// Starts writing the disc render of the package into `output` and returns
// at once, as the render of records above. `showFlag` (may be null) gets the
// show's repeat flag. 0 when the render cannot run (no callback comes then).
BOOL vmbSSRender(HSSRENDER handle, const char* output, const char* package, DSAIK32PCB* progress, int* showFlag);
// Starts writing the show's sound (music and narrations laid over the
// document's slide times) into `output` as MPEG audio of the disc kind
// (SSAUDIO_*), reporting through the block like a render. A show without
// sound writes no file and reports its end at once. `handle` is a document.
BOOL vmbSSRenderAudio(HSSRENDER handle, const char* output, int audioFormat, DSAIK32PCB* progress);
// Opens the package as a document of slides rendered at width x height,
// the picture fitted inside the safe margin (percent of each side).
BOOL vmbSSDocInit(HSSRENDER* handle, int width, int height, const char* package, int margin);
// Gives every slide of the document the time a still of a disc shows it:
// its play time in whole seconds, at least one.
BOOL vmbSSDocSetPVCDDur(HSSRENDER handle);
// The number of slides of the document; 0 for a bad handle.
int vmbSSDocGetTotalSlide(HSSRENDER handle);
// The seconds slide `index` lasts; -1 outside the slides.
double vmbSSDocGetSlideDur(HSSRENDER handle, int index);
// Slide `index` as a new 24-bit buffer of the buffer library (HBUF32) in
// *image, which the caller frees; the two reserved pointers are null.
BOOL vmbSSDocGetSlide(HSSRENDER handle, int index, void* reserved1, void* reserved2, void** image);

// The message the player posts to the SSData window at the end of a play.
constexpr UINT WM_SS_PLAYEND = 0x8000 + 0x64;  // 32868
