/*
 * Declares the objects whose state backs several COM interfaces: setters store values and getters
 * copy them out, with the simplest written inline. Every object carries a KXIdentity, and links
 * between objects are kept as GUIDs, as when a play list names its menu and button. Ownership is
 * different: menus and play lists hold counted pointers to their entries and release them on
 * destruction. A menu's role pointers refer into its own button list, so a button has to be
 * created there before it can have a role.
 */
#pragma once
// Menus with their buttons, play lists with their items, and the disc
// information record.

#include <array>
#include <vector>

#include "ContentObject.h"
#include "Titles.h"

namespace discplan {

// One button of a menu: two rectangles, a flag, an eight-byte command and two unrelated numbers.
// KXMenu creates it and fills in its first values.
class KXButton final : public KXRefCounted, public IKXButton, public IKXButtonCommand {
 public:
  KX_IUNKNOWN(IKXButton)
  HRESULT SetRect1(LONG a, LONG b, LONG c, LONG d) override;
  HRESULT SetRect2(LONG a, LONG b, LONG c, LONG d) override;
  HRESULT GetRect1(LONG* a, LONG* b, LONG* c, LONG* d) override;
  HRESULT GetRect2(LONG* a, LONG* b, LONG* c, LONG* d) override;
  HRESULT SetFlag(BYTE flag) override { flag_ = flag; return S_OK; }
  // Any nonzero flag reads as true; a flag set to 4 comes back as 1, not 4.
  BOOL IsFlagSet() override { return flag_ != 0; }
  HRESULT SetVcdButtonNumber(LONG number) override;
  LONG GetVcdButtonNumber() override { return vcdNumber_; }
  HRESULT SetCommand(const BYTE* command) override;
  HRESULT GetCommand(BYTE* command) override;
  // Takes any value unchecked and does not touch the VCD number, which has its own setter and
  // range.
  HRESULT SetButtonNumber(LONG number) override { number_ = number; return S_OK; }

  // This is the key by which KXMenu finds a button, so it must stay the same once the button is in
  // a list.
  const GUID& Guid() { return *identity_.GetGuid(); }
  // The VCD selection table has 130 entries: numbers 1-130, or -1 for none.
  static constexpr LONG kMaxVcdButtonNumber = 130;

 private:
  void* Lookup(REFIID riid, bool& counted);
  KXIdentity identity_;
  std::array<LONG, 4> rect1_{}, rect2_{};
  BYTE flag_ = 0;
  // All zero at first; SetCommand with null brings this state back.
  std::array<BYTE, 8> command_{};
  LONG number_ = -1;
  // While this is -1, ButtonRole reports a button without a navigation role as absent.
  LONG vcdNumber_ = -1;
};

// A menu with its media paths, colours and buttons. The PGC calls are passed on to commands_,
// while the button calls work on buttons_ and the role pointers.
class KXMenu final : public KXRefCounted, public IKXMenu, public IKXButtonList {
 public:
  ~KXMenu() override;
  KX_IUNKNOWN(IKXMenu)

  HRESULT SetPgcLanguage(WORD language) override { return commands_.SetPgcLanguage(language); }
  HRESULT SetPgcFlag(BYTE flag) override { return commands_.SetPgcFlag(flag); }
  HRESULT GetPgcLanguage(WORD* language) override { return commands_.GetPgcLanguage(language); }
  HRESULT GetPgcFlag(BYTE* flag) override { return commands_.GetPgcFlag(flag); }

