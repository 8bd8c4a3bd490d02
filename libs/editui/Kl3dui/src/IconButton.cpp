#include "Kl3dui/IconButton.h"

#include <charconv>

#include "platform/ResourceUi.h"

// The toolkit creates the buttons of a template by this class name.
wxClassInfo CIconButton::ms_classInfo(wxT("KL32IconBtn"), &wxButton::ms_classInfo, nullptr,
                                      int(sizeof(CIconButton)), CIconButton::wxCreateObject);
wxClassInfo* CIconButton::GetClassInfo() const { return &CIconButton::ms_classInfo; }
wxObject* CIconButton::wxCreateObject() { return new CIconButton; }
wxClassInfo CIconToggle::ms_classInfo(wxT("KL32IconToggle"), &wxToggleButton::ms_classInfo, nullptr,
                                      int(sizeof(CIconToggle)), CIconToggle::wxCreateObject);
wxClassInfo* CIconToggle::GetClassInfo() const { return &CIconToggle::ms_classInfo; }
wxObject* CIconToggle::wxCreateObject() { return new CIconToggle; }

namespace {

constexpr int kLargestCell = 256;

// A whole number without sign at the start of `text`, and the rest.
bool TakeNumber(std::string_view& text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || next == text.data() || value < 0) return false;
  text.remove_prefix(size_t(next - text.data()));
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Every icon button and toggle inside `window`, shown with `resources`.
int ShowCells(wxWindow* window, HINSTANCE resources) {
  int shown = 0;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* button = dynamic_cast<CIconButton*>(child)) shown += button->ShowCell(resources);
    if (auto* toggle = dynamic_cast<CIconToggle*>(child)) shown += toggle->ShowCell(resources);
    shown += ShowCells(child, resources);
  }
  return shown;
}

}  // namespace

std::optional<ICONCELL> ParseIconCell(std::string_view text) {
  long long id = 0, v[4] = {};
  if (!TakeNumber(text, id) || id > 0xFFFF || !TakeChar(text, ';')) return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !TakeChar(text, ',')) return std::nullopt;
    if (!TakeNumber(text, v[i]) || v[i] > 0x7FFF) return std::nullopt;
  }
  if (!text.empty() || v[2] < 1 || v[3] < 1 || v[2] > kLargestCell || v[3] > kLargestCell)
    return std::nullopt;
  return ICONCELL{UINT(id), int(v[0]), int(v[1]), int(v[2]), int(v[3])};
}

namespace {

// Puts the cell that `cellText` (the button's text the first time) names
// on the button.
bool ShowCellOn(wxAnyButton& button, wxString& cellText, HINSTANCE resources) {
  if (cellText.empty()) cellText = button.GetLabel();
  const std::optional<ICONCELL> cell = ParseIconCell(cellText.utf8_string());
  if (!cell) return false;
  const wxBitmap bitmap = platform::LoadResourceBitmap(resources, cell->bitmap);
  const wxRect rect(cell->x, cell->y, cell->width, cell->height);
  if (!bitmap.IsOk() || !wxRect(bitmap.GetSize()).Contains(rect)) return false;
  // The picture first: a button that still has its text gets the picture
  // beside it, which then stays alone when the text goes.
  button.SetBitmap(bitmap.GetSubBitmap(rect));
  button.SetLabel(wxString());
  return true;
}

}  // namespace

bool CIconButton::ShowCell(HINSTANCE resources) { return ShowCellOn(*this, m_cellText, resources); }
bool CIconToggle::ShowCell(HINSTANCE resources) { return ShowCellOn(*this, m_cellText, resources); }

int AttachIconButtons(wxWindow* dialog, HINSTANCE resources) {
  return dialog ? ShowCells(dialog, resources) : 0;
}
