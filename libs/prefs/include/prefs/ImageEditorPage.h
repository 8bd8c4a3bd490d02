#pragma once
// The Image Editor page: up to three outside editors, each a check box, a
// name, a program path, a browse button into the program chooser and a
// quick-fill button for one of the maker's editors when it is installed.

#include <array>
#include <string>

#include "prefs/PreferencePage.h"

namespace prefs {

class CImageEditorPage : public CPreferencePageModel {
 public:
  using CPreferencePageModel::CPreferencePageModel;
  void Open() override;
  void Command(int id, UINT code) override;
  int Validate() override;
  void Apply() override;

  struct Row {
    int check, name, path, browse, quickFill;
  };
  static constexpr std::array<Row, 3> kRows{{
      {res::Vmb_Res::EditorPage::Check521, res::Vmb_Res::EditorPage::Edit541, res::Vmb_Res::EditorPage::Edit542, res::Vmb_Res::EditorPage::BrowseButton, res::Vmb_Res::EditorPage::PhotoEditorButton},
      {res::Vmb_Res::EditorPage::Check522, res::Vmb_Res::EditorPage::Edit543, res::Vmb_Res::EditorPage::Edit544, res::Vmb_Res::EditorPage::Button582, res::Vmb_Res::EditorPage::PhotoStudioButton},
      {res::Vmb_Res::EditorPage::Check523, res::Vmb_Res::EditorPage::Edit545, res::Vmb_Res::EditorPage::Edit546, res::Vmb_Res::EditorPage::Button583, res::Vmb_Res::EditorPage::GifAnimatorButton},
  }};
  static constexpr int kNameChars = 32;
  static constexpr int kPathChars = 259;

 private:
  void Browse(int row);
  void QuickFill(int program);
  std::array<std::string, 3> m_programs;  // the maker's editors found at opening
};

}  // namespace prefs
