/*
 * Declares a reference-counted store for a disc project and the object clients talk to, which
 * makes new titles, menus and play lists and files them in that store. A create call goes through
 * the Create template, which puts the object where Place says and keeps the outcome in
 * lastResult_. Readers go the other way and ask the store by index or GUID. The centre holds one
 * reference to its store, and the store holds one to each listed item.
 */
#pragma once
// The content centre (the object a client creates) and the project
// container it holds.

#include <vector>

#include "ContentObject.h"
#include "Menus.h"
#include "Titles.h"

namespace discplan {

// KXRefCounted stands first among the bases, so it is destroyed last and the module's lock is
// given back only after the members and the other bases are gone. The count starts at 0: the first
// holder must take a reference, and the Release that brings it back to 0 deletes the object.
class KXContent final : public KXRefCounted, public IKXContentBuild, public IKXContent {
 public:
  ~KXContent() override;
  // IUnknown is answered through this one base, because COM clients compare IUnknown pointers to
  // tell whether two interfaces belong to one object.
  KX_IUNKNOWN(IKXContent)

  // IKXContentBuild
  HRESULT AddTitle(IUnknown* item) override;
  HRESULT AddMenu(IUnknown* item) override;
  HRESULT SetVcdTitle(IUnknown* item) override;
  HRESULT SetFirstPlay(IUnknown* item) override;
  HRESULT AddPlayList(IUnknown* item) override;
  HRESULT SetCompilerValue(LONG value) override { compilerValue_ = value; return S_OK; }
  HRESULT SetOption(WORD option) override { option_ = option; return S_OK; }

  // IKXContent
  HRESULT GetVcdTitle(IUnknown** title) override;
  HRESULT GetFirstPlay(IUnknown** item) override;
  HRESULT GetTitle(LONG index, IUnknown** title) override;
  HRESULT FindTitle(const GUID* guid, IUnknown** title) override;
  HRESULT GetMenu(LONG index, IKXMenu** menu) override;
  HRESULT FindMenu(const GUID* guid, IKXMenu** menu) override;
  HRESULT GetPlayList(LONG index, IKXPlayList** list) override;
  HRESULT FindPlayList(const GUID* guid, IKXPlayList** list) override;
  HRESULT FindPlayListFor(const GUID* menu, const GUID* button, IKXPlayList** list) override;
  // Looks at titles_ only; the first play and VCD titles have slots of their own.
  LONG TitleCount() override { return static_cast<LONG>(titles_.size()); }
  LONG MenuCount() override { return static_cast<LONG>(menus_.size()); }
  LONG PlayListCount() override { return static_cast<LONG>(playLists_.size()); }
  LONG IndexOfTitle(IUnknown* item) override { return IndexIn(titles_, item); }
  LONG IndexOfMenu(IUnknown* item) override { return IndexIn(menus_, item); }
  LONG IndexOfPlayList(IUnknown* item) override { return IndexIn(playLists_, item); }
  LONG GetCompilerValue() override { return compilerValue_; }
  // `index` counts within the kind found, so a caller must look at `kind` too; for a button or
  // chapter it is the place inside `owner`. The script writer passes null for `object` and `owner`
  // when it needs neither.
  HRESULT ResolveItem(const GUID* guid, LONG* kind, LONG* index, IUnknown** object, IUnknown** owner) override;
  LONG CountPgcs() override;
  WORD GetOption() override { return option_; }
  HRESULT GetDiscInfo(IKXDiscInfoEdit** info) override;
  HRESULT GetOrCreateDiscInfo(IKXDiscInfoEdit** info) override;

  // Empties the project; the option and the compiler value stay.
  void Clear();

 private:
  // `counted` arrives true, and clearing it makes QueryInterface hand out the pointer without
  // adding a reference. That suits interfaces without AddRef and Release, whose holders could not
  // give one back.
  void* Lookup(REFIID riid, bool& counted);
  static LONG IndexIn(const std::vector<IUnknown*>& list, IUnknown* item);
  static HRESULT EntryAt(const std::vector<IUnknown*>& list, LONG index, HRESULT outside, IUnknown** out);
  static HRESULT FindIn(const std::vector<IUnknown*>& list, const GUID* guid, IUnknown** out);
  static void Replace(IUnknown*& slot, IUnknown* item);