  HRESULT SetStillImage(const char* path) override;
  // Sets the path alone and leaves p_ and q_ from an earlier SetMotionMenuEx in place.
  HRESULT SetMotionMenu(const char* path) override { return motion_.Set(path); }
  HRESULT SetHighlightImage(const char* path) override { return highlight_.Set(path); }
  HRESULT SetBackgroundAudio(const char* path) override { return audio_.Set(path); }
  // The M values are stored as given, with no range check, so these five setters cannot fail.
  HRESULT SetM1(BYTE value) override { m1_ = value; return S_OK; }
  HRESULT SetM2(BYTE value) override { m2_ = value; return S_OK; }
  HRESULT SetM3(BYTE value) override { m3_ = value; return S_OK; }
  HRESULT SetM4(BYTE value) override { m4_ = value; return S_OK; }
  HRESULT SetM5(BYTE value) override { m5_ = value; return S_OK; }
  HRESULT SetSelectionColour(LONG index, COLORREF colour, BYTE contrast) override;
  HRESULT SetActionColour(LONG index, COLORREF colour, BYTE contrast) override;
  HRESULT GetStillImage(char* buffer) override { return CopyPath(still_, buffer); }
  HRESULT GetMotionMenu(char* buffer) override { return CopyPath(motion_, buffer); }
  HRESULT GetHighlightImage(char* buffer) override { return CopyPath(highlight_, buffer); }
  HRESULT GetBackgroundAudio(char* buffer) override { return CopyPath(audio_, buffer); }
  HRESULT GetM1(BYTE* value) override { return PutByte(value, m1_); }
  HRESULT GetM2(BYTE* value) override { return PutByte(value, m2_); }
  HRESULT GetM3(BYTE* value) override { return PutByte(value, m3_); }
  HRESULT GetM4(BYTE* value) override { return PutByte(value, m4_); }
  HRESULT GetM5(BYTE* value) override { return PutByte(value, m5_); }
  HRESULT GetSelectionColourRgb(LONG index, BYTE* c0, BYTE* c1, BYTE* c2) override;
  HRESULT GetSelectionColour(LONG index, COLORREF* colour, BYTE* contrast) override;
  HRESULT GetActionColourRgb(LONG index, BYTE* c0, BYTE* c1, BYTE* c2) override;
  HRESULT GetActionColour(LONG index, COLORREF* colour, BYTE* contrast) override;
  // Returns the value itself rather than an HRESULT; -1 is what comes back before a value is set.
  LONG GetS1() override { return s1_; }
  HRESULT SetS1(LONG value) override { s1_ = value; return S_OK; }
  LONG GetS2() override { return s2_; }
  HRESULT SetS2(LONG value) override { s2_ = value; return S_OK; }
  HRESULT SetMotionMenuEx(const char* path, LONG p, LONG q) override;
  HRESULT GetMotionMenuEx(char* buffer, LONG* p, LONG* q) override;

  // IKXButtonList
  HRESULT AddButton(LONG r1a, LONG r1b, LONG r1c, LONG r1d, LONG r2a, LONG r2b, LONG r2c, LONG r2d, BYTE flag,
                    GUID* guid) override;
  // Lends the button without a reference; the same goes for the other calls here that return a
  // button.
  HRESULT GetButton(LONG index, IKXButton** button) override;
  HRESULT FindButton(const GUID* guid, IKXButton** button) override;
  LONG IndexOfButton(IKXButton* button) override;
  // Navigation buttons are counted too: two AddButton calls and one CreateNextButton give 3, with
  // the next button at index 2.
  LONG ButtonCount() override { return static_cast<LONG>(buttons_.size()); }
  HRESULT SetVcdButtonNumberOf(const GUID* guid, LONG number) override;
  LONG GetVcdButtonNumberOf(const GUID* guid) override;
  LONG ButtonRole(const GUID* guid, LONG* number) override;
  // A second call makes another button and moves the role to it. The earlier one stays in the list
  // as an ordinary button, so the count still grows.
  HRESULT CreateNextButton(GUID* guid) override { return CreateNavigationButton(next_, guid); }
  HRESULT CreatePreviousButton(GUID* guid) override { return CreateNavigationButton(previous_, guid); }
  HRESULT CreateReturnButton(GUID* guid) override { return CreateNavigationButton(return_, guid); }
  HRESULT CreateDefaultPlayButton(GUID* guid) override { return CreateNavigationButton(defaultPlay_, guid); }
  // Unlike the Create calls, this makes no button but picks one already in the list.
  HRESULT SetTimeoutButton(const GUID* guid) override;
  // Succeeds with a null button while the role is unset.
  HRESULT GetNextButton(IKXButton** button) override { return PutButton(button, next_); }
  HRESULT GetPreviousButton(IKXButton** button) override { return PutButton(button, previous_); }
  HRESULT GetReturnButton(IKXButton** button) override { return PutButton(button, return_); }
  HRESULT GetDefaultPlayButton(IKXButton** button) override { return PutButton(button, defaultPlay_); }
  HRESULT GetTimeoutButton(IKXButton** button) override { return PutButton(button, timeout_); }

