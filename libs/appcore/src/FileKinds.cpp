/*
 * Decides what kind of file a path names, mostly from its extension, against pattern texts such as
 * "*.jpg;*.gif;" kept in one shared state. The image text comes from the file library's filter,
 * the video and audio texts from the video library or the settings store, and the RAW text from a
 * list of its own. The texts must be loaded before classifying, or picture and media files come
 * out as FILEKIND_OTHER. Whatever changes the state raises a counter, which makes each thread drop
 * the answer it remembers.
 */
#include "appcore/FileKinds.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>

#include "K32VIDEO/K32Video.h"
#include "k32Comm/ErrorRecord.h"
#include "k32File/k32File.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "settings/SettingsStore.h"
#include "vfs/VfsManager.h"

namespace appcore {
namespace {

// Folds ASCII letters only, so the bytes of UTF-8 characters pass unchanged and the locale plays
// no part.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

long SteadyMilliseconds() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The lists are built on the user-interface thread before workers start and
// only read afterwards.
struct FileKindState {
  std::string image;
  std::string video;
  std::string audio;
  // Empty until InitMediaExtensionLists first reads the setting. A value stored later in the run
  // does not change this copy.
  std::optional<int> checkWhenExit;
  // While this is empty, no file gets FILEKIND_F_DOCUMENT.
  std::optional<DocumentRendererSwitches> renderer;
  // Counts the changes of the lists and switches above, for the answers
  // remembered by each thread (LastKind).
  std::atomic<uint64_t> changes{1};
};

FileKindState& State() {
  static FileKindState state;
  return state;
}

// The kind of the extension classified last on this thread: a folder's
// files share a few extensions, and finding one in the lists is most of
// classifying a name.
struct LastKind {
  // The shared counter starts at 1, so 0 marks an entry that was never filled.
  uint64_t changes = 0;
  char extension[16] = {};  // lower case, with its ';'
  int kind = 0;
  DWORD flags = 0;  // what the extension adds to the caller's flags
};
thread_local LastKind t_lastKind;

// Call this after the change, not before: a thread that sees the new count must also see the new
// lists.
void NoteListsChanged() { State().changes.fetch_add(1, std::memory_order_release); }

// The path's extension for list tests: the text after its last '.', empty
// when a separator follows that '.' or there is none.
std::string_view PathExtensionForList(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (path.find(platform::kPathSeparator, dot) != std::string_view::npos) return {};
  return path.substr(dot + 1);
}

// The video library's texts of the video and audio extensions, whole.
bool QueryLibraryLists(std::string& video, std::string& audio);

}  // namespace

void SetDocumentRendererSwitches(const DocumentRendererSwitches* switches) {
  if (switches)
    State().renderer = *switches;
  else
    State().renderer.reset();
  NoteListsChanged();
}

// --- Classification ---------------------------------------------------------

namespace {

// The kind of a file by its lower-case extension and ';' (".jpg;"); adds
// what the extension says to `f`.
int ClassifyExtension(const std::string& ext, DWORD& f) {
  // These extensions are settled before any list is searched, so a list that also names them has
  // no effect.
  if (ext == ".kes;") {
    f |= FILEKIND_F_SLIDESHOW;
    return FILEKIND_OTHER;
  }
  if (ext == ".lnk;") {
    f |= FILEKIND_F_SHORTCUT;
    return FILEKIND_OTHER;
  }
  if (ext == ".zip;") {
    f |= FILEKIND_F_ZIP;
    return FILEKIND_OTHER;
  }
  if (ext == ".kfo;") f |= FILEKIND_F_EDITOR_OBJECT;
  // This only adds a flag; the kind of a RAW file is still decided by the lists below.
  const std::string& raw = GetRawFormatList().GetPatternList();
  if (!raw.empty() && raw.find(ext, 1) != std::string::npos) f |= FILEKIND_F_RAW;

  const FileKindState& s = State();
  // Tested before the image list: an extension switched on here is a document of kind
  // FILEKIND_OTHER even if the image list holds it too.
  if (s.renderer && ((s.renderer->pdf && ext == ".pdf;") || (s.renderer->ps && ext == ".ps;") ||
                     (s.renderer->eps && ext == ".eps;"))) {
    f |= FILEKIND_F_DOCUMENT;
    return FILEKIND_OTHER;
  }
  // The dot and the closing ';' make this a match of the whole extension: ".jpg;" is found in
  // "*.jpg;*.gif;", while ".jp;" is not. It relies on the lists being lower case and on their last
  // entry being closed by ';'.
  if (s.image.find(ext) != std::string::npos) return FILEKIND_IMAGE;
  if (s.video.find(ext) != std::string::npos) {
    f |= FILEKIND_F_VIDEO;
    return FILEKIND_VIDEO;
  }
  if (s.audio.find(ext) != std::string::npos) {
    f |= FILEKIND_F_AUDIO;
    return FILEKIND_AUDIO;
  }
  return FILEKIND_OTHER;
}

}  // namespace

// Adds flags to those the caller passes in and clears none; GetFileType is the form that starts
// from 0. A null `flags` is allowed.
int GetFileTypeEx(const char* path, DWORD* flags, int) {
  DWORD scratch = 0;
  DWORD& f = flags ? *flags : scratch;
  if (!path) return FILEKIND_OTHER;
  // Only the extension is looked at: the rest of the path is not copied.
  const std::string_view name = path;
  const size_t dot = name.rfind('.');
  if (name.size() < 4 || dot == std::string_view::npos) return FILEKIND_OTHER;
  std::string ext = Lower(name.substr(dot));
  ext += ';';
  LastKind& last = t_lastKind;
  // Read before classifying: if the lists change meanwhile, the answer is stored under the old
  // count and is not used again.
  const uint64_t changes = State().changes.load(std::memory_order_acquire);
  // Extensions of up to 15 bytes, ';' included, fit the field with their zero; longer ones are
  // classified anew on each call.
  const bool remembered = ext.size() < sizeof(last.extension);
  if (remembered && last.changes == changes && ext == last.extension) {
    f |= last.flags;
    return last.kind;
  }
  // Collected apart from `f`, so that the caller's own bits do not get into the remembered answer.
  DWORD added = 0;
  const int kind = ClassifyExtension(ext, added);
  f |= added;
  if (remembered) {
    last.changes = changes;
    std::memcpy(last.extension, ext.c_str(), ext.size() + 1);
    last.kind = kind;
    last.flags = added;
  }
  return kind;
}

int GetFileType(const char* path, DWORD* flags) {
  if (flags) *flags = 0;
  return GetFileTypeEx(path, flags, 0);
}

// Asks for a folder first, so a folder named "trip.jpg" is answered as a folder and not as a
// picture.
int GetPathItemType(const char* path) {
  if (path && CVfsManager::Instance().IsFolder(path)) return FILEKIND_FOLDER;
  DWORD scratch = 0;
  return GetFileTypeEx(path, &scratch, 0);
}

int IsPdfPsEpsFile(const char* path) {
  const FileKindState& s = State();
  if (!s.renderer || !s.renderer->pdf) return 0;
  return IsExtensionInList(path, "PDF;PS;EPS");
}

// `list` holds bare extensions such as "PDF;PS;EPS", not "*." patterns; they are compared whole
// and without case.
int IsExtensionInList(const char* path, const char* list) {
  if (!path || !list) return 0;
  const std::string_view ext = PathExtensionForList(path);
  std::string_view rest = list;
  for (;;) {
    const size_t end = rest.find(';');
    if (platform::EqualsNoCase(rest.substr(0, end), ext)) return 1;
    if (end == std::string_view::npos) return 0;
    rest = rest.substr(end + 1);
  }
}

// Goes by the format the video library finds in the file, not by the file's own extension. A path
// too long for the library's record, or a file it cannot read, answers 0.
int IsVideoOfFormat(const char* path, const char* list) {
  if (!path || !list) return 0;
  KVIDEOFILEINFO info{};
  info.dwSize = sizeof info;
  if (!platform::CopyPathToBuffer(path, info.szFileName)) return 0;
  if (kVideoGetFileInfo(&info) != 1) return 0;
  KVIDEOFORMATINFO format{};
  format.dwSize = sizeof format;
  const int known = kVideoGetFormatInfo(static_cast<int>(info.nFormatIndex), &format);
  // Released before `known` is tested, so that the early return below does not leak it.
  kVideoFreeFileInfo(&info);
  if (known != 1) return 0;
  // The field may be filled to its end without a zero, hence the bounded length. The made-up name
  // "x.<ext>" below lets IsExtensionInList do the comparing.
  const std::string main(format.szExt, strnlen(format.szExt, sizeof format.szExt));
  return IsExtensionInList(("x." + main).c_str(), list);
}

// --- The lists ------------------------------------------------------------

int BuildImageExtensionList() {
  const HANDLE filter = reinterpret_cast<HANDLE>(FilterAction(nullptr, FILTER_CREATE, FILTER_ALL_READABLE));
  if (!filter) return 0;
  if (!FilterAction(filter, FILTER_PREPARE, 0)) {
    FilterAction(filter, FILTER_FREE, 0);
    return 0;
  }
  const char* patterns = reinterpret_cast<const char*>(FilterAction(filter, FILTER_PATTERNS, 0));
  // Copied before the filter is freed, so the list does not depend on the filter's memory.
  std::string list = patterns ? patterns : "";
  FilterAction(filter, FILTER_FREE, 0);
  // The leading ';' separates this entry from the filter's last one, and the closing ';' lets
  // ClassifyExtension find it as ".thm;".
  list += ";*.THM;";
  State().image = Lower(list);
  NoteListsChanged();
  return 1;
}

void FreeImageExtensionList() {
  State().image.clear();
  State().image.shrink_to_fit();
  NoteListsChanged();
}

const std::string& GetImagePatternList() { return State().image; }
const std::string& GetVideoPatternList() { return State().video; }
const std::string& GetAudioPatternList() { return State().audio; }

// Without `askLibrary` the stored texts are used, but if either is empty both are fetched from the
// library and stored again. The lists in use are replaced only at the end, so a failed query
// leaves them as they were.
int LoadMediaExtensionLists(int askLibrary) {
  std::string video;
  std::string audio;
  CSettingsStore store;
  if (!askLibrary) {
    video = store.GetString(kFileTypeSection, "Video", "");
    audio = store.GetString(kFileTypeSection, "Audio", "");
  }
  if (askLibrary || video.empty() || audio.empty()) {
    video.clear();
    audio.clear();
    if (!QueryLibraryLists(video, audio)) return 0;
    store.WriteString(kFileTypeSection, "Video", video.c_str());
    store.WriteString(kFileTypeSection, "Audio", audio.c_str());
  }
  State().video = Lower(video);
  State().audio = Lower(audio);
  NoteListsChanged();
  return 1;
}

// Moves a slow library query from start-up to exit. With CheckWhenExit 0 the library is asked at
// start; if that takes longer than kSlowQueryMs, 1 is stored. Later runs then start from the
// stored texts and ask the library at exit, until a query there takes less than the limit and 0 is
// stored again. A time equal to the limit changes nothing.
int InitMediaExtensionLists(int atStart, MillisecondClock clock) {
  if (!clock) clock = SteadyMilliseconds;
  FileKindState& s = State();
  CSettingsStore store;
  // Read once and kept, so the exit call follows the same choice as the start call even when the
  // start call has just stored a new value.
  if (!s.checkWhenExit) s.checkWhenExit = store.GetInt(kFileTypeSection, "CheckWhenExit", 0);
  const int checkWhenExit = *s.checkWhenExit;
  if (atStart) {
    const long start = clock();
    if (!LoadMediaExtensionLists(checkWhenExit == 0 ? 1 : 0)) return 0;
    const long elapsed = clock() - start;
    if (checkWhenExit == 0 && elapsed > kSlowQueryMs) store.WriteInt(kFileTypeSection, "CheckWhenExit", 1);
  } else if (checkWhenExit != 0) {
    const long start = clock();
    if (!LoadMediaExtensionLists(1)) return 0;
    const long elapsed = clock() - start;
    if (elapsed < kSlowQueryMs) store.WriteInt(kFileTypeSection, "CheckWhenExit", 0);
  }
  return 1;
}

int RefreshMediaExtensionListsAtExit() { return InitMediaExtensionLists(0); }

// Empties the shared state only; the video format list and the RAW list keep what they have
// loaded. Clearing `checkWhenExit` makes the next InitMediaExtensionLists read the setting again.
void ForgetFileKindLists() {
  FileKindState& s = State();
  s.image.clear();
  s.video.clear();
  s.audio.clear();
  s.checkWhenExit.reset();
  s.renderer.reset();
  NoteListsChanged();
}

// Keeps empty entries: "*.jpg;*.gif;" gives "*.JPG", "*.GIF" and an empty text for what follows
// the last ';'.
void SplitPatternList(const char* list, std::vector<std::string>& out) {
  out.clear();
  if (!list) return;
  std::string_view rest = list;
  for (;;) {
    const size_t end = rest.find(';');
    out.push_back(Upper(rest.substr(0, end)));
    if (end == std::string_view::npos) return;
    rest = rest.substr(end + 1);
  }
}

// Appends to the three vectors without clearing them, so a caller that wants only these lists
// passes empty ones.
void GetMediaExtensionLists(std::vector<std::string>& image, std::vector<std::string>& video,
                            std::vector<std::string>& audio) {
  const FileKindState& s = State();
  const std::pair<const std::string*, std::vector<std::string>*> lists[] = {
      {&s.image, &image}, {&s.video, &video}, {&s.audio, &audio}};
  std::vector<std::string> entries;
  for (const auto& [list, out] : lists) {
    SplitPatternList(list->c_str(), entries);
    for (const std::string& entry : entries) {
      const std::string_view ext = platform::PathExtension(entry);
      // Drops the empty entry that a closing ';' leaves behind.
      if (!ext.empty()) out->emplace_back(ext);
    }
  }
}

// --- Video formats ----------------------------------------------------------

namespace {

// Enumerates the formats into `extensions` and `isAudio`; GIF is left out.
void EnumerateVideoFormats(std::vector<std::string>& extensions, std::vector<bool>& isAudio) {
  const int count = kVideoGetFileFmtNum();
  for (int i = 0; i < count; ++i) {
    KVIDEOFORMATINFO info{};
    info.dwSize = sizeof info;
    if (kVideoGetFormatInfo(i, &info) != 1) continue;
    const std::string main = Upper(std::string_view(info.szExt, strnlen(info.szExt, sizeof info.szExt)));
    // Skips the whole format, its further extensions included.
    if (main == "GIF") continue;
    // Either bit of 0x900 is enough, and the result holds for the further extensions of the format
    // too.
    const bool audio = (info.dwFlags & 0x900) != 0;
    // A format without a main extension can still add those of its szMoreExts.
    if (!main.empty()) {
      extensions.push_back(main);
      isAudio.push_back(audio);
    }
    if (!info.bMoreExts) continue;
    // Texts each ended by a zero, the list ended by an empty text; never read
    // past the field.
    size_t pos = 0;
    // For "MPG", zero, "MPE", zero, zero, `pos` goes 0, 4, 8 and stops at the empty text. Without
    // a closing zero, strnlen stops at the field's end and `pos` then lies beyond it, which ends
    // the loop.
    while (pos < sizeof info.szMoreExts && info.szMoreExts[pos] != '\0') {
      const size_t len = strnlen(info.szMoreExts + pos, sizeof info.szMoreExts - pos);
      extensions.push_back(Upper(std::string_view(info.szMoreExts + pos, len)));
      isAudio.push_back(audio);
      pos += len + 1;
    }
  }
}

// The vectors run in parallel: "AVI" with false and "MP3" with true give the video text "*.AVI;"
// and the audio text "*.MP3;".
void BuildTexts(const std::vector<std::string>& extensions, const std::vector<bool>& isAudio,
                std::string& video, std::string& audio) {
  for (size_t i = 0; i < extensions.size(); ++i) (isAudio[i] ? audio : video) += "*." + extensions[i] + ";";
}

// Copies the whole entries of `text` that fit into a MAX_PATH buffer.
void CopyWholeEntries(const std::string& text, char* buffer) {
  // Each round drops the last entry. For a text of 300 bytes the search starts at 298, past the
  // closing ';' at 299, and finds the ';' that ends the entry before. The result is at most 259
  // bytes, which leaves room for the zero, or empty when not even the first entry fits.
  size_t cut = text.size();
  while (cut >= MAX_PATH) {
    const size_t prev = text.rfind(';', cut - 2);
    cut = prev == std::string::npos ? 0 : prev + 1;
  }
  std::memcpy(buffer, text.data(), cut);
  buffer[cut] = '\0';
}

bool QueryLibraryLists(std::string& video, std::string& audio) {
  return GetVideoFormatList().LoadTexts(video, audio) != 0;
}

}  // namespace

// Builds the lists anew on each call and fills both texts at full length. Running out of memory is
// caught here and becomes a 0 with an entry in the common library's error record.
int CVideoFormatList::LoadTexts(std::string& video, std::string& audio) {
  try {
    m_extensions.clear();
    m_isAudio.clear();
    EnumerateVideoFormats(m_extensions, m_isAudio);
    video.clear();
    audio.clear();
    BuildTexts(m_extensions, m_isAudio, video, audio);
  } catch (const std::bad_alloc&) {
    // The failure may have come between the two push_back calls, and the vectors are indexed
    // together, so both are emptied rather than left with different lengths.
    m_extensions.clear();
    m_isAudio.clear();
    c32SetDLLErrInfo(nullptr, 1001, 16333, 0, 0, 0);
    return 0;
  }
  // Set only on success, so after a failed first load IsVideoFile tries again.
  m_bLoaded = 1;
  return 1;
}

// The buffers, MAX_PATH bytes each, are filled only when both are given; with null pointers the
// call just loads the lists.
int CVideoFormatList::Load(char* videoText, char* audioText) {
  std::string video;
  std::string audio;
  if (!LoadTexts(video, audio)) return 0;
  if (videoText && audioText) {
    CopyWholeEntries(video, videoText);
    CopyWholeEntries(audio, audioText);
  }
  return 1;
}

int CVideoFormatList::IsVideoFile(const char* path, int) {
  // Loads on first use. If that fails, the list is empty and the answer is 0.
  if (!m_bLoaded) Load(nullptr, nullptr);
  if (!path) return 0;
  const std::string_view name = platform::PathName(path);
  const size_t dot = name.rfind('.');
  // A name such as ".avi" or "clip." has no extension in this sense.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return 0;
  const std::string ext = Upper(name.substr(dot + 1));
  for (const std::string& listed : m_extensions)
    if (listed.find(ext) != std::string::npos) return 1;
  return 0;
}

CVideoFormatList& GetVideoFormatList() {
  static CVideoFormatList list;
  return list;
}

// --- Camera RAW -------------------------------------------------------------

const std::string& CRawFormatList::GetPatternList() {
  // Built once, on first use, by whichever thread comes first while others wait. A build that
  // finds no RAW format also counts, so the list then stays empty for the rest of the run.
  std::call_once(m_built, [this] { BuildPatternList(); });
  return m_list;
}

// Turns the library's bare extensions into patterns and adds RAW itself: "CRW;CR2" becomes
// "CRW;CR2;RAW" and then "*.crw;*.cr2;*.raw". Unlike the image list, the result has no closing
// ';'.
void CRawFormatList::BuildPatternList() {
  const int id = k32FileGetFormatID("RAW", 0);
  char buffer[MAX_PATH] = {};
  if (id == 0 || !kfFileGetFormatExt(id, buffer, 1) || buffer[0] == '\0') return;
  std::string exts = buffer;
  if (exts.back() != ';') exts += ';';
  exts += "RAW";
  std::string list = "*.";
  for (char c : exts) {
    if (c == ';')
      list += ";*.";
    else
      list += c;
  }
  m_list = Lower(list);
}

bool CRawFormatList::IsRawFormatId(int formatId) const {
  const int raw = k32FileGetFormatID("RAW", 0);
  // An id of 0 means that the library knows no RAW format; without this test a file of format 0
  // would pass as RAW.
  return raw != 0 && formatId == raw;
}

// Opens the file and goes by the format the library finds, so it costs more than HasRawExtension,
// which looks at the name alone.
bool CRawFormatList::IsRawFile(const char* path) const {
  if (!path) return false;
  HGLOBAL data = kfFileGetFileData(path, nullptr);
  if (!data) return false;
  // Taken out before the data is freed on the next line.
  const int id = static_cast<int>(static_cast<const IMAGEFILEINFO*>(data)->dwFormatId);
  k32FileFreeFileData(data);
  return IsRawFormatId(id);
}

bool CRawFormatList::HasRawExtension(const char* path) {
  if (!path) return false;
  const std::string_view p = path;
  const size_t dot = p.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = Lower(p.substr(dot));
  const std::string& list = GetPatternList();
  if (list.size() < 2) return false;
  // Whole entries only: ".cr" is not taken for ".cr2". The last entry has no
  // closing ";".
  if (list.find(ext + ";", 1) != std::string::npos) return true;
  // Tests the last entry by comparing the end of the list: ".raw" matches the end of
  // "*.cr2;*.raw".
  return list.size() > ext.size() && list.compare(list.size() - ext.size(), ext.size(), ext) == 0;
}

// `options76` must have room for 76 bytes, 19 words of 4 bytes each. All of them are overwritten,
// with zero except for the three words set here.
bool CRawFormatList::GetDefaultDecodeOptions(void* options76) const {
  if (!options76) return false;
  int32_t words[19] = {};
  words[3] = -43;
  words[8] = 5;
  words[12] = 2;
  static_assert(sizeof words == 76);
  std::memcpy(options76, words, sizeof words);
  return true;
}

CRawFormatList& GetRawFormatList() {
  static CRawFormatList list;
  return list;
}

}  // namespace appcore
