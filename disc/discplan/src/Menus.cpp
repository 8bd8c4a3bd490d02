/*
 * Implements in-memory records for menus, buttons, play lists and disc information, which callers
 * fill and read back through COM interfaces. A menu creates its own buttons and a play list its
 * own items; each container holds one reference per entry and releases it in its destructor.
 * Buttons are found by position or by GUID, and the GUID lookup feeds the numbering, role and
 * timeout calls. Getters that return a button or item lend the pointer without adding a reference,
 * so it must not outlive its container unless the caller calls AddRef.
 */
#include "Menus.h"

#include <algorithm>
#include <new>

namespace discplan {

// ---- buttons ---------------------------------------------------------------

void* KXButton::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXButton)) return static_cast<IKXButton*>(this);
  // Lookup leaves counted as it came for the main interface and clears it for the other interfaces
  // and for an unknown IID. The Lookup methods below keep the same rule.
  counted = false;
  if (IsEqualIID(riid, IID_IKXButtonCommand)) return static_cast<IKXButtonCommand*>(this);
  // This interface is implemented by the identity_ member, not by a base class, so the pointer
  // leads into the button and dies with it.
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}

// Null outputs are skipped, so a caller can ask for just some of the four values.
static HRESULT PutRect(const std::array<LONG, 4>& r, LONG* a, LONG* b, LONG* c, LONG* d) {
  LONG* out[4] = {a, b, c, d};
  for (size_t i = 0; i < 4; ++i) {
    if (out[i] != nullptr) *out[i] = r[i];
  }
  return S_OK;
}
HRESULT KXButton::SetRect1(LONG a, LONG b, LONG c, LONG d) {
  rect1_ = {a, b, c, d};
  return S_OK;
}
HRESULT KXButton::SetRect2(LONG a, LONG b, LONG c, LONG d) {
  rect2_ = {a, b, c, d};
  return S_OK;
}
HRESULT KXButton::GetRect1(LONG* a, LONG* b, LONG* c, LONG* d) { return PutRect(rect1_, a, b, c, d); }
HRESULT KXButton::GetRect2(LONG* a, LONG* b, LONG* c, LONG* d) { return PutRect(rect2_, a, b, c, d); }

HRESULT KXButton::SetVcdButtonNumber(LONG number) {
  // -1 takes the number away again. 0 and 131 are refused, and the old number then stays.
  if (number != -1 && (number < 1 || number > kMaxVcdButtonNumber)) return E_INVALIDARG;
  vcdNumber_ = number;
  return S_OK;
}

HRESULT KXButton::SetCommand(const BYTE* command) {
  // Null is a valid argument here and resets the command to eight zero bytes; otherwise eight
  // readable bytes are required.
  if (command == nullptr) {
    command_.fill(0);
  } else {
    std::memcpy(command_.data(), command, command_.size());
  }
  return S_OK;
}

HRESULT KXButton::GetCommand(BYTE* command) {
  if (command == nullptr) return E_FAIL;
  // Always writes the full eight bytes, whether or not a command was set.
  std::memcpy(command, command_.data(), command_.size());
  return S_OK;
}

// ---- menus -----------------------------------------------------------------

KXMenu::~KXMenu() {
  // Gives back the references taken in AddButton and CreateNavigationButton. The navigation and
  // timeout pointers hold none, so they need no release.
  for (KXButton* b : buttons_) b->Release();
}

void* KXMenu::Lookup(REFIID riid, bool& counted) {
  // One IKXMenu pointer answers for all three IIDs, so the methods that callers of each version
  // expect must keep their places in that interface.
  if (IsEqualIID(riid, IID_IKXMenu) || IsEqualIID(riid, IID_IKXMenu2) || IsEqualIID(riid, IID_IKXMenu3)) {
    return static_cast<IKXMenu*>(this);
  }
  counted = false;
  if (IsEqualIID(riid, IID_IKXButtonList) || IsEqualIID(riid, IID_IKXButtonList2)) {
    return static_cast<IKXButtonList*>(this);
  }
  if (IsEqualIID(riid, IID_IKXPgcCommands)) return static_cast<IKXPgcCommands*>(&commands_);
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}

HRESULT KXMenu::CopyPath(const PathField& field, char* buffer) {
  if (buffer == nullptr) return E_FAIL;
  field.CopyTo(buffer);
  return S_OK;
}
HRESULT KXMenu::PutByte(BYTE* out, BYTE value) {
  if (out == nullptr) return E_FAIL;
  *out = value;
  return S_OK;
}
HRESULT KXMenu::PutButton(IKXButton** out, KXButton* button) {
  // Only a null out pointer fails. An unset slot gives S_OK with a null button, so callers must
  // test the pointer as well.
  if (out == nullptr) return E_FAIL;
  *out = button;
  return S_OK;
}