  const GUID& Guid() { return *identity_.GetGuid(); }

 private:
  // One entry of a four-colour table; the selection and action tables share the static helpers
  // below.
  struct Colour {
    COLORREF value = 0;
    BYTE contrast = 0;  // low 4 bits
  };
  void* Lookup(REFIID riid, bool& counted);
  // The static helpers hold the null and range checks in one place, which lets the getters above
  // be single calls.
  static HRESULT CopyPath(const PathField& field, char* buffer);
  static HRESULT PutByte(BYTE* out, BYTE value);
  static HRESULT PutButton(IKXButton** out, KXButton* button);
  static HRESULT SetColour(std::array<Colour, 4>& table, LONG index, COLORREF colour, BYTE contrast);
  static HRESULT GetColour(const std::array<Colour, 4>& table, LONG index, COLORREF* colour, BYTE* contrast);
  static HRESULT GetColourRgb(const std::array<Colour, 4>& table, LONG index, BYTE* c0, BYTE* c1, BYTE* c2);
  KXButton* ButtonWithGuid(const GUID* guid) const;
  // slot is a reference to one of the role pointers below, which the call overwrites.
  HRESULT CreateNavigationButton(KXButton*& slot, GUID* guid);

  KXIdentity identity_;
  // Lookup also hands this out as IKXPgcCommands, so that interface and the menu's own PGC calls
  // work on the same values.
  KXPgcCommandTable commands_;
  // Entries are only appended, so indices and role pointers stay valid for the menu's life. Code
  // that removed a button would also have to clear every role pointer to it.
  std::vector<KXButton*> buttons_;  // each holds a reference
  PathField still_, motion_, highlight_, audio_;
  // The getters return these starting values until a setter is called; note that m2_ and m4_ do
  // not start at 0.
  BYTE m1_ = 0, m2_ = 255, m5_ = 0, m3_ = 0, m4_ = 63;
  std::array<Colour, 4> selection_{}, action_{};
  LONG p_ = 0;
  // Navigation buttons point into buttons_.
  KXButton* next_ = nullptr;
  // Like the other role pointers, this holds no reference of its own and relies on the one in
  // buttons_.
  KXButton* previous_ = nullptr;
  KXButton* defaultPlay_ = nullptr;
  KXButton* return_ = nullptr;
  // May point to the same button as one of the roles above, since it only selects an existing
  // entry. ButtonRole does not report it.
  KXButton* timeout_ = nullptr;
  LONG s1_ = -1, s2_ = -1, q_ = 0;
};

// One entry of a play list, whose target is given either by GUID or by a nonzero number.
class KXPlayItem final : public KXRefCounted, public IKXPlayItem {
 public:
  KX_IUNKNOWN(IKXPlayItem)
  HRESULT SetTarget(const GUID* target, DWORD flags) override;
  HRESULT GetTarget(GUID* target, DWORD* flags) override;
  HRESULT SetTargetNumber(LONG number, DWORD flags) override;
  HRESULT GetTargetNumber(LONG* number, DWORD* flags) override;

 private:
  void* Lookup(REFIID riid, bool& counted);
  KXIdentity identity_;
  // All zero until SetTarget is called, and again after SetTargetNumber.
  GUID target_{};
  // Shared by both kinds of target: whichever setter ran last decides the flags that both getters
  // return.
  DWORD flags_ = 0;
  // 0 means no number was set, as SetTargetNumber refuses it. SetTarget does not reset this field.
  LONG number_ = 0;
};

// An ordered list of items tied to a menu and a button by GUID. It keeps no pointer to either, so
// it does not extend their lives.
class KXPlayList final : public KXRefCounted, public IKXPlayList {
 public:
  // Either pointer may be null. The GUIDs are copied here and no method changes them later.
  KXPlayList(const GUID* menu, const GUID* button);
  ~KXPlayList() override;
  KX_IUNKNOWN(IKXPlayList)
  HRESULT GetMenuGuid(GUID* guid) override;
  HRESULT GetButtonGuid(GUID* guid) override;
  HRESULT AddItem(const GUID* target, DWORD flags) override;
  HRESULT GetItem(LONG index, IKXPlayItem** item) override;
  LONG ItemCount() override { return static_cast<LONG>(items_.size()); }
  HRESULT AddItemByNumber(LONG number, DWORD flags) override;
  // Behaves exactly like GetItem.
  HRESULT GetItemEx(LONG index, IKXPlayItem** item) override;

