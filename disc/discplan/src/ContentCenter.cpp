/*
 * Holds the content of a disc being planned and creates the objects that go into it. The content
 * centre makes a title, menu or play list, places it in its one container and hands the caller an
 * interface and the object's GUID. The container keeps one reference per stored item and finds
 * items again by index or GUID. Its lookups return borrowed pointers that stay good only while the
 * container, or the caller, holds a reference. Clearing the container drops its references, so a
 * caller that needs an item longer must take its own first.
 */
#include "ContentCenter.h"

#include <new>

namespace discplan {

// The lock is a function-local static, so it is constructed on first use and does not depend on
// the initialisation order of other globals.
platform::ServerLock& ModuleLock() {
  static platform::ServerLock lock;
  return lock;
}

// The result points at the GUID handed out by the object itself, so copy it if it must outlive the
// object. Null means the object gave no id interface; the searches below skip such entries.
const GUID* ObjectGuidOf(IUnknown* object) {
  auto* id = AskRaw<IKXObjectId>(object, IID_IKXObjectId);
  return id ? id->GetGuid() : nullptr;
}

// Only tests for an interface and leaves the object's count as it was. A null object, a failed
// query and a success that yields no pointer count as "no".
bool Answers(IUnknown* object, REFIID riid) {
  void* p = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(riid, &p)) || p == nullptr) return false;
  object->Release();  // our content objects count through any of their interfaces
  return true;
}

// ---- the container -----------------------------------------------------------

KXContent::~KXContent() { Clear(); }

// Both content ids lead to the same interface pointer. The build interface is a different base of
// the object, and clearing `counted` sets it apart from the two content ids.
void* KXContent::Lookup(REFIID riid, bool& counted) {
  if (IsEqualIID(riid, IID_IKXContent) || IsEqualIID(riid, IID_IKXContent2)) {
    return static_cast<IKXContent*>(this);
  }
  counted = false;
  if (IsEqualIID(riid, IID_IKXContentBuild)) return static_cast<IKXContentBuild*>(this);
  return nullptr;
}

// Leaves the container empty but usable: every list, slot and the disc info can be filled again
// afterwards. The destructor relies on it to give back the references.
void KXContent::Clear() {
  for (auto* list : {&titles_, &menus_, &playLists_}) {
    for (IUnknown* item : *list) {
      if (item != nullptr) item->Release();
    }
    list->clear();
  }
  Replace(firstPlay_, nullptr);
  Replace(vcdTitle_, nullptr);
  // The disc info pointer is not a plain IUnknown*, so it cannot be passed to Replace, which takes
  // its slot by reference.
  if (discInfo_ != nullptr) {
    discInfo_->Release();
    discInfo_ = nullptr;
  }
}

// The new item is counted before the old one is released. If both are the same object, the reverse
// order could destroy it before it is stored again.
void KXContent::Replace(IUnknown*& slot, IUnknown* item) {
  if (item != nullptr) item->AddRef();
  if (slot != nullptr) slot->Release();
  slot = item;
}

// Accepts only an item that answers as a video title or, failing that, as an image title; if
// neither works, the error of the image query is returned and nothing is stored. The query's
// reference is given back and a separate one is taken for the pointer kept in the list.
HRESULT KXContent::AddTitle(IUnknown* item) {
  if (item == nullptr) return E_FAIL;
  void* p = nullptr;
  HRESULT hr = item->QueryInterface(IID_IKXVideoTitle, &p);
  if (FAILED(hr)) hr = item->QueryInterface(IID_IKXImageTitle, &p);
  if (FAILED(hr)) return hr;
  static_cast<IUnknown*>(p)->Release();
  item->AddRef();
  titles_.push_back(item);
  return S_OK;
}