HRESULT KXMenu::SetStillImage(const char* path) {
  if (path == nullptr) return E_INVALIDARG;
  return still_.Set(path);
}

HRESULT KXMenu::SetMotionMenuEx(const char* path, LONG p, LONG q) {
  // The path goes first: if it is refused, p_ and q_ keep their old values and still match the old
  // path.
  const HRESULT hr = motion_.Set(path);
  if (FAILED(hr)) return hr;
  p_ = p;
  q_ = q;
  return S_OK;
}
HRESULT KXMenu::GetMotionMenuEx(char* buffer, LONG* p, LONG* q) {
  if (buffer == nullptr) return E_FAIL;
  motion_.CopyTo(buffer);
  // The two numbers are optional outputs; only the path buffer is required.
  if (p != nullptr) *p = p_;
  if (q != nullptr) *q = q_;
  return S_OK;
}

// Colour entries 0-3; any other index is refused instead of writing past
// the table.
HRESULT KXMenu::SetColour(std::array<Colour, 4>& table, LONG index, COLORREF colour, BYTE contrast) {
  if (index < 0 || index >= static_cast<LONG>(table.size())) return E_INVALIDARG;
  // Only the low four bits of the contrast are kept, so 0x1F is stored as 0x0F.
  table[static_cast<size_t>(index)] = {colour, static_cast<BYTE>(contrast & 0x0F)};
  return S_OK;
}
HRESULT KXMenu::GetColour(const std::array<Colour, 4>& table, LONG index, COLORREF* colour, BYTE* contrast) {
  // The range is checked before the cast, since a negative index would turn into a huge size_t.
  if (index < 0 || index >= static_cast<LONG>(table.size())) return E_INVALIDARG;
  const Colour& c = table[static_cast<size_t>(index)];
  if (colour != nullptr) *colour = c.value;
  if (contrast != nullptr) *contrast = c.contrast;
  return S_OK;
}
HRESULT KXMenu::GetColourRgb(const std::array<Colour, 4>& table, LONG index, BYTE* c0, BYTE* c1, BYTE* c2) {
  COLORREF value = 0;
  // Goes through GetColour for its index check; on failure the three outputs are left untouched.
  const HRESULT hr = GetColour(table, index, &value, nullptr);
  if (FAILED(hr)) return hr;
  // COLORREF keeps red in the lowest byte: 0x00112233 gives c0 = 0x33, c1 = 0x22 and c2 = 0x11.
  if (c0 != nullptr) *c0 = static_cast<BYTE>(value & 0xFF);
  if (c1 != nullptr) *c1 = static_cast<BYTE>((value >> 8) & 0xFF);
  if (c2 != nullptr) *c2 = static_cast<BYTE>((value >> 16) & 0xFF);
  return S_OK;
}
HRESULT KXMenu::SetSelectionColour(LONG index, COLORREF colour, BYTE contrast) {
  return SetColour(selection_, index, colour, contrast);
}
HRESULT KXMenu::SetActionColour(LONG index, COLORREF colour, BYTE contrast) {
  return SetColour(action_, index, colour, contrast);
}
HRESULT KXMenu::GetSelectionColourRgb(LONG index, BYTE* c0, BYTE* c1, BYTE* c2) {
  return GetColourRgb(selection_, index, c0, c1, c2);
}
HRESULT KXMenu::GetSelectionColour(LONG index, COLORREF* colour, BYTE* contrast) {
  return GetColour(selection_, index, colour, contrast);
}
HRESULT KXMenu::GetActionColourRgb(LONG index, BYTE* c0, BYTE* c1, BYTE* c2) {
  return GetColourRgb(action_, index, c0, c1, c2);
}
HRESULT KXMenu::GetActionColour(LONG index, COLORREF* colour, BYTE* contrast) {
  return GetColour(action_, index, colour, contrast);
}

