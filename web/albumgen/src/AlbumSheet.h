#pragma once
// CAlbumSheet: the album wizard, six tabbed settings pages over the album's
// settings model and the commands Start, Preview, Default, Load, Save and
// Cancel. Start writes the album into a folder, a CD-ready folder or one
// self-extracting package.
#include <wx/dialog.h>

#include <map>
#include <string>
#include <vector>

#include "albumgen/AlbumGenerator.h"
#include "albumgen/AlbumSettingsModel.h"
#include "platform/WinTypes.h"

class wxNotebook;
class wxPanel;
class wxSizer;
class wxWindow;

namespace albumgen {

class CColorWnd;
class CTextureWnd;

// Control and command numbers of the wizard.
enum : int {
  kIdTabs = 5000,
  kIdPreview = 5001,
  kIdHelp = 5002,
  kIdDefault = 5003,
  kIdLoad = 5004,
  kIdSave = 5005,
  kIdStart = 10063,
  kIdCancel = 10064,
  kIdUpload = 5109,  // P1Delvo: upload the finished album
};

// The help topic of the wizard's page `page` (0 to 5).
unsigned long HelpTopicOfPage(int page);

class CAlbumSheet : public wxDialog {
 public:
  CAlbumSheet(wxWindow* parent, std::vector<std::string> pictures, bool slideShow,
              AlbumResources res);
  ~CAlbumSheet() override;

  // The package to mail, when the settings asked for one and it was made.
  bool GetResultPath(std::string& path) const;
  const AlbumSettingsModel& Model() const { return model_; }

  // Where the settings live: the settings store, or an album settings file.
  bool LoadSettings(const std::string& file);
  bool SaveSettings(const std::string& file);

 private:
  enum class Kind { Check, Radio, IntText, Text, Choice };
  struct Binding {
    int id;
    std::string key;
    Kind kind;
    int value;  // the radio button's value
  };

  wxPanel* AddPage(const std::string& title);
  wxWindow* Check(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                  const std::string& key);
  wxWindow* Radio(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                  const std::string& key, int value, bool first);
  wxWindow* Field(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                  const std::string& key, bool number, int width = 220);
  wxWindow* Choice(wxPanel* page, wxSizer* sizer, int id, const std::string& label,
                   const std::string& key, const std::vector<std::string>& items);
  void Button(wxPanel* page, wxSizer* sizer, int id, const std::string& label);
  void BuildPages();

  void ToControls();
  // Reads the controls back and runs the checks of the shown page; false
  // (after a message) when a value is refused.
  bool FromControls();
  void UpdateControls();
  void RecomputeLayout();
  // A control by id; the window's own Enable stays visible beside it.
  using wxDialog::Enable;
  void Enable(int id, bool on);

  void OnStart();
  void OnPreview();
  void OnFont(const std::string& prefix);
  void OnColour(const std::string& key, const std::string& bgKey, const std::string& styleKey);
  void OnTexture(const std::string& key, const std::string& bgKey, const std::string& styleKey);
  void OnBrowseFolder();
  void OnBrowseMusic();
  bool RunBuilder(const std::string& folder, std::string& startPage);
  int Message(unsigned id, UINT type, const std::string& arg = {});
  int Box(const std::string& text, UINT type);

  std::vector<std::string> pictures_;
  bool nonWeb_ = false;
  AlbumResources res_;
  AlbumSettingsModel model_;
  wxNotebook* tabs_ = nullptr;
  std::vector<Binding> bindings_;
  struct TextureBox {
    CTextureWnd* box;
    std::string key;
  };
  std::vector<TextureBox> textureBoxes_;
  struct ColorWell {
    CColorWnd* well;
    std::string key;
  };
  std::vector<ColorWell> colorWells_;
  std::string resultPath_;
  std::vector<std::string> toDelete_;
};

}  // namespace albumgen