// Unlike AddTitle, this does not check what the item is. A wrong kind of object shows up later,
// when GetMenu or FindMenu asks it for the menu interface and answers KX_E_NOT_FOUND.
HRESULT KXContent::AddMenu(IUnknown* item) {
  if (item == nullptr) return E_FAIL;
  item->AddRef();
  menus_.push_back(item);
  return S_OK;
}

HRESULT KXContent::AddPlayList(IUnknown* item) {
  if (item == nullptr) return E_FAIL;
  item->AddRef();
  playLists_.push_back(item);
  return S_OK;
}

// The slot is changed before anything is checked. Passing null therefore empties it and still
// returns E_FAIL, and if adding the chapter fails, the title stays set while the error is
// returned.
HRESULT KXContent::SetVcdTitle(IUnknown* item) {
  Replace(vcdTitle_, item);
  if (item == nullptr) return E_FAIL;
  // A VCD/SVCD title plays from one entry point: give a video title that
  // has none an invisible chapter at its start.
  if (Answers(item, IID_IKXVideoTitle) && !Answers(item, IID_IKXOnDiscTitle)) {
    // On-disc titles are left out above because they may answer the video title interface too;
    // they get no added chapter.
    auto* chapters = AskRaw<IKXChapterList>(item, IID_IKXChapterList);
    void* p = nullptr;
    if (chapters != nullptr && chapters->ChapterCount() < 1 &&
        SUCCEEDED(item->QueryInterface(IID_IKXVideoTitle, &p))) {
      auto* video = static_cast<IKXVideoTitle*>(p);
      const HRESULT hr = video->AddChapter(0, 0, nullptr);
      video->Release();
      return hr;
    }
  }
  return S_OK;
}

// As with the VCD title, the slot is replaced first: null clears it and returns E_FAIL, and an
// item that fails the interface test is nevertheless kept.
HRESULT KXContent::SetFirstPlay(IUnknown* item) {
  Replace(firstPlay_, item);
  if (item == nullptr) return E_FAIL;
  void* p = nullptr;
  if (Answers(item, IID_IKXImageTitle)) return item->QueryInterface(IID_IKXChapterList, &p);
  const HRESULT hr = item->QueryInterface(IID_IKXContentItem3, &p);
  if (SUCCEEDED(hr)) static_cast<IUnknown*>(p)->Release();
  return hr;
}

// Succeeds even when no title is set and then yields null, so callers must test the pointer and
// not the result. No reference is added.
HRESULT KXContent::GetVcdTitle(IUnknown** title) {
  if (title != nullptr) *title = vcdTitle_;
  return S_OK;
}

HRESULT KXContent::GetFirstPlay(IUnknown** item) {
  if (item != nullptr) *item = firstPlay_;
  return S_OK;
}

// The caller chooses the error for an index outside the list, so each kind of item reports its
// own. With three titles, index 2 gives the last one and index 3 gives KX_E_TITLE_INDEX. `out` may
// be null to test the index alone.
HRESULT KXContent::EntryAt(const std::vector<IUnknown*>& list, LONG index, HRESULT outside, IUnknown** out) {
  if (index < 0 || index >= static_cast<LONG>(list.size())) return outside;
  IUnknown* entry = list[static_cast<size_t>(index)];
  if (entry == nullptr) return KX_E_NOT_FOUND;
  if (out != nullptr) *out = entry;
  return S_OK;
}

// Runs through the whole list, because a later entry with the same GUID replaces an earlier match.
// Entries without a GUID are passed over, and `out` is untouched on failure.
HRESULT KXContent::FindIn(const std::vector<IUnknown*>& list, const GUID* guid, IUnknown** out) {
  if (guid == nullptr) return E_FAIL;
  IUnknown* found = nullptr;
  for (IUnknown* entry : list) {
    const GUID* g = ObjectGuidOf(entry);
    if (g != nullptr && *g == *guid) found = entry;  // the last match
  }
  if (found == nullptr) return KX_E_NOT_FOUND;
  if (out != nullptr) *out = found;
  return S_OK;
}