HRESULT KXMenu::AddButton(LONG r1a, LONG r1b, LONG r1c, LONG r1d, LONG r2a, LONG r2b, LONG r2c, LONG r2d, BYTE flag,
                          GUID* guid) {
  auto* b = new (std::nothrow) KXButton;
  if (b == nullptr) return E_OUTOFMEMORY;
  // This is the list's reference, which ~KXMenu releases.
  b->AddRef();
  b->SetRect1(r1a, r1b, r1c, r1d);
  b->SetRect2(r2a, r2b, r2c, r2d);
  b->SetFlag(flag);
  buttons_.push_back(b);
  // The GUID is the caller's handle to the new button for FindButton, ButtonRole and the VCD
  // number calls.
  CopyGuid(&b->Guid(), guid);
  return S_OK;
}

HRESULT KXMenu::GetButton(LONG index, IKXButton** button) {
  // A null output and a bad index give the same E_FAIL, unlike KXPlayList::GetItem, which tells
  // them apart.
  if (button == nullptr || index < 0 || index >= ButtonCount()) return E_FAIL;
  KXButton* b = buttons_[static_cast<size_t>(index)];
  if (b == nullptr) return E_FAIL;
  *button = b;
  return S_OK;
}

// Returns a borrowed pointer, or null for a null or unknown GUID; callers need not check the GUID
// first.
KXButton* KXMenu::ButtonWithGuid(const GUID* guid) const {
  if (guid == nullptr) return nullptr;
  KXButton* found = nullptr;
  for (KXButton* b : buttons_) {
    if (b->Guid() == *guid) found = b;  // the last match
  }
  return found;
}

HRESULT KXMenu::FindButton(const GUID* guid, IKXButton** button) {
  KXButton* b = ButtonWithGuid(guid);
  if (b == nullptr) return E_FAIL;
  // With a null output the call still works as a test of whether the button exists. On failure the
  // output is not written.
  if (button != nullptr) *button = b;
  return S_OK;
}

LONG KXMenu::IndexOfButton(IKXButton* button) {
  // Buttons are compared by GUID, not by address, so the pointer passed in need not be the one
  // stored.
  const GUID* guid = ObjectGuidOf(button);
  if (guid == nullptr) return -1;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // Stops at the first match, whereas ButtonWithGuid keeps the last; the results differ only if
    // two buttons share a GUID.
    if (buttons_[i]->Guid() == *guid) return static_cast<LONG>(i);
  }
  return -1;
}

HRESULT KXMenu::SetVcdButtonNumberOf(const GUID* guid, LONG number) {
  KXButton* b = ButtonWithGuid(guid);
  if (b == nullptr) return E_FAIL;
  return b->SetVcdButtonNumber(number);
}

LONG KXMenu::GetVcdButtonNumberOf(const GUID* guid) {
  KXButton* b = ButtonWithGuid(guid);
  // -1 stands both for an unknown button and for one without a number.
  return b ? b->GetVcdButtonNumber() : -1;
}

LONG KXMenu::ButtonRole(const GUID* guid, LONG* number) {
  KXButton* b = ButtonWithGuid(guid);
  if (b == nullptr) return kButtonAbsent;
  // Navigation roles are tested before the number, so a next button that also has VCD number 5
  // reports kButtonNext and leaves the number output alone.
  if (b == next_) return kButtonNext;
  if (b == previous_) return kButtonPrevious;
  if (b == defaultPlay_) return kButtonDefaultPlay;
  if (b == return_) return kButtonReturn;
  const LONG n = b->GetVcdButtonNumber();
  // Written before the -1 test: a plain button without a number reports kButtonAbsent and sets the
  // output to -1, while an unknown GUID leaves it untouched.
  if (number != nullptr) *number = n;
  return n == -1 ? kButtonAbsent : kButtonNumbered;
}

// The caller passes the role's member as slot, so one routine serves all four roles. The slot is
// set only after the button is in the list.
HRESULT KXMenu::CreateNavigationButton(KXButton*& slot, GUID* guid) {
  auto* b = new (std::nothrow) KXButton;
  if (b == nullptr) return E_OUTOFMEMORY;
  b->AddRef();
  // Only the second rectangle gets a placeholder; the first stays all zero.
  b->SetRect2(1, 1, 1, 1);
  buttons_.push_back(b);
  slot = b;
  CopyGuid(&b->Guid(), guid);
  return S_OK;
}

HRESULT KXMenu::SetTimeoutButton(const GUID* guid) {
  // The button must already be in this menu. A null or unknown GUID clears the timeout button and
  // still returns S_OK.
  timeout_ = ButtonWithGuid(guid);
  return S_OK;
}

// ---- play lists ------------------------------------------------------------