  const GUID& Guid() { return *identity_.GetGuid(); }
  // Returns a reference into the list for use inside the module, where GetMenuGuid copies the
  // value out for COM callers.
  const GUID& MenuGuid() const { return menu_; }
  const GUID& ButtonGuid() const { return button_; }

 private:
  void* Lookup(REFIID riid, bool& counted);
  // The item must not be null, because it is used without a test.
  HRESULT Append(KXPlayItem* item);
  KXIdentity identity_;
  // Has no methods on the list itself; it is reached by asking for IKXExtraPgcList.
  KXExtraPgcList extra_;
  GUID menu_{}, button_{};
  // Each entry holds the reference taken in Append. Order is the order of adding, and GetItem
  // indexes it from 0.
  std::vector<KXPlayItem*> items_;
};

// Holds two groups of values: texts, blocks and the A and B numbers, which have COM setters, and
// the C and D numbers with the time stamp, which only SetDiscValues writes.
class KXDiscInfo final : public KXRefCounted, public IKXDiscInfoEdit, public IKXDiscInfo {
 public:
  KX_IUNKNOWN(IKXDiscInfo)
  HRESULT SetText1(const BYTE* bytes, LONG length, DWORD code) override { return text1_.Set(bytes, length, code); }
  HRESULT SetText2(const BYTE* bytes, LONG length, DWORD code) override { return text2_.Set(bytes, length, code); }
  HRESULT SetInfoA(LONG value) override { a_ = value; return S_OK; }
  HRESULT SetInfoB(LONG value) override { b_ = value; return S_OK; }
  // The method names count blocks from 1 and the array from 0, so block 1 is blocks_[0].
  HRESULT SetInfoBlock1(LONG length, const BYTE* bytes) override { return blocks_[0].Set(length, bytes); }
  HRESULT SetInfoBlock2(LONG length, const BYTE* bytes) override { return blocks_[1].Set(length, bytes); }
  HRESULT SetInfoBlock3(LONG length, const BYTE* bytes) override { return blocks_[2].Set(length, bytes); }
  HRESULT GetText1(BYTE* buffer, LONG* length, DWORD* code) override { return text1_.Get(buffer, length, code); }
  HRESULT GetText2(BYTE* buffer, LONG* length, DWORD* code) override { return text2_.Get(buffer, length, code); }
  LONG GetInfoA() override { return a_; }
  LONG GetInfoB() override { return b_; }
  HRESULT GetInfoBlock1(LONG* length, BYTE* buffer) override { return blocks_[0].Get(length, buffer); }
  HRESULT GetInfoBlock2(LONG* length, BYTE* buffer) override { return blocks_[1].Get(length, buffer); }
  HRESULT GetInfoBlock3(LONG* length, BYTE* buffer) override { return blocks_[2].Get(length, buffer); }
  LONG GetInfoC() override { return c_; }
  LONG GetInfoD() override { return d_; }
  // Copies out the stamp given to SetDiscValues, or zeros if there was none.
  HRESULT GetInfoTimeStamp(WORD* values) override;

  // What the disc reader fills directly.
  void SetDiscValues(LONG c, LONG d, const TimeStamp& stamp) {
    // All three values are replaced together, so they always come from the same call.
    c_ = c;
    d_ = d;
    stamp_ = stamp;
  }

 private:
  void* Lookup(REFIID riid, bool& counted);
  KXIdentity identity_;
  NameText text1_, text2_;
  TimeStamp stamp_{};
  // A starts at 1 and B at 0; the getters return these until a setter is called.
  LONG a_ = 1, b_ = 0;
  std::array<DataBlock, 3> blocks_;
  LONG c_ = 0, d_ = 0;
};

}  // namespace discplan
