#pragma once
// The disc project server's inspection classes: the navigation command
// decoder (KLXDVDCmdParser) and the project script writer
// (KLXDiscScriptWriter).

#include <string>

#include "discplan/DiscContent.h"
#include "logkeeper/LogFile.h"

namespace discplan {

constexpr IID IID_IKLXDVDCmdParser = GuidFromText("{7C3716D0-405E-4F93-BD75-E75F3AA3E2AD}");
constexpr IID IID_IKLXDVDCmdText = GuidFromText("{5B5F9675-8F89-426C-9B96-5621C1235368}");
struct IKLXDVDCmdText : IUnknown {
  // Writes the text of one 8-byte navigation command (at most 70
  // characters and a zero, so 71 always suffice); E_FAIL for a null
  // pointer. An unknown command gives the empty text and S_OK.
  virtual HRESULT CommandToText(const BYTE* command, char* text) = 0;

 protected:
  ~IKLXDVDCmdText() = default;
};

constexpr IID IID_IKLXDiscScriptWriter = GuidFromText("{9F2B5D1E-E8DA-41FA-BB45-B49881B650F6}");
constexpr IID IID_IKLXDiscScript = GuidFromText("{DCDF37E6-D3D2-4F04-89B4-46948482B16C}");
struct IKLXDiscScript : IUnknown {
  // Writes an account of the project into `log` and closes it.
  virtual HRESULT WriteScript(IKXContent* content, logkeeper::IKLXLogFile* log, IUnknown* ignored) = 0;

 protected:
  ~IKLXDiscScript() = default;
};

// Turns one navigation command into its text.
class DVDCommandDecoder {
 public:
  // The longest text a command gives.
  static constexpr size_t kMaxText = 70;
  std::string Decode(const BYTE* command);
};

}  // namespace discplan
