// The unpacking program of a self-extracting album package. It is carried
// to other machines inside the package, so it links only system libraries
// and the project's static ones.
#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>

#include <climits>
#include <string>

#include "unpacker/Unpacker.h"

// Named, not anonymous: wxGetApp() returns the app type.
namespace unpackapp {

class WindowUi : public unpacker::UnpackerUi {
 public:
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO) == wxYES;
  }
  bool ChooseFolder(const std::string& title, std::string& path) override {
    wxDirDialog dlg(nullptr, wxString::FromUTF8(title), wxString::FromUTF8(path),
                    wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return false;
    path = dlg.GetPath().utf8_string();
    return true;
  }
  void ShowError(const std::string& caption, const std::string& text) override {
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_ERROR);
  }
  void ShowReport(const std::string& caption, const std::string& text) override {
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK);
  }
  bool OpenPage(const std::string& path) override {
    // An argument vector, never a shell line.
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(path.c_str()), nullptr};
    return g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                         nullptr) == TRUE;
  }
};

int g_result = 0;

// Everything happens in one pass before any event loop would start.
class UnpackApp : public wxApp {
 public:
  bool OnInit() override {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    WindowUi ui;
    g_result = unpacker::ExtractPackage(self, g_get_home_dir(), ui);
    return false;
  }
};

}  // namespace unpackapp

wxIMPLEMENT_APP_NO_MAIN(unpackapp::UnpackApp);

int main(int argc, char** argv) {
  wxEntry(argc, argv);
  return unpackapp::g_result;
}
