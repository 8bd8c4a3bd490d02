#include "VideoDialog.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "FrontEnd.h"
#include "PreviewPlayer.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/TemporaryName.h"
#include "platform/ui/MessageBox.h"
#include "vmbvideo/FrontEndRules.h"
#include "vmbvideo/VideoSettings.h"

namespace vmbvideo::ui {

namespace {

constexpr int kToolTipBase = 32063;
constexpr int kToolCommands[] = {kIdPlay,     kIdPlaySelection, kIdStop,    0,         kIdPrevMark, kIdPrevFrame,
                                 kIdNextFrame, kIdNextMark,     0,          kIdMarkIn, kIdMarkOut};
// Short labels of the tool bar's buttons (its pictures are not drawn yet).
const char* ToolLabel(int id) {
  switch (id) {
    case kIdPlay: return ">";
    case kIdPlaySelection: return "[>]";
    case kIdStop: return "[]";
    case kIdPrevMark: return "|<";
    case kIdPrevFrame: return "<";
    case kIdNextFrame: return ">|";
    case kIdNextMark: return ">>|";
    case kIdMarkIn: return "[";
    case kIdMarkOut: return "]";
    default: return "";
  }
}

constexpr unsigned kTextLabels[] = {32818, 32819, 32820, 32821};

// Copies `from` over `to` through a temporary file beside `to`, so that a
// failed copy leaves `to` as it was.
bool CopyOver(const std::string& from, const std::string& to) {
  const std::string temporary = platform::TemporaryPathBeside(to);
  std::error_code ec;
  std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(temporary, to, ec);
  if (ec) std::filesystem::remove(temporary, ec);
  return !ec;
}

}  // namespace

CveVideoDialog::CveVideoDialog(wxWindow* parent, HWND owner)
    : wxDialog(parent, 21001, Text(32804), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_owner(owner) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_toolbar = new wxToolBar(this, 741, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT |
                                                                             wxTB_NOICONS | wxTB_NODIVIDER);
  for (int id : kToolCommands) {
    if (!id) {
      m_toolbar->AddSeparator();
      continue;
    }
    m_toolbar->AddTool(id, ToolLabel(id), wxNullBitmap, wxString::FromUTF8(Text(kToolTipBase + id)));
  }
  m_toolbar->Realize();
  sizer->Add(m_toolbar, 0, wxEXPAND);
  m_preview = new wxWindow(this, kIdPreview, wxDefaultPosition, wxSize(400, 300));
  m_preview->SetBackgroundColour(*wxBLACK);
  sizer->Add(m_preview, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 6);
  m_slider = new wxSlider(this, kIdSlider, 0, 0, 1, wxDefaultPosition, wxSize(400, -1));
  sizer->Add(m_slider, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
  auto* grid = new wxFlexGridSizer(2, 4, 4, 8);
  for (int i = 0; i < 4; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(Text(kTextLabels[i]))));
    m_texts[i] = new wxStaticText(this, kIdSelection + i, wxString::FromUTF8(Text(32773)));
    grid->Add(m_texts[i]);
  }
  sizer->Add(grid, 0, wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_save = new wxButton(this, kIdSave, wxString::FromUTF8(Text(32822)));
  m_saveAs = new wxButton(this, kIdSaveAs, wxString::FromUTF8(Text(32823)));
  buttons->Add(m_save, 0, wxRIGHT, 6);
  buttons->Add(m_saveAs, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdClose, wxString::FromUTF8(Text(32824))));
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
  SetSizerAndFit(sizer);
  SetEscapeId(kIdClose);

  Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { Command(e.GetId()); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
    if (m_player && m_player->IsOpen()) m_player->Seek(uint32_t(m_slider->GetValue()));
  });
}

CveVideoDialog::~CveVideoDialog() = default;

int CveVideoDialog::RunTrimMode(const std::string& path) {
  m_file = path;
  m_stayOpen = false;
  if (!EnterTrimMode()) {
    ReportVideoError(m_owner, 0);
    return 0;
  }
  CentreOnParent();
  const int result = ShowModal();
  return m_savedInPlace && result != 0 ? 1 : 0;
}

bool CveVideoDialog::EnterTrimMode() {
  SetTitle(wxString::FromUTF8(TextFormat(32772, std::filesystem::path(m_file).filename().string().c_str())));
  m_player = std::make_unique<CvePreviewPlayer>();
  if (!m_player->Open(m_file, m_preview)) {
    m_player.reset();
    if (!c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)))
      c32SetDLLErrInfo(m_file.c_str(), kErrUnsupported, kErrorModule, 16313, 1, 0);
    return false;
  }
  m_player->SetOnTick([this] { m_slider->SetValue(int(m_player->GetPosition())); });
  m_save->Enable(true);
  m_saveAs->Enable(true);
  UpdateSlider();
  UpdateTexts();
  return true;
}

void CveVideoDialog::UpdateSlider() {
  const int count = int(m_player->FrameCount());
  m_slider->SetRange(0, std::max(1, count - 1));
  m_slider->SetLineSize(1);
  m_slider->SetPageSize(1);
  m_slider->SetValue(int(m_player->GetPosition()));
}

