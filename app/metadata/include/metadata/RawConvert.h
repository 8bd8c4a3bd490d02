#pragma once
// Camera RAW conversion: the chosen RAW files developed and written in one
// output format, named from the source with a prefix and a suffix in one
// destination folder. One command object holds the files and the options
// for the program's run; the run asks and reports through its host.

#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32RawOption/RawOption.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace metadata {

constexpr UINT kAskRawNameTaken = 25102;    // output exists: take the free name?
constexpr UINT kMsgRawNotWritten = res::Vmb_Res::text::RawNotWritten;   // the output could not be written
constexpr UINT kAskRawUnreadable = 25087;   // the RAW file cannot be read: go on?
// At the end of a run: the files that were passed over, each with its reason.
constexpr UINT kMsgRawNotConverted = res::Vmb_Res::text::RawNotConverted;
constexpr UINT kTextRawNotReadable = res::Vmb_Res::text::RawNotReadable;
constexpr UINT kTextRawNotRaw = res::Vmb_Res::text::RawNotRaw;
constexpr UINT kTextRawNoFreeName = res::Vmb_Res::text::RawNoFreeName;
constexpr UINT kTextRawNoColourMode = res::Vmb_Res::text::RawNoColourMode;

struct RAWCONVERTOPTIONS {
  int format = -1;  // output format of the file-format library; -1 none chosen
  std::string prefix;
  std::string suffix;
  std::string folder;  // the current folder at the start of every run
  bool useDefaultSettings = true;  // no RAW settings dialog
  bool secondCheck = false;        // kept and shown again, no further effect
};

class CRawConvertHost {
 public:
  virtual ~CRawConvertHost() = default;
  // Yes/No questions: IDYES or IDNO.
  virtual int Question(UINT id, const std::vector<std::string>& args) = 0;
  virtual void Message(UINT id, const std::string& argument) = 0;
  // A text of the program's table, as it stands.
  virtual std::string Text(UINT id) = 0;
  // Reads a RAW file with the options (the user may change them in the
  // settings dialog when `showSettings`); status 0 when it could not be
  // read, non-zero when the user stopped.
  virtual HBUF32 ReadRaw(const std::string& path, _RAW_OPTION& options, bool showSettings, int* status) = 0;
  // The progress of one file, and whether the user stopped the run there.
  virtual void BeginFile(const std::string& /*raw*/, const std::string& /*output*/) {}
  virtual bool Cancelled() { return false; }
};

class CRawConvertCmd {
 public:
  void SetFiles(const std::vector<std::string>& paths) { m_paths = paths; }
  const std::vector<std::string>& Files() const { return m_paths; }
  RAWCONVERTOPTIONS& Options() { return m_options; }

  // folder/prefix + the source's name without its extension + suffix + "."
  // + the format's default extension; empty without a format or path.
  static std::string BuildOutputName(const std::string& path, const std::string& folder, int format,
                                     const std::string& prefix, const std::string& suffix);
  // Converts every file of the list; the number written. Files passed over
  // (unreadable, not a camera RAW file, no free output name, colours the
  // format cannot hold) are told at the end in one message, each with its
  // reason.
  int ConvertRawFile(CRawConvertHost& host);

 private:
  std::vector<std::string> m_paths;
  RAWCONVERTOPTIONS m_options;
};

CRawConvertCmd& GetRawConvertCmd();

// The colour mode written for a format's capability word.
DWORD RawOutputColourMode(WORD capability);
// Turns a SuperCCD diamond upright: a 48-bit picture square within one
// pixel whose first row starts and ends black.
void RotateSuperCcdIfSquare(HBUF32* buffer);

}  // namespace metadata