  std::vector<IUnknown*> titles_, menus_, playLists_;  // each holds a reference
  // Null while the project has none.
  IUnknown* firstPlay_ = nullptr;
  IUnknown* vcdTitle_ = nullptr;
  KXDiscInfo* discInfo_ = nullptr;
  LONG compilerValue_ = 0;
  WORD option_ = 0;
};

class KXContentCenter final : public KXRefCounted, public KXDual, public IKXContentCenterEdit {
 public:
  KXContentCenter();
  // What the class factory calls; the module's lock is taken by every object.
  explicit KXContentCenter(platform::ServerLock*) : KXContentCenter() {}
  ~KXContentCenter() override;
  KX_IUNKNOWN(IKXContentCenterEdit)

  HRESULT NewFirstPlayImageTitle(IKXImageTitle** title, GUID* guid) override;
  HRESULT NewFirstPlayVideoTitle(IKXVideoTitle** title, GUID* guid) override;
  HRESULT NewVideoTitle(IKXVideoTitle** title, GUID* guid) override;
  HRESULT NewImageTitle(IKXImageTitle** title, GUID* guid) override;
  HRESULT NewMenu(IKXMenu** menu, GUID* guid) override;
  HRESULT NewPlayList(IKXPlayList** list, const GUID* menu, const GUID* button, GUID* guid) override;
  HRESULT GetContent(IKXContent** content) override;
  HRESULT Clear() override;
  HRESULT GetLastResult() override { return lastResult_; }
  // Goes straight to the content and bypasses Record, so GetLastResult still answers with the
  // outcome from before.
  HRESULT SetOption(WORD option) override {
    content_->SetOption(option);
    return S_OK;
  }
  HRESULT NewVcdTitle(IKXVideoTitle** title, GUID* guid) override;
  HRESULT NewOnDiscTitle(IKXOnDiscTitle** title, GUID* guid) override;
  HRESULT NewFirstPlayOnDiscTitle(IKXOnDiscTitle** title, GUID* guid) override;
  HRESULT GetDiscInfo(IKXDiscInfoEdit** info, GUID* guid) override;
  HRESULT NewFirstPlayImageTitle2(IKXImageTitle** title, GUID* guid) override;
  HRESULT NewFirstPlayVideoTitle2(IKXVideoTitle** title, GUID* guid) override;
  HRESULT NewVideoTitle2(IKXVideoTitle** title, GUID* guid) override;
  HRESULT NewImageTitle2(IKXImageTitle** title, GUID* guid) override;
  HRESULT GetContent2(IKXContent** content) override;
  HRESULT GetTitleGuid(LONG index, GUID* guid) override;
  HRESULT GetFirstPlayGuid(GUID* guid) override;
  HRESULT GetChapterGuid(LONG title, LONG chapter, GUID* guid) override;
  HRESULT GetTitleCount(LONG* count) override;
  HRESULT HasFirstPlay(LONG* flag) override;
  HRESULT GetChapterCount(LONG title, LONG* count) override;
  HRESULT NewImageTitle3(IKXImageTitle** title, GUID* guid) override;
  HRESULT NewFirstPlayImageTitle3(IKXImageTitle** title, GUID* guid) override;
  HRESULT NewFirstPlayImageTitle4(IKXImageTitle** title, GUID* guid) override;
  HRESULT NewImageTitle4(IKXImageTitle** title, GUID* guid) override;
  HRESULT NewFirstPlayVideoTitle3(IKXVideoTitle** title, GUID* guid) override;
  HRESULT NewVideoTitle3(IKXVideoTitle** title, GUID* guid) override;
  HRESULT NewMenu2(IKXMenu** menu, GUID* guid) override;
  HRESULT NewPlayList2(IKXPlayList** list, const GUID* menu, const GUID* button, GUID* guid) override;

 private:
  enum class Place { Titles, FirstPlay, Vcd, Menus, PlayLists };
  void* Lookup(REFIID riid, bool& counted);
  // Creates `Object`, hands out its `riid` interface, files it at `place`
  // and records the outcome.
  template <class Object, class Out>
  HRESULT Create(Object* object, REFIID riid, Out** out, GUID* guid, Place place);
  // Stores and returns the same value, so a method can end with `return Record(hr);`.
  HRESULT Record(HRESULT hr) { return lastResult_ = hr; }
  HRESULT ContentOut(REFIID riid, IKXContent** content);
  HRESULT ChapterListOf(LONG title, IKXChapterList** list);

  // The content keeps its own count, so it outlives the centre while another holder still has a
  // reference.
  KXContent* content_;  // holds one reference
  HRESULT lastResult_ = S_OK;
};

}  // namespace discplan