void CveVideoDialog::UpdateTexts() {
  if (!m_player) return;
  const CPreviewMarks& marks = m_player->Marks();
  const double fps = m_player->FramesPerSecond();
  const uint32_t selected = marks.MarkOut() >= marks.MarkIn() ? marks.MarkOut() - marks.MarkIn() + 1 : 0;
  m_texts[0]->SetLabel(wxString::FromUTF8(FormatTimeCode(selected / fps)));
  const uint64_t size = marks.AllSelected() || marks.Count() == 0
                            ? m_player->FileSize()
                            : m_player->FileSize() * selected / marks.Count();
  m_texts[1]->SetLabel(wxString::FromUTF8(FormatByteSize(size, Text(32778), Text(32779), Text(32780))));
  m_texts[2]->SetLabel(wxString::FromUTF8(FormatTimeCode(marks.MarkIn() / fps)));
  m_texts[3]->SetLabel(wxString::FromUTF8(FormatTimeCode(marks.MarkOut() / fps)));
  Layout();
}

void CveVideoDialog::Command(int id) {
  CvePreviewPlayer* player = m_player.get();
  if (id == kIdClose) {
    m_player.reset();
    EndModal(wxID_OK);
    return;
  }
  if (!player) return;
  const uint32_t position = uint32_t(m_slider->GetValue());
  switch (id) {
    case kIdPlay: player->Play(); break;
    case kIdPlaySelection: player->PlaySelection(); break;
    case kIdStop: player->Stop(); break;
    case kIdPrevMark: m_slider->SetValue(int(player->PrevMark(position))); break;
    case kIdPrevFrame:
      player->Stop();
      player->StepBack(position, 1);
      if (position > 0) m_slider->SetValue(int(position - 1));
      break;
    case kIdNextFrame:
      player->Stop();
      player->StepForward(position, 1);
      if (position < player->FrameCount()) m_slider->SetValue(int(position + 1));
      break;
    case kIdNextMark: m_slider->SetValue(int(player->NextMark(position))); break;
    case kIdMarkIn:
      player->Stop();
      player->SetMarkIn(position);
      UpdateTexts();
      break;
    case kIdMarkOut:
      player->Stop();
      player->SetMarkOut(position);
      UpdateTexts();
      break;
    case kIdSave: Save(); break;
    case kIdSaveAs: SaveAs(); break;
    default: break;
  }
}

void CveVideoDialog::SaveAs() {
  if (!m_player->Marks().AllSelected() && !CheckCodecPresent(m_owner, m_file)) return;
  m_player->Stop();
  const std::string format = m_player->GetFormatName();
  if (format.empty()) {
    c32SetDLLErrInfo(m_file.c_str(), kErrUnsupported, kErrorModule, 16313, 2, 0);
    ReportVideoError(m_owner, 0);
    return;
  }
  const std::string chosen = AskSaveName(m_owner, format, PathExtension(m_file), m_file, true);
  if (chosen.empty()) return;
  if (m_player->Marks().AllSelected()) {
    if (chosen != m_file) {
      wxBusyCursor wait;
      if (!CopyOver(m_file, chosen)) {
        c32SetDLLErrInfo(chosen.c_str(), kErrCopy, kErrorModule, 16313, 3, 0);
        ReportVideoError(m_owner, 0);
        return;
      }
    }
    if (!m_stayOpen) Command(kIdClose);
    return;
  }
  SaveRange(chosen);
}

void CveVideoDialog::Save() {
  m_player->Stop();
  if (m_player->Marks().AllSelected()) {
    if (AskBox(m_owner, 32775, MB_YESNO | MB_ICONQUESTION) == IDYES) Command(kIdClose);
    return;
  }
  SaveRange(m_file);
}

void CveVideoDialog::SaveRange(const std::string& target) {
  const uint32_t in = m_player->Marks().MarkIn(), out = m_player->Marks().MarkOut();
  if (in == out && AskBox(m_owner, 32774, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  const uint32_t position = uint32_t(m_slider->GetValue());
  // The file is free while it is written (it may be the target itself).
  m_player->Close();
  const int result = RunInWaitDialog(this, {}, {}, [&](const SaveProgress& progress) {
    return TrimSave(m_file, target, in, out, progress);
  });
  if (result == kSaveFailed) ReportVideoError(m_owner, 0);
  if (result == kSaveDone) {
    if (target == m_file) m_savedInPlace = true;
    if (!m_stayOpen) {
      Command(kIdClose);
      return;
    }
  }
  if (!ReopenPlayer(in, out)) return;
  m_player->Seek(std::min(position, m_player->FrameCount()));
  m_slider->SetValue(int(m_player->GetPosition()));
}

bool CveVideoDialog::ReopenPlayer(uint32_t markIn, uint32_t markOut) {
  if (!m_player->Open(m_file, m_preview)) {
    if (!c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)))
      c32SetDLLErrInfo(m_file.c_str(), kErrUnsupported, kErrorModule, 16313, 4, 0);
    ReportVideoError(m_owner, 0);
    Command(kIdClose);
    return false;
  }
  m_player->RestoreMarks(markIn, markOut);
  UpdateSlider();
  UpdateTexts();
  return true;
}

}  // namespace vmbvideo::ui
