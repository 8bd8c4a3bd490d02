#pragma once
// The unpacking program put in front of every self-extracting album package:
// it finds the cabinet behind itself, unpacks the album into a folder the
// user picks and offers to open the start page. The steps are here, the
// questions go through an UnpackerUi (windows in the program, a script in
// the tests).
#include <string>

namespace unpacker {

class UnpackerUi {
 public:
  virtual ~UnpackerUi() = default;
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  // A folder picked by the user (starting at `path`), false when cancelled.
  virtual bool ChooseFolder(const std::string& title, std::string& path) = 0;
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  virtual void ShowReport(const std::string& caption, const std::string& text) = 0;
  // Opens a page with the desktop's browser; false when that cannot start.
  virtual bool OpenPage(const std::string& path) = 0;
};

// Text `id` of the program's string table ("" for an unknown id).
std::string UnpackerText(int id);

// Whether `name` (read from the album) names an .htm or .html page inside
// `folder`; `page` receives its full path.
bool ResolveStartPage(const std::string& folder, const std::string& name, std::string& page);

// The whole run over the package file `self`; the default folder lies in
// `home`. 1 when the album was unpacked and its start page known, else 0.
int ExtractPackage(const std::string& self, const std::string& home, UnpackerUi& ui);

}  // namespace unpacker
