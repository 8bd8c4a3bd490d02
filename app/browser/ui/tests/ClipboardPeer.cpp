// Another file manager on the same desktop, for the file list's tests:
//   vmb_clipboard_peer read            prints the copied-files text, or "none"
//   vmb_clipboard_peer write copy|cut PATH...
//                                      offers the files for a few seconds
// It speaks the desktop's clipboard forms itself, sharing no code with the list.
#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/timer.h>
#include <wx/uri.h>

// Named, not anonymous: wxGetApp() returns the app type.
namespace clipboardpeer {

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    }
  }
  return uri;
}

class PeerApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc >= 2 && wxString(argv[1]) == "read") {
      std::string out = "none";
      if (wxTheClipboard->Open()) {
        const wxDataFormat format("x-special/gnome-copied-files");
        if (wxTheClipboard->IsSupported(format)) {
          wxCustomDataObject data(format);
          if (wxTheClipboard->GetData(data))
            out.assign(static_cast<const char*>(data.GetData()), data.GetSize());
        }
        wxTheClipboard->Close();
      }
      std::fputs(out.c_str(), stdout);
      std::fflush(stdout);
      return false;
    }
    if (argc >= 4 && wxString(argv[1]) == "write") {
      std::string copied = std::string(argv[2].utf8_str());
      std::string uris;
      for (int i = 3; i < argc; ++i) {
        const std::string uri = FileUri(std::string(argv[i].utf8_str()));
        copied += "\n" + uri;
        uris += uri + "\r\n";
      }
      auto* both = new wxDataObjectComposite;
      auto* a = new wxCustomDataObject(wxDataFormat("x-special/gnome-copied-files"));
      a->SetData(copied.size(), copied.data());
      auto* b = new wxCustomDataObject(wxDataFormat("text/uri-list"));
      b->SetData(uris.size(), uris.data());
      both->Add(a, true);
      both->Add(b);
      if (!wxTheClipboard->Open()) return false;
      wxTheClipboard->SetData(both);
      wxTheClipboard->Close();
      std::fputs("ready\n", stdout);
      std::fflush(stdout);
      timer_.SetOwner(this);
      Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ExitMainLoop(); });
      timer_.StartOnce(8000);
      return true;
    }
    return false;
  }

 private:
  wxTimer timer_;
};

}  // namespace clipboardpeer

wxIMPLEMENT_APP(clipboardpeer::PeerApp);
