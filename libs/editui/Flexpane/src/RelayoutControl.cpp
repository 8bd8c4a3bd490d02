/*
 * Keeps an owner window's controls in place while its client area changes size. Registration turns
 * a control or a bare rectangle into a record of a style and four margins, either given by the
 * caller or measured against the client rectangle captured at construction. RelayoutAllCtrl walks
 * the records, has LayoutRect work out a rectangle from style, margins and present client size,
 * and moves the window there. The owner should therefore have its starting size when the object is
 * made, and RelayoutAllCtrl must run after each size change. Objects live on the heap and end
 * through DestroyRelayoutControl.
 */
#include "Flexpane/RelayoutControl.h"

#include <algorithm>

#include <wx/wupdlock.h>

namespace {

// Control number of the hidden windows that stand for registered areas.
constexpr int kPlaceholderId = 100;

CRect ClientRectOf(const wxWindow* w) {
  const wxSize s = w->GetClientSize();
  return CRect(0, 0, s.x, s.y);
}

// Where `wnd` lies in `owner`'s client coordinates.
CRect RectInOwner(const wxWindow* owner, const wxWindow* wnd) {
  // GetRect is relative to the direct parent, so a control nested in a panel goes through screen
  // coordinates to reach the owner's system. PlaceInOwner makes the same trip backwards.
  const wxRect r = wnd->GetRect();
  if (wnd->GetParent() == owner) return CRect::FromWx(r);
  const wxPoint p = owner->ScreenToClient(wnd->GetParent()->ClientToScreen(r.GetPosition()));
  return CRect(p.x, p.y, p.x + r.width, p.y + r.height);
}

void PlaceInOwner(const wxWindow* owner, wxWindow& wnd, const CRect& r) {
  wxPoint p(r.left, r.top);
  if (wnd.GetParent() != owner && wnd.GetParent())
    p = wnd.GetParent()->ScreenToClient(owner->ClientToScreen(p));
  // Without the flag wxWidgets takes -1 as a default value, not as a real coordinate, and a
  // control due at x = -1 would be misplaced.
  wnd.SetSize(p.x, p.y, r.Width(), r.Height(), wxSIZE_ALLOW_MINUS_ONE);
}

}  // namespace

std::map<wxWindow*, CRelayoutControl*>& CRelayoutControl::UserMap() {
  static std::map<wxWindow*, CRelayoutControl*> map;
  return map;
}

int CRelayoutControl::CreateRelayoutControl(wxWindow* owner, CRelayoutControl*& out, int mapFlag) {
  out = nullptr;
  // The object owns itself from here: DestroyRelayoutControl frees it.
  auto* object = new CRelayoutControl(owner);
  // The map holds one object per owner, so a later mapped object takes over the entry. With
  // mapFlag 0 get_RelayoutControl cannot find the object, and the caller has to keep the pointer.
  if (mapFlag) UserMap()[owner] = object;
  out = object;
  return 1;
}

int CRelayoutControl::get_RelayoutControl(wxWindow* owner, CRelayoutControl*& out) {
  auto it = UserMap().find(owner);
  if (it == UserMap().end()) return 0;
  out = it->second;
  return 1;
}

int CRelayoutControl::DestroyRelayoutControl(wxWindow*) {
  delete this;
  return 1;
}

CRelayoutControl::CRelayoutControl(wxWindow* owner) : m_owner(owner) {
  if (owner) m_initialClient = ClientRectOf(owner);
}

CRelayoutControl::~CRelayoutControl() {
  auto& map = UserMap();
  for (auto it = map.begin(); it != map.end();) {
    // erase returns the following iterator, so the loop does not step on from a removed entry.
    it = it->second == this ? map.erase(it) : std::next(it);
  }
  for (auto& placeholder : m_placeholders) {
    if (wxWindow* w = placeholder.get()) w->Destroy();
  }
}

void CRelayoutControl::AddRecord(wxWindow* wnd, LAYOUT_STYLE style, const CRect* margins) {
  RELAYOUT_DATA data;
  data.style = style;
  data.wnd = wnd;
  if (margins) {
    data.left = margins->left;
    data.top = margins->top;
    data.right = margins->right;
    data.bottom = margins->bottom;
  } else if (wnd && m_owner) {
    // Example: in an initial area of 400 x 300, a control at (300, 260)-(380, 290) gets margins
    // 300, 260, 20 and 10. Style 3 in a 500 x 350 area then places it at (400, 310)-(480, 340).
    const flexpane::Margins m = flexpane::MeasureMargins(RectInOwner(m_owner, wnd), m_initialClient);
    data.left = m.left;
    data.top = m.top;
    data.right = m.right;
    data.bottom = m.bottom;
  }
  // A null window, such as an id that was not found, is recorded too; the next relayout that runs
  // drops it.
  m_records.push_back(data);
}

void CRelayoutControl::RegisterCtrl(wxWindow* wnd, LAYOUT_STYLE style, const CRect* margins) {
  AddRecord(wnd, style, margins);
}

void CRelayoutControl::RegisterCtrl(UINT id, LAYOUT_STYLE style, const CRect* margins) {
  AddRecord(m_owner ? m_owner->FindWindow(static_cast<long>(id)) : nullptr, style, margins);
}