void* KXPlayItem::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXPlayItem) || IsEqualIID(riid, IID_IKXPlayItem2)) {
    return static_cast<IKXPlayItem*>(this);
  }
  counted = false;
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}
HRESULT KXPlayItem::SetTarget(const GUID* target, DWORD flags) {
  if (target == nullptr) return E_INVALIDARG;
  target_ = *target;
  flags_ = flags;
  return S_OK;
}
HRESULT KXPlayItem::GetTarget(GUID* target, DWORD* flags) {
  CopyGuid(&target_, target);
  if (flags != nullptr) *flags = flags_;
  return S_OK;
}
HRESULT KXPlayItem::SetTargetNumber(LONG number, DWORD flags) {
  if (number == 0) return E_INVALIDARG;
  // Clearing the GUID keeps an earlier GUID target from showing beside the number: GetTarget then
  // returns GUID_NULL.
  target_ = GUID_NULL;
  number_ = number;
  flags_ = flags;
  return S_OK;
}
HRESULT KXPlayItem::GetTargetNumber(LONG* number, DWORD* flags) {
  if (number != nullptr) *number = number_;
  if (flags != nullptr) *flags = flags_;
  return S_OK;
}

KXPlayList::KXPlayList(const GUID* menu, const GUID* button) {
  // A null argument leaves that GUID all zero, so a list can be made without a menu or a button.
  if (menu != nullptr) menu_ = *menu;
  if (button != nullptr) button_ = *button;
}

KXPlayList::~KXPlayList() {
  // Matches the AddRef in Append.
  for (KXPlayItem* item : items_) item->Release();
}

void* KXPlayList::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXPlayList) || IsEqualIID(riid, IID_IKXPlayList2)) {
    return static_cast<IKXPlayList*>(this);
  }
  counted = false;
  if (IsEqualIID(riid, IID_IKXExtraPgcList)) return static_cast<IKXExtraPgcList*>(&extra_);
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}

HRESULT KXPlayList::GetMenuGuid(GUID* guid) {
  CopyGuid(&menu_, guid);
  return S_OK;
}
HRESULT KXPlayList::GetButtonGuid(GUID* guid) {
  CopyGuid(&button_, guid);
  return S_OK;
}

HRESULT KXPlayList::Append(KXPlayItem* item) {
  // Append takes the list's reference itself, so AddItem and AddItemByNumber pass a freshly made
  // item and do not release it.
  item->AddRef();
  items_.push_back(item);
  return S_OK;
}

HRESULT KXPlayList::AddItem(const GUID* target, DWORD flags) {
  if (target == nullptr) return E_INVALIDARG;
  auto* item = new (std::nothrow) KXPlayItem;
  if (item == nullptr) return E_OUTOFMEMORY;
  // The result can be ignored because the null target, its one failure, was ruled out above.
  item->SetTarget(target, flags);
  return Append(item);
}

HRESULT KXPlayList::AddItemByNumber(LONG number, DWORD flags) {
  // 0 is refused before allocating, so SetTargetNumber below cannot fail.
  if (number == 0) return E_INVALIDARG;
  auto* item = new (std::nothrow) KXPlayItem;
  if (item == nullptr) return E_OUTOFMEMORY;
  item->SetTargetNumber(number, flags);
  return Append(item);
}

HRESULT KXPlayList::GetItem(LONG index, IKXPlayItem** item) {
  // The index is checked first: a bad index gives E_INVALIDARG even when the output is null, and a
  // null output with a good index gives E_FAIL.
  if (index < 0 || index >= ItemCount()) return E_INVALIDARG;
  if (item == nullptr || items_[static_cast<size_t>(index)] == nullptr) return E_FAIL;
  *item = items_[static_cast<size_t>(index)];
  return S_OK;
}

HRESULT KXPlayList::GetItemEx(LONG index, IKXPlayItem** item) { return GetItem(index, item); }

// ---- disc information --------------------------------------------------------

void* KXDiscInfo::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXDiscInfo)) return static_cast<IKXDiscInfo*>(this);
  counted = false;
  if (IsEqualIID(riid, IID_IKXDiscInfoEdit)) return static_cast<IKXDiscInfoEdit*>(this);
  if (IsEqualIID(riid, IID_IKXObjectId)) return static_cast<IKXObjectId*>(&identity_);
  return nullptr;
}

HRESULT KXDiscInfo::GetInfoTimeStamp(WORD* values) {
  if (values == nullptr) return E_FAIL;
  // The caller's array must have room for every element of stamp_, as no length is passed.
  std::copy(stamp_.begin(), stamp_.end(), values);
  return S_OK;
}

}  // namespace discplan