// Compares GUIDs, not pointers, so an item is found through whichever of its interfaces is passed
// in. It stops at the first match: for GUIDs X, Y, X it gives 0 for X, where FindIn gives the
// entry at 2.
LONG KXContent::IndexIn(const std::vector<IUnknown*>& list, IUnknown* item) {
  const GUID* guid = ObjectGuidOf(item);
  if (guid == nullptr) return -1;
  for (size_t i = 0; i < list.size(); ++i) {
    const GUID* g = ObjectGuidOf(list[i]);
    if (g != nullptr && *g == *guid) return static_cast<LONG>(i);
  }
  return -1;
}

HRESULT KXContent::GetTitle(LONG index, IUnknown** title) { return EntryAt(titles_, index, KX_E_TITLE_INDEX, title); }
HRESULT KXContent::FindTitle(const GUID* guid, IUnknown** title) { return FindIn(titles_, guid, title); }

namespace {

// The `riid` interface of an entry that a list holds a reference to; the
// answer's own reference is given back at once.
template <class T>
T* Held(IUnknown* entry, REFIID riid) {
  // `T` must be the interface that `riid` names, since the untyped pointer is cast to it
  // unchecked. Releasing at once is possible only because the list still holds its own reference.
  void* p = nullptr;
  if (entry == nullptr || FAILED(entry->QueryInterface(riid, &p))) return nullptr;
  static_cast<IUnknown*>(static_cast<T*>(p))->Release();
  return static_cast<T*>(p);
}

// Turns a list lookup into a typed answer. A failed lookup passes through unchanged; with a null
// `out` the interface is not asked for, so success then says only that the entry exists.
template <class T>
HRESULT PutHeld(HRESULT hr, IUnknown* entry, REFIID riid, T** out) {
  if (FAILED(hr) || out == nullptr) return hr;
  T* p = Held<T>(entry, riid);
  if (p == nullptr) return KX_E_NOT_FOUND;
  *out = p;
  return hr;
}

}  // namespace

HRESULT KXContent::GetMenu(LONG index, IKXMenu** menu) {
  IUnknown* entry = nullptr;
  const HRESULT hr = EntryAt(menus_, index, KX_E_MENU_INDEX, &entry);
  return PutHeld(hr, entry, IID_IKXMenu, menu);
}
HRESULT KXContent::FindMenu(const GUID* guid, IKXMenu** menu) {
  IUnknown* entry = nullptr;
  const HRESULT hr = FindIn(menus_, guid, &entry);
  return PutHeld(hr, entry, IID_IKXMenu, menu);
}
HRESULT KXContent::GetPlayList(LONG index, IKXPlayList** list) {
  IUnknown* entry = nullptr;
  const HRESULT hr = EntryAt(playLists_, index, KX_E_PLAYLIST_INDEX, &entry);
  return PutHeld(hr, entry, IID_IKXPlayList, list);
}
HRESULT KXContent::FindPlayList(const GUID* guid, IKXPlayList** list) {
  IUnknown* entry = nullptr;
  const HRESULT hr = FindIn(playLists_, guid, &entry);
  return PutHeld(hr, entry, IID_IKXPlayList, list);
}

// Both GUIDs must match, as a play list belongs to one button of one menu. The last match wins, as
// in FindIn.
HRESULT KXContent::FindPlayListFor(const GUID* menu, const GUID* button, IKXPlayList** list) {
  if (menu == nullptr || button == nullptr) return E_FAIL;
  IKXPlayList* found = nullptr;
  for (IUnknown* entry : playLists_) {
    IKXPlayList* p = Held<IKXPlayList>(entry, IID_IKXPlayList);
    if (p == nullptr) continue;
    // Zeroed for each entry because the results of the two getters are not checked; values of the
    // previous play list must not carry over.
    GUID m{}, b{};
    p->GetMenuGuid(&m);
    p->GetButtonGuid(&b);
    if (m == *menu && b == *button) found = p;
  }
  if (found == nullptr) return KX_E_NOT_FOUND;
  if (list != nullptr) *list = found;
  return S_OK;
}