// The pointer is stored and written through on relayout, so the caller's RECT must outlive its
// record. Registering also lays out all earlier records at once.
void CRelayoutControl::RegisterCtrl(RECT* rect, LAYOUT_STYLE style, const CRect* margins) {
  if (!rect || !m_owner) return;
  // A hidden child stands for the area, so that the record has a window
  // like every other. Explicit margins are taken as given.
  auto* placeholder = new wxWindow(m_owner, kPlaceholderId, wxPoint(rect->left, rect->top),
                                   wxSize(rect->right - rect->left, rect->bottom - rect->top));
  placeholder->Hide();
  m_placeholders.emplace_back(placeholder);
  RELAYOUT_DATA data;
  data.style = style;
  data.wnd = placeholder;
  data.rect = rect;
  const flexpane::Margins m =
      margins ? flexpane::Margins{margins->left, margins->top, margins->right, margins->bottom}
              : flexpane::MeasureMargins(*rect, m_initialClient);
  data.left = m.left;
  data.top = m.top;
  data.right = m.right;
  data.bottom = m.bottom;
  m_records.push_back(data);
  RelayoutAllCtrl();
}

void CRelayoutControl::RegisterAllCtrl(wxWindow* parent, LAYOUT_STYLE style) {
  if (!parent) return;
  for (wxWindow* child : parent->GetChildren()) {
    if (child->GetParent() == parent && !child->IsTopLevel()) RegisterCtrl(child, style);
  }
}

CRelayoutControl::RELAYOUT_DATA* CRelayoutControl::FirstOf(wxWindow* wnd) {
  for (auto& r : m_records) {
    if (r.wnd.get() == wnd) return &r;
  }
  return nullptr;
}

// In and out: data.wnd is the search key, and on a match the first record for that window
// overwrites all of data.
int CRelayoutControl::FindRegisterdCtrl(RELAYOUT_DATA& data) const {
  for (const auto& r : m_records) {
    if (r.wnd.get() == data.wnd.get()) {
      data = r;
      return 1;
    }
  }
  return 0;
}

int CRelayoutControl::ModifyRegisteredCtrl(wxWindow* wnd, LAYOUT_STYLE style) {
  RELAYOUT_DATA* r = wnd ? FirstOf(wnd) : nullptr;
  if (!r) return 0;
  r->style = style;
  return 1;
}

int CRelayoutControl::ModifyRegisteredCtrl(UINT id, LAYOUT_STYLE style) {
  return ModifyRegisteredCtrl(m_owner ? m_owner->FindWindow(static_cast<long>(id)) : nullptr, style);
}

int CRelayoutControl::ModifyRegisteredCtrl(RECT* rect, LAYOUT_STYLE style) {
  for (auto& r : m_records) {
    // Areas are matched by the address of the caller's RECT, not by its coordinates, which change
    // as the area moves.
    if (rect && r.rect == rect) {
      r.style = style;
      return 1;
    }
  }
  return 0;
}

void CRelayoutControl::UnRegisterCtrl(wxWindow* wnd) {
  if (!wnd) return;
  auto it = std::find_if(m_records.begin(), m_records.end(),
                         [&](const RELAYOUT_DATA& r) { return r.wnd.get() == wnd; });
  if (it != m_records.end()) m_records.erase(it);
}

void CRelayoutControl::UnRegisterCtrl(UINT id) {
  if (m_owner) UnRegisterCtrl(m_owner->FindWindow(static_cast<long>(id)));
}

// Only the records go; the hidden placeholder windows stay until the destructor destroys them.
void CRelayoutControl::UnRegisterAllCtrl() { m_records.clear(); }

int CRelayoutControl::get_RegCtrlOffsetRect(wxWindow* wnd, CRect& out) {
  RELAYOUT_DATA probe;
  probe.wnd = wnd;
  if (!wnd || !FindRegisterdCtrl(probe)) return 0;
  out = CRect(probe.left, probe.top, probe.right, probe.bottom);
  return 1;
}

int CRelayoutControl::get_RegCtrlOffsetRect(UINT id, CRect& out) {
  return get_RegCtrlOffsetRect(m_owner ? m_owner->FindWindow(static_cast<long>(id)) : nullptr, out);
}

void CRelayoutControl::LayoutCtrl(LAYOUT_STYLE style, wxWindow& wnd, CRect margins,
                                  const CRect& client, CRect* result) {
  // Fixed-size styles keep the size the window has now, not the one it had when registered.
  const wxSize size = wnd.GetSize();
  const flexpane::Margins m{margins.left, margins.top, margins.right, margins.bottom};
  RECT r{};
  if (!flexpane::LayoutRect(static_cast<int>(style), m, SIZE{client.Width(), client.Height()},
                            SIZE{m_initialClient.Width(), m_initialClient.Height()},
                            SIZE{size.x, size.y}, r))
    return;
  PlaceInOwner(m_owner, wnd, r);
  if (result) *result = r;
}

void CRelayoutControl::RelayoutAllCtrl() {
  if (!m_relayout || !m_owner) return;
  // One batch: the owner repaints once, after every control has moved.
  wxWindowUpdateLocker batch(m_owner);
  for (size_t i = 0; i < m_records.size();) {
    RELAYOUT_DATA& rec = m_records[i];
    wxWindow* wnd = rec.wnd.get();
    if (!wnd) {
      // The index stays put, because the erase moves the next record into this slot; rec is no
      // longer valid afterwards.
      m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
    if (!flexpane::IsLayoutStyle(rec.style)) continue;  // no operation for it: left in place
    const CRect client = ClientRectOf(m_owner);
    CRect placed;
    LayoutCtrl(rec.style, *wnd, CRect(rec.left, rec.top, rec.right, rec.bottom), client, &placed);
    if (rec.rect) {
      RECT uncovered{};
      // The old area must be compared before it is overwritten below. If (300, 260)-(380, 290)
      // moves 20 to the right, only the strip from x = 300 to 320 is erased; after a diagonal move
      // the whole old rectangle is.
      if (flexpane::SubtractRect(uncovered, *rec.rect, placed))
        m_owner->RefreshRect(CRect(uncovered).ToWx(), true);
      *rec.rect = placed;
      m_owner->RefreshRect(placed.ToWx(), false);
    }
  }
}
