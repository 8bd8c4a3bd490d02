#pragma once
// The logic of the description dialog, the description bar and the rank
// dialog without a display: writing a description into a picture's EXIF
// comment, the dialog's files with their texts and navigation, the bar's
// layout, and ranks against the rank dialog's buttons.

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "vmbDesc/DescTypes.h"

class CvmbDescList;

namespace metadata {

constexpr int kTagUserComment = 37510;
constexpr int kTagImageDescription = 270;
constexpr size_t kDescriptionLimit = 1000;  // characters the edit takes

// Asks whether a read-only picture may be made writable (text 25301 with the
// file's name); true for Yes.
using AskMakeWritable = std::function<bool(const std::string& name)>;

enum class ExifDescriptionResult { Written, NoExif, Refused, Failed };
// Puts a description into a picture that carries EXIF: the user comment
// always, the image description too when the text is plain ASCII, and the
// XMP and IPTC captions the picture already holds; an empty text removes
// them all. A read-only picture is changed only when `ask` agrees.
ExifDescriptionResult WriteExifDescription(const std::string& path, const std::string& text,
                                           const AskMakeWritable& ask);

// Saves one file's description: into its EXIF comment (as above) and into
// the description list, where a file without an entry gets one. Answers the
// index the file had in the list before (-1 when it had none).
int SaveDescription(const std::string& path, const std::string& text, CvmbDescList& list,
                    const AskMakeWritable& ask);

// What the description bar's save did.
enum class BarSaveResult { Saved, Refused, Failed };
// Saves the bar's text for a picture (a local path): a read-only picture
// that carries EXIF is changed only when `ask` agrees (Refused otherwise, or
// when it cannot be made writable); then the description store takes the
// text, with the picture's EXIF comment. Failed when the store could not be
// written.
BarSaveResult SaveBarDescription(HINSTANCE host, const std::string& path, const std::string& text,
                                 const AskMakeWritable& ask);

// Commands of the description edit's context menu.
constexpr int kCmdEditUndo = 11630, kCmdEditCut = 11631, kCmdEditCopy = 11632, kCmdEditPaste = 11633,
              kCmdEditClear = 11634, kCmdEditSelectAll = 11635, kCmdApplySelection = 11636,
              kCmdSaveThisOne = 11637;
struct DescriptionEditFacts {
  bool canUndo = false, hasSelection = false, allSelected = false, multiFile = false, clipboardText = false;
};
// Whether the menu's command `id` is enabled.
bool IsDescriptionMenuItemEnabled(int id, const DescriptionEditFacts& facts);

// The description dialog's files.
class CDescriptionSession {
 public:
  // Fetches a file's stored description.
  using Fetch = std::function<std::string(const std::string& path)>;

  CDescriptionSession(std::vector<std::string> paths, size_t current, Fetch fetch);

  size_t Count() const { return m_paths.size(); }
  size_t Current() const { return m_index; }
  const std::string& CurrentPath() const { return m_paths[m_index]; }
  // The current file's text, fetched on first showing.
  const std::string& CurrentText();
  const std::string& TextAt(size_t i) const { return m_texts[i]; }

  bool CanGoBack() const { return m_index > 0; }
  bool CanGoForward() const { return m_index + 1 < m_paths.size(); }
  bool CanApplyToAll() const { return m_paths.size() > 1; }

  // The edit's text is kept for the current file before every move.
  void Store(const std::string& editText);
  void GoTo(size_t index, const std::string& editText);
  void First(const std::string& t) { GoTo(0, t); }
  void Previous(const std::string& t) { GoTo(m_index > 0 ? m_index - 1 : 0, t); }
  void Next(const std::string& t) { GoTo(m_index + 1, t); }
  void Last(const std::string& t) { GoTo(m_paths.size() - 1, t); }

  // The edit's text becomes every file's description.
  void ApplyToAll(const std::string& editText);
  // Appends a piece of text to every other file's description.
  void AppendToOthers(const std::string& piece);
  // Fetches the current file's description again.
  const std::string& Revert();

  // Saves every file in order into their EXIF and the list.
  void SaveAll(const std::string& editText, CvmbDescList& list, const AskMakeWritable& ask);

 private:
  void Load(size_t i);

  std::vector<std::string> m_paths;
  std::vector<std::string> m_texts;
  std::vector<bool> m_loaded;
  size_t m_index = 0;
  Fetch m_fetch;
};

// The rank dialog's radio buttons: rank 1 to 3 are the first three in order,
// none is the last.
int RankToButton(emDescRank rank);
emDescRank ButtonToRank(int button);

// Where the description bar's controls go in a bar `width` wide: the label
// at the left, the dialog button at the right, the save button to its left
// and the edit between; a narrow bar hides the save button first, then the
// dialog button.
struct DescriptionBarLayout {
  int editLeft = 0, editWidth = 0;
  int saveLeft = 0, dialogLeft = 0;
  bool saveShown = true, dialogShown = true;
};
DescriptionBarLayout LayOutDescriptionBar(int width, int labelWidth, int saveWidth, int dialogWidth);

}  // namespace metadata