// Finds what a GUID stands for, searching titles, then chapters, menus and buttons; the first hit
// ends the search. The owner is the title of a chapter or the menu of a button, and null for
// titles and menus themselves. Every output may be null, and the pointers are borrowed. The
// first-play item and the VCD title are not searched unless they are also in the title list.
HRESULT KXContent::ResolveItem(const GUID* guid, LONG* kind, LONG* index, IUnknown** object, IUnknown** owner) {
  if (guid == nullptr) return E_FAIL;
  auto answer = [&](LONG k, LONG i, IUnknown* o, IUnknown* w) {
    if (kind != nullptr) *kind = k;
    if (index != nullptr) *index = i;
    if (object != nullptr) *object = o;
    if (owner != nullptr) *owner = w;
    return S_OK;
  };
  // The on-disc test has to come first, since such a title can also answer one of the other title
  // interfaces. What is neither on-disc nor image counts as video. The same choice serves
  // chapters: a hit inside an image title becomes kKindSlide, inside a video title
  // kKindVideoChapter.
  auto titleKind = [](IUnknown* title, LONG image, LONG video, LONG onDisc) {
    if (Answers(title, IID_IKXOnDiscTitle)) return onDisc;
    if (Answers(title, IID_IKXImageTitle)) return image;
    return video;
  };

  IUnknown* title = nullptr;
  if (SUCCEEDED(FindIn(titles_, guid, &title))) {
    return answer(titleKind(title, kKindImageTitle, kKindVideoTitle, kKindOnDiscTitle), IndexOfTitle(title), title,
                  nullptr);
  }
  for (IUnknown* t : titles_) {
    void* p = nullptr;
    const HRESULT hr = t->QueryInterface(IID_IKXChapterList, &p);
    // A title that gives no chapter list ends the whole search with its error; the menus after it
    // are not looked at.
    if (FAILED(hr)) return hr;
    auto* chapters = static_cast<IKXChapterList*>(p);
    const LONG i = chapters->IndexOfChapter(guid);
    if (i >= 0) {
      IKXChapter* chapter = nullptr;
      chapters->GetChapter(i, &chapter);
      return answer(titleKind(t, kKindSlide, kKindVideoChapter, kKindOnDiscChapter), i, chapter, t);
    }
  }
  IUnknown* menu = nullptr;
  if (SUCCEEDED(FindIn(menus_, guid, &menu))) {
    // Starts empty, so a menu that fills in no motion path is reported as a still menu.
    char motion[kPathBytes] = {};
    if (IKXMenu* m = Held<IKXMenu>(menu, IID_IKXMenu)) m->GetMotionMenu(motion);
    return answer(motion[0] != 0 ? kKindMotionMenu : kKindStillMenu, IndexOfMenu(menu), menu, nullptr);
  }
  for (IUnknown* m : menus_) {
    auto* buttons = AskRaw<IKXButtonList>(m, IID_IKXButtonList);
    if (buttons == nullptr) continue;
    IKXButton* button = nullptr;
    if (SUCCEEDED(buttons->FindButton(guid, &button))) {
      return answer(kKindMenuButton, buttons->IndexOfButton(button), button, m);
    }
  }
  return E_FAIL;
}

// Titles add only their extra program chains, not themselves. Two play lists, three menus and one
// title with four extra chains make 2 + 3 + 4 = 9.
LONG KXContent::CountPgcs() {
  LONG n = PlayListCount() + MenuCount();
  for (IUnknown* t : titles_) {
    if (auto* extra = AskRaw<IKXExtraPgcList>(t, IID_IKXExtraPgcList)) n += extra->PgcCount();
  }
  return n;
}

// Having no disc info is not an error: the result is S_OK and `*info` is left as it was, so
// callers should set it to null beforehand.
HRESULT KXContent::GetDiscInfo(IKXDiscInfoEdit** info) {
  if (discInfo_ == nullptr || info == nullptr) return S_OK;
  *info = discInfo_;
  return S_OK;
}

// Creates the disc info on first use, and again on the first use after Clear. The container holds
// the one reference taken here; the pointer given out is not counted.
HRESULT KXContent::GetOrCreateDiscInfo(IKXDiscInfoEdit** info) {
  if (discInfo_ == nullptr) {
    discInfo_ = new (std::nothrow) KXDiscInfo;
    if (discInfo_ == nullptr) return E_OUTOFMEMORY;
    discInfo_->AddRef();
  }
  return GetDiscInfo(info);
}

// ---- the content centre ------------------------------------------------------

KXContentCenter::KXContentCenter() : content_(new KXContent) { content_->AddRef(); }

// Drops only the centre's own reference; a caller still holding one keeps the content alive.
KXContentCenter::~KXContentCenter() { content_->Release(); }

// The edit interface and the dual interface are separate bases of the object, so each cast must
// name the base that the requested id stands for.
void* KXContentCenter::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKXContentCenterEdit) || IsEqualIID(riid, IID_IKXContentCenterEdit2) ||
      IsEqualIID(riid, IID_IKXContentCenterEdit3) || IsEqualIID(riid, IID_IKXContentCenterEdit4)) {
    return static_cast<IKXContentCenterEdit*>(this);
  }
  if (IsEqualIID(riid, IID_IKXContentCenter) || IsEqualIID(riid, platform::IID_IDispatchSlots)) return static_cast<IKXDual*>(this);
  return nullptr;
}

// Common path of all the New... methods: query the interface, place the object, then report its
// GUID. For a video title put in the title list, the references go 1 (ours), 2 (the query's, for
// the caller), 3 (the container's) and back to 2 at the end. With a null `out` the query's
// reference is returned at once and only the container's remains.
template <class Object, class Out>
HRESULT KXContentCenter::Create(Object* object, REFIID riid, Out** out, GUID* guid, Place place) {
  // The callers allocate with the non-throwing new, so running out of memory arrives here as a
  // null object.
  if (object == nullptr) return Record(E_OUTOFMEMORY);
  object->AddRef();  // ours while we work
  void* p = nullptr;
  HRESULT hr = object->QueryInterface(riid, &p);
  if (out != nullptr && SUCCEEDED(hr)) {
    *out = static_cast<Out*>(p);
  } else if (SUCCEEDED(hr)) {
    static_cast<IUnknown*>(static_cast<Out*>(p))->Release();
  }
  if (SUCCEEDED(hr)) {
    // `p` is still valid even if its reference was just given back, because the reference taken at
    // the top lasts until the end. The void pointer must first be cast to the interface it was
    // queried as.
    IUnknown* item = static_cast<IUnknown*>(static_cast<Out*>(p));
    switch (place) {
      case Place::Titles: hr = content_->AddTitle(item); break;
      case Place::FirstPlay: hr = content_->SetFirstPlay(item); break;
      case Place::Vcd: hr = content_->SetVcdTitle(item); break;
      case Place::Menus: hr = content_->AddMenu(item); break;
      case Place::PlayLists: hr = content_->AddPlayList(item); break;
    }
  }
  // The GUID is copied before our reference goes, since after a failed query that release may
  // destroy the object.
  if (SUCCEEDED(hr)) CopyGuid(&object->Guid(), guid);
  object->Release();
  return Record(hr);
}

// A first-play item goes into the single slot and replaces the one before; it is not added to the
// title list.
HRESULT KXContentCenter::NewFirstPlayImageTitle(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle, title, guid, Place::FirstPlay);
}
HRESULT KXContentCenter::NewFirstPlayVideoTitle(IKXVideoTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXVideoTitle, IID_IKXVideoTitle, title, guid, Place::FirstPlay);
}
HRESULT KXContentCenter::NewVideoTitle(IKXVideoTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXVideoTitle, IID_IKXVideoTitle, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewImageTitle(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewMenu(IKXMenu** menu, GUID* guid) {
  return Create(new (std::nothrow) KXMenu, IID_IKXMenu, menu, guid, Place::Menus);
}
// The two GUIDs tie the new play list to its menu button; FindPlayListFor compares them when it
// looks for the list again.
HRESULT KXContentCenter::NewPlayList(IKXPlayList** list, const GUID* menu, const GUID* button, GUID* guid) {
  return Create(new (std::nothrow) KXPlayList(menu, button), IID_IKXPlayList, list, guid, Place::PlayLists);
}
// Placing the title runs SetVcdTitle, so a title without chapters gets its invisible start chapter
// here, before the caller sees it.
HRESULT KXContentCenter::NewVcdTitle(IKXVideoTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXVideoTitle, IID_IKXVideoTitle, title, guid, Place::Vcd);
}
// Goes through AddTitle, so the class has to answer the video or image title interface for the
// creation to succeed.
HRESULT KXContentCenter::NewOnDiscTitle(IKXOnDiscTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXOnDiscTitle, IID_IKXOnDiscTitle, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewFirstPlayOnDiscTitle(IKXOnDiscTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXOnDiscTitle, IID_IKXOnDiscTitle, title, guid, Place::FirstPlay);
}
// The numbered variants create the same classes and differ only in the interface id they query.
// The result is still handed out as the base type, so the pointer for a later id must be usable as
// that type.
HRESULT KXContentCenter::NewFirstPlayImageTitle2(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle2, title, guid, Place::FirstPlay);
}
HRESULT KXContentCenter::NewFirstPlayVideoTitle2(IKXVideoTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXVideoTitle, IID_IKXVideoTitle2, title, guid, Place::FirstPlay);
}
HRESULT KXContentCenter::NewVideoTitle2(IKXVideoTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXVideoTitle, IID_IKXVideoTitle2, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewImageTitle2(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle2, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewImageTitle3(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle3, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewFirstPlayImageTitle3(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle3, title, guid, Place::FirstPlay);
}
HRESULT KXContentCenter::NewFirstPlayImageTitle4(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle4, title, guid, Place::FirstPlay);
}
HRESULT KXContentCenter::NewImageTitle4(IKXImageTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXImageTitle, IID_IKXImageTitle4, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewFirstPlayVideoTitle3(IKXVideoTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXVideoTitle, IID_IKXVideoTitle3, title, guid, Place::FirstPlay);
}
HRESULT KXContentCenter::NewVideoTitle3(IKXVideoTitle** title, GUID* guid) {
  return Create(new (std::nothrow) KXVideoTitle, IID_IKXVideoTitle3, title, guid, Place::Titles);
}
HRESULT KXContentCenter::NewMenu2(IKXMenu** menu, GUID* guid) {
  return Create(new (std::nothrow) KXMenu, IID_IKXMenu2, menu, guid, Place::Menus);
}
HRESULT KXContentCenter::NewPlayList2(IKXPlayList** list, const GUID* menu, const GUID* button, GUID* guid) {
  return Create(new (std::nothrow) KXPlayList(menu, button), IID_IKXPlayList2, list, guid, Place::PlayLists);
}

// Both content ids yield an IKXContent pointer in KXContent::Lookup, which makes this cast valid
// for either. The query's reference passes to the caller.
HRESULT KXContentCenter::ContentOut(REFIID riid, IKXContent** content) {
  if (content == nullptr) return Record(S_OK);
  void* p = nullptr;
  const HRESULT hr = content_->QueryInterface(riid, &p);
  if (SUCCEEDED(hr)) *content = static_cast<IKXContent*>(p);
  return Record(hr);
}
HRESULT KXContentCenter::GetContent(IKXContent** content) { return ContentOut(IID_IKXContent, content); }
HRESULT KXContentCenter::GetContent2(IKXContent** content) { return ContentOut(IID_IKXContent2, content); }

// Empties the container instead of replacing it, so content pointers handed out earlier stay valid
// and see the emptied content.
HRESULT KXContentCenter::Clear() {
  content_->Clear();
  return S_OK;
}

HRESULT KXContentCenter::GetDiscInfo(IKXDiscInfoEdit** info, GUID* guid) {
  // Null to begin with, because the container's getter can succeed without writing to it. The cast
  // further down holds because the container creates its disc info only as a KXDiscInfo.
  IKXDiscInfoEdit* edit = nullptr;
  const HRESULT hr = content_->GetOrCreateDiscInfo(&edit);
  if (FAILED(hr)) return hr;
  if (info != nullptr) *info = edit;
  if (guid != nullptr && edit != nullptr) CopyGuid(ObjectGuidOf(static_cast<KXDiscInfo*>(edit)), guid);
  return S_OK;
}

// Any failed lookup is reported as E_FAIL, so the container's more exact index error does not
// reach the caller.
HRESULT KXContentCenter::GetTitleGuid(LONG index, GUID* guid) {
  IUnknown* title = nullptr;
  if (index < 0 || FAILED(content_->GetTitle(index, &title))) return Record(E_FAIL);
  CopyGuid(ObjectGuidOf(title), guid);
  return Record(S_OK);
}

// Without a first-play item this still succeeds and leaves `guid` untouched; HasFirstPlay tells
// the two cases apart.
HRESULT KXContentCenter::GetFirstPlayGuid(GUID* guid) {
  IUnknown* first = nullptr;
  content_->GetFirstPlay(&first);
  if (first != nullptr) CopyGuid(ObjectGuidOf(first), guid);
  return Record(S_OK);
}

// Tells a bad title index (E_FAIL) from a title without chapters to offer (E_NOINTERFACE). `list`
// must not be null, and the callers pass the result through Record themselves.
HRESULT KXContentCenter::ChapterListOf(LONG index, IKXChapterList** list) {
  IUnknown* title = nullptr;
  if (index < 0 || FAILED(content_->GetTitle(index, &title))) return E_FAIL;
  *list = AskRaw<IKXChapterList>(title, IID_IKXChapterList);
  return *list ? S_OK : E_NOINTERFACE;
}

HRESULT KXContentCenter::GetChapterGuid(LONG title, LONG chapter, GUID* guid) {
  IKXChapterList* list = nullptr;
  HRESULT hr = ChapterListOf(title, &list);
  if (FAILED(hr)) return Record(hr);
  IKXChapter* c = nullptr;
  // The chapter index is checked by the title's own list, whose error is returned as it is.
  hr = list->GetChapter(chapter, &c);
  if (FAILED(hr)) return Record(hr);
  CopyGuid(ObjectGuidOf(c), guid);
  return Record(S_OK);
}

HRESULT KXContentCenter::GetTitleCount(LONG* count) {
  if (count != nullptr) *count = content_->TitleCount();
  return S_OK;
}

HRESULT KXContentCenter::HasFirstPlay(LONG* flag) {
  IUnknown* first = nullptr;
  content_->GetFirstPlay(&first);
  if (flag != nullptr) *flag = first != nullptr ? 1 : 0;
  return S_OK;
}

// For an image title this is the number of its slides, which are kept as its chapters.
HRESULT KXContentCenter::GetChapterCount(LONG title, LONG* count) {
  IKXChapterList* list = nullptr;
  const HRESULT hr = ChapterListOf(title, &list);
  if (FAILED(hr)) return Record(hr);
  if (count != nullptr) *count = list->ChapterCount();
  return Record(S_OK);
}

}  // namespace discplan
