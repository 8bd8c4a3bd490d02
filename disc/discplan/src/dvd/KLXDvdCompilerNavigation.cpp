// The compiler core's navigation: request sequences, title starts and ends,
// play-list starts and steps, menu commands and First Play.
#include "dvd/CompilerContent.h"
#include "dvd/KLXDvdCompilerCore.h"

namespace discplan {

using namespace dvdnav;
using namespace dvdcompile;

// ---- request sequences ---------------------------------------------------------

CommandList KLXDvdCompilerCore::PlayTitle(DWORD set, DWORD title, int kind) const {
  // Menus hold chains 1 to M, so M + 1 is the first number after them. With three menus, a calling
  // request loads 4 into register 0 and calls chain 4.
  const DWORD M = MenuCount();
  CommandList list;
  if (!NoMenus()) list += SetImmediate(7, 2);
  list += SetImmediate(9, set);
  list += SetImmediate(10, title);
  if (!NoMenus()) list += SetImmediate(5, 1);
  // A DVD jump to system space is for menu and First Play code, while a title has to call. The
  // jump goes to the set's own menu space with register 0 cleared, which keeps it apart from
  // StreamRequest, where the same kind of jump carries streamPgc_ in that register.
  if (kind == 2) {
    list += SetImmediate(0, 0);
    list += JumpSSVtsm(set);
  } else {
    if (!NoMenus()) list += SetImmediate(0, M + 1);
    list += CallSSVmgmPgcn(M + 1);
  }
  return list;
}

// Differs from PlayTitle in writing 3 to register 7 and the 1-based chapter to register 11. The
// no-menus flag is not consulted here, so registers 7, 5 and, for a call, 0 are written in that
// mode too. Either kind yields seven commands, and PlayListStart and PlayListSteps rely on the
// returned length for their goto targets.
CommandList KLXDvdCompilerCore::PlayChapter(DWORD set, DWORD title, DWORD chapter, int kind) const {
  const DWORD M = MenuCount();
  CommandList list{SetImmediate(7, 3), SetImmediate(9, set), SetImmediate(10, title), SetImmediate(11, chapter),
                   SetImmediate(5, 1)};
  if (kind == 2) {
    list += SetImmediate(0, 0);
    list += JumpSSVtsm(set);
  } else {
    list += SetImmediate(0, M + 1);
    list += CallSSVmgmPgcn(M + 1);
  }
  return list;
}

// Whatever the menu, control goes to the one chain M + 4, and register 12 tells which menu is
// wanted. With three menus that is chain 7, the first of the MenuCheckingCount() numbers that lie
// just before the play-list chains. Kinds 2 and 3 jump, any other kind calls.
CommandList KLXDvdCompilerCore::ShowMenu(DWORD menu, DWORD w, int kind) const {
  const DWORD target = MenuCount() + 4;
  return {SetImmediate(7, 1),  SetImmediate(9, w),     SetImmediate(5, 1),
          SetImmediate(12, menu), SetHighlightButton(1), SetImmediate(0, target),
          kind == 2 || kind == 3 ? JumpSSVmgmPgcn(target) : CallSSVmgmPgcn(target)};
}

// Takes the same route as ShowMenu but highlights the given 1-based button instead of button 1.
// The write of the target to register 0 has to stay the last one before the transfer, because that
// register must hold the chain number on arrival.
CommandList KLXDvdCompilerCore::ShowMenuButton(DWORD menu, DWORD w, DWORD button, int kind) const {
  const DWORD target = MenuCount() + 4;
  return {SetImmediate(7, 1),      SetImmediate(0, menu), SetImmediate(9, w),
          SetHighlightButton(button), SetImmediate(5, 1),   SetImmediate(12, menu),
          SetImmediate(0, target),  kind == 2 || kind == 3 ? JumpSSVmgmPgcn(target) : CallSSVmgmPgcn(target)};
}

// Unpacks one number: bits 0 to 2 are the audio stream, bits 4 to 9 the subpicture stream and bits
// 16 to 21 the button. For example 0x20031 means button 2, subpicture 3, audio 1, which gives 0x81
// in register 14 and 0xC3 in register 15. A field counts only when its flag is set, and out is
// left alone when a check fails.
HRESULT KLXDvdCompilerCore::StreamRequest(DWORD flags, DWORD value, CommandList* out) const {
  const DWORD button = (value >> 16) & 0x3F;
  const DWORD subpicture = (value >> 4) & 0x3F;
  // Buttons run from 1 to 36, the DVD limit for one menu, so 0 is refused when a highlight is
  // asked for.
  if ((flags & kPlayItemHighlightButton) != 0 && (button == 0 || button > 36)) return E_INVALIDARG;
  // Only 0 to 7 and 63 pass.
  if ((flags & kPlayItemSubpictureStream) != 0 && subpicture >= 8 && subpicture <= 62) return E_INVALIDARG;
  CommandList list;
  if ((flags & kPlayItemHighlightButton) != 0) list += SetHighlightButton(button);
  // Both registers are written as soon as either stream is requested; 255 marks the one that was
  // not.
  if ((flags & (kPlayItemAudioStream | kPlayItemSubpictureStream)) != 0) {
    list += SetImmediate(14, (flags & kPlayItemAudioStream) != 0 ? 0x80 + (value & 7) : 255);
    list += SetImmediate(15, (flags & kPlayItemSubpictureStream) != 0 ? 0xC0 + subpicture : 255);
  }
  // With no flag set nothing is appended, so the caller gets an empty sequence and S_OK. Otherwise
  // the request ends in the first set's menu space, with streamPgc_ in register 0 to name the
  // chain meant there.
  if (!list.empty()) {
    list += SetImmediate(8, 0);
    list += SetImmediate(0, streamPgc_);
    list += JumpSSVtsm(1);
  }
  out->insert(out->end(), list.begin(), list.end());
  return S_OK;
}

// The kind of a play item's target (10: a stream request, named by number)
// and the title that holds it, or the object itself for menus.
HRESULT KLXDvdCompilerCore::TitleOfItem(IKXPlayItem* item, LONG* kind, IUnknown** target) {
  GUID guid{};
  DWORD flags = 0;
  if (HRESULT hr = item->GetTarget(&guid, &flags); FAILED(hr)) return hr;
  if (IsZero(guid)) {
    *kind = 10;
    *target = nullptr;
    return S_OK;
  }
  LONG index = 0;
  IUnknown* object = nullptr;
  IUnknown* owner = nullptr;
  if (HRESULT hr = content_->ResolveItem(&guid, kind, &index, &object, &owner); FAILED(hr)) return hr;
  // Slides and chapters have no command tables of their own in this scheme. Their title is
  // returned instead, so that PlayListSteps can append to that title's table.
  switch (*kind) {
    case kKindSlide:
    case kKindVideoChapter:
    case kKindOnDiscChapter:
      *target = owner;
      break;
    default:
      *target = object;
  }
  return S_OK;
}

// Appends to out the commands that start one play item. Titles must have been placed before, since
// their set and title numbers are read here and baked into the commands. A zero GUID means the
// item is a stream request rather than an object on the disc.
HRESULT KLXDvdCompilerCore::StartItem(IKXPlayItem* item, int kind, CommandList* out) {
  GUID guid{};
  DWORD flags = 0;
  if (HRESULT hr = item->GetTarget(&guid, &flags); FAILED(hr)) return hr;
  if (IsZero(guid)) {
    LONG value = 0;
    if (HRESULT hr = item->GetTargetNumber(&value, &flags); FAILED(hr)) return hr;
    return StreamRequest(flags, static_cast<DWORD>(value), out);
  }
  // The resolved index counts from 0, while menus, buttons and chapters are numbered from 1 in the
  // commands, hence the index + 1 in the cases below.
  LONG found = 0, index = 0;
  IUnknown* object = nullptr;
  IUnknown* owner = nullptr;
  if (HRESULT hr = content_->ResolveItem(&guid, &found, &index, &object, &owner); FAILED(hr)) return hr;
  // Reads where a title was placed. Chapters pass their owner, whole titles pass the object
  // itself.
  auto placement = [](IUnknown* t, DWORD* set, DWORD* number) {
    auto* title = Peek<IKXTitle>(t, IID_IKXContentItem);
    if (title == nullptr) return E_FAIL;
    *set = static_cast<DWORD>(title->GetA());
    *number = static_cast<DWORD>(title->GetB());
    return S_OK;
  };
  CommandList list;
  DWORD set = 0, number = 0;
  switch (found) {
    case kKindMotionMenu:
    case kKindStillMenu: {
      auto* menu = Peek<IKXMenu>(object, IID_IKXMenu);
      if (menu == nullptr) return E_FAIL;
      list = ShowMenu(static_cast<DWORD>(index + 1), static_cast<DWORD>(menu->GetS1()), 3);
      break;
    }
    case kKindMenuButton: {
      auto* menu = Peek<IKXMenu>(owner, IID_IKXMenu);
      if (menu == nullptr) return E_FAIL;
      list = ShowMenuButton(static_cast<DWORD>(content_->IndexOfMenu(owner) + 1), static_cast<DWORD>(menu->GetS1()),
                            static_cast<DWORD>(index + 1), 3);
      break;
    }
    case kKindSlide:
    case kKindVideoChapter:
    case kKindOnDiscChapter:
      if (HRESULT hr = placement(owner, &set, &number); FAILED(hr)) return hr;
      list = PlayChapter(set, number, static_cast<DWORD>(index + 1), 2);
      break;
    default:
      if (HRESULT hr = placement(object, &set, &number); FAILED(hr)) return hr;
      list = PlayTitle(set, number, 2);
  }
  (void)kind;  // titles and chapters always jump; menus jump for either kind
  out->insert(out->end(), list.begin(), list.end());
  return S_OK;
}

// ---- navigation steps ----------------------------------------------------------

HRESULT KLXDvdCompilerCore::ChapterMarkWhenNone(const TitleRef& ref) {
  // Image titles are left as they are. For the others the test counts hidden chapters too, so a
  // title whose chapters are all hidden gets no extra mark.
  if (ref.kind == kKindImageTitle) return S_OK;
  auto* chapters = AskRaw<IKXChapterList>(ref.item, IID_IKXChapterList);
  if (chapters == nullptr || chapters->ChapterCount() > 0) return S_OK;
  if (ref.kind == kKindOnDiscTitle) {
    auto* onDisc = Peek<IKXOnDiscTitle>(ref.item, IID_IKXOnDiscTitle);
    return onDisc != nullptr ? onDisc->AddChapter(0, kChapterVisible, nullptr) : E_FAIL;
  }
  return ref.title->AddChapter(0, kChapterVisible, nullptr);
}

// Makes playback skip hidden chapters by giving the visible chapter before each hidden run a cell
// command. Take five chapters with indexes 1, 2 and 4 hidden: chapter 0 gets number 1 and a link
// to program 4, chapter 3 gets number 2 and a link to the tail of the chain. With write false only
// the numbers are stored.
HRESULT KLXDvdCompilerCore::CellCommands(const TitleRef& ref, bool write) {
  auto* chapters = AskRaw<IKXChapterList>(ref.item, IID_IKXChapterList);
  if (chapters == nullptr) return S_OK;
  const LONG count = chapters->ChapterCount();
  LONG number = 0;
  for (LONG i = 0; i < count; ++i) {
    LONG first = 0, value = 0;
    DWORD flags = 0;
    if (HRESULT hr = chapters->GetChapterInfo(i, &first, &value, &flags); FAILED(hr)) return hr;
    if ((flags & kChapterVisible) == 0) continue;
    const LONG next = chapters->NextVisibleChapter(i);
    // True when at least one hidden chapter follows directly: either no visible one is left and
    // this is not the last chapter, or the next visible one is two or more places on.
    if (!((next < 0 && i != count - 1) || next >= i + 2)) continue;
    // The number goes up once for each command appended, so in a cell list that starts empty it
    // equals the command's position. Numbering and appending must stay in step.
    ++number;
    IKXChapter* chapter = nullptr;
    if (HRESULT hr = chapters->GetChapter(i, &chapter); FAILED(hr) || chapter == nullptr) return E_FAIL;
    if (HRESULT hr = chapter->SetValue(number); FAILED(hr)) return hr;
    if (write) {
      // Linking to the tail runs the post-commands, so a title that ends in hidden chapters still
      // reaches its normal end. Programs count from 1, hence next + 1.
      const Command c = next < 0 ? LinkTailPgc() : LinkPgn(static_cast<unsigned>(next + 1));
      if (HRESULT hr = Append(CommandsOf(ref.item), 3, {c}); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// Chains the titles one after another when the project has no menus. The last title wraps to the
// first, so a single title repeats itself, unless the stop flag makes it exit. The index must be
// within Titles(), and all titles must already be placed because the following title's numbers are
// used.
HRESULT KLXDvdCompilerCore::TitleEndWithoutMenus(size_t index) {
  if (MenuCount() != 0) return S_OK;
  const std::vector<TitleRef> titles = Titles();
  const TitleRef& t = titles[index];
  const bool last = index + 1 == titles.size();
  const TitleRef& next = last ? titles.front() : titles[index + 1];
  // Under the no-menus flag no dummy chain is handed over, so the title's
  // own post-commands carry its end, and from a title a call reaches the
  // checking chain.
  const int kind = NoMenus() ? 1 : 2;
  CommandList list;
  if (!NoMenus()) list += SetImmediate(7, 0);
  if (last && (flags_ & kCompileStopAfterLastTitle) != 0) {
    list += Exit();
  } else {
    const CommandList play = PlayTitle(static_cast<DWORD>(next.title->GetA()), static_cast<DWORD>(next.title->GetB()), kind);
    list.insert(list.end(), play.begin(), play.end());
  }
  IKXPgcCommands* table = nullptr;
  if (NoMenus()) {
    table = CommandsOf(t.item);
  } else if (HRESULT hr = CurrentTable(t.item, &table); FAILED(hr)) {
    return hr;
  }
  return Append(table, 2, list);
}

// Decides where playback goes after the First Play title: to menu 1 if there is one, else to the
// first title, else it exits. Under the no-menus flag the menu is not considered, and the commands
// go to the title's own table as a call instead of to its dummy chain as a jump.
HRESULT KLXDvdCompilerCore::FirstPlayEnd() {
  TitleRef fp;
  if (!FirstPlay(&fp)) return S_OK;
  const std::vector<TitleRef> titles = Titles();
  CommandList list;
  if (!NoMenus()) {
    if (MenuCount() > 0) {
      IKXMenu* menu = nullptr;
      if (HRESULT hr = content_->GetMenu(0, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
      list = ShowMenu(1, static_cast<DWORD>(menu->GetS1()), 2);
    } else if (titles.empty()) {
      list += Exit();
    } else {
      list = PlayTitle(static_cast<DWORD>(titles[0].title->GetA()), static_cast<DWORD>(titles[0].title->GetB()), 2);
    }
    IKXPgcCommands* table = nullptr;
    if (HRESULT hr = CurrentTable(fp.item, &table); FAILED(hr)) return hr;
    return Append(table, 2, list);
  }
  if (titles.empty()) {
    list += Exit();
  } else {
    list = PlayTitle(static_cast<DWORD>(titles[0].title->GetA()), static_cast<DWORD>(titles[0].title->GetB()), 1);
  }
  return Append(CommandsOf(fp.item), 2, list);
}

// Connects the buttons of one menu to their play lists. A failed lookup counts as a button without
// a list and is passed over, as is a whole menu without buttons or GUID.
HRESULT KLXDvdCompilerCore::MenuPlayListStarts(LONG menuIndex) {
  IKXMenu* menu = nullptr;
  if (HRESULT hr = content_->GetMenu(menuIndex, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
  const GUID* menuGuid = ObjectGuidOf(menu);
  auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  if (buttons == nullptr || menuGuid == nullptr) return S_OK;
  for (LONG b = 0; b < buttons->ButtonCount(); ++b) {
    IKXButton* button = nullptr;
    if (HRESULT hr = buttons->GetButton(b, &button); FAILED(hr)) return hr;
    IKXPlayList* list = nullptr;
    if (FAILED(content_->FindPlayListFor(menuGuid, ObjectGuidOf(button), &list)) || list == nullptr) continue;
    auto* command = AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand);
    if (command == nullptr) return E_FAIL;
    if (HRESULT hr = PlayListStart(menuIndex, command, list); FAILED(hr)) return hr;
  }
  return S_OK;
}

// Play-list chains come after the menus, the menu checking chains and a fixed gap. With three
// menus the first list starts at 3 + 1 + 4 = 8, and if it has two tables the second list starts at
// 10. PlayListDummyNumbering uses the same base and the same counts, and the two must be changed
// together.
DWORD KLXDvdCompilerCore::PlayListFirstPgc(LONG p) {
  DWORD n = MenuCount() + MenuCheckingCount() + 4;
  for (LONG q = 0; q + 1 < p; ++q) {
    IKXPlayList* before = nullptr;
    if (SUCCEEDED(content_->GetPlayList(q, &before)) && before != nullptr) {
      if (IKXExtraPgcList* extra = ExtraOf(before)) n += static_cast<DWORD>(extra->PgcCount());
    }
  }
  return n;
}

// Repeats the button part of PlayListStart with the final counts. If list 1 grows from one table
// to two, list 2 moves from chain 9 to 10 in a project with three menus, and its button would
// otherwise lead into list 1. It must run after the last table has been added.
HRESULT KLXDvdCompilerCore::PlayListButtons() {
  // A list's steps may open a further chain after a later list's button was
  // given its number; the numbers are only final now.
  for (LONG m = 0; m < content_->MenuCount(); ++m) {
    IKXMenu* menu = nullptr;
    if (HRESULT hr = content_->GetMenu(m, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
    const GUID* menuGuid = ObjectGuidOf(menu);
    auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
    if (buttons == nullptr || menuGuid == nullptr) continue;
    for (LONG b = 0; b < buttons->ButtonCount(); ++b) {
      IKXButton* button = nullptr;
      if (HRESULT hr = buttons->GetButton(b, &button); FAILED(hr)) return hr;
      IKXPlayList* list = nullptr;
      if (FAILED(content_->FindPlayListFor(menuGuid, ObjectGuidOf(button), &list)) || list == nullptr) continue;
      auto* command = AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand);
      if (command == nullptr) return E_FAIL;
      const DWORD n = PlayListFirstPgc(content_->IndexOfPlayList(list) + 1);
      if (HRESULT hr = command->SetCommand(SetGprm0LinkPgcn(n).bytes); FAILED(hr)) return hr;
      command->SetButtonNumber(static_cast<LONG>(n));
    }
  }
  return S_OK;
}

// Prepares both ends of a play-list start: the button links to the list's first chain, and that
// chain records the menu and list and then starts the first item. The button's number is
// provisional until PlayListButtons runs.
HRESULT KLXDvdCompilerCore::PlayListStart(LONG menuIndex, IKXButtonCommand* button, IKXPlayList* list) {
  const LONG p = content_->IndexOfPlayList(list) + 1;
  const DWORD n = PlayListFirstPgc(p);
  const Command jump = SetGprm0LinkPgcn(n);
  if (HRESULT hr = button->SetCommand(jump.bytes); FAILED(hr)) return hr;
  button->SetButtonNumber(static_cast<LONG>(n));

  IKXPgcCommands* table = nullptr;
  if (HRESULT hr = CurrentTable(list, &table); FAILED(hr)) return hr;
  // Register 4 keeps the 1-based menu the list was started from and register 2 the 1-based list.
  // The steps compare register 2 to tell which list is running.
  if (HRESULT hr = Append(table, 1, {SetImmediate(4, static_cast<unsigned>(menuIndex + 1)),
                                     SetImmediate(2, static_cast<unsigned>(p))});
      FAILED(hr)) {
    return hr;
  }
  CommandList start;
  if (list->ItemCount() > 0) {
    IKXPlayItem* item = nullptr;
    if (HRESULT hr = list->GetItem(0, &item); FAILED(hr) || item == nullptr) return FAILED(hr) ? hr : E_FAIL;
    if (HRESULT hr = StartItem(item, 2, &start); FAILED(hr)) return hr;
  }
  // Goto targets are 1-based positions in the whole post list, so the present length has to be
  // taken right before appending. With an empty table and a six-command start, the block fills
  // positions 1 to 10 and after is 11. Later post-commands go to the end and chain heads go into
  // the pre list, so these targets stay valid.
  const auto s = static_cast<unsigned>(Count(table, 2));
  const auto after = static_cast<unsigned>(s + 4 + start.size() + 1);
  // Register 3 is the position in the list. The first item is started only while it is 0, and it
  // is set to 1 before leaving, so passing through this chain again does not start the list over.
  CommandList post{IfEqualGoto(8, 1, s + 2), IfNotEqualGoto(2, static_cast<unsigned>(p), after),
                   IfNotEqualGoto(3, 0, after), SetImmediate(3, 1)};
  post.insert(post.end(), start.begin(), start.end());
  return Append(table, 2, post);
}

// Adds, for each play item that needs one, a block that starts the following item when this one
// ends. One title may occur in several lists or several times in one list, so its table can
// collect many blocks; the tests on registers 2 and 3 let only the one for the running list and
// position act.
HRESULT KLXDvdCompilerCore::PlayListSteps() {
  for (LONG p = 0; p < content_->PlayListCount(); ++p) {
    IKXPlayList* list = nullptr;
    if (HRESULT hr = content_->GetPlayList(p, &list); FAILED(hr) || list == nullptr) return FAILED(hr) ? hr : E_FAIL;
    const LONG count = list->ItemCount();
    for (LONG j = 0; j < count; ++j) {
      IKXPlayItem* item = nullptr;
      if (HRESULT hr = list->GetItem(j, &item); FAILED(hr) || item == nullptr) return FAILED(hr) ? hr : E_FAIL;
      LONG kind = 0;
      IUnknown* target = nullptr;
      if (HRESULT hr = TitleOfItem(item, &kind, &target); FAILED(hr)) return hr;
      // Automatic play rests at a menu, so no step is written for it.
      if (kind == kKindMotionMenu || kind == kKindStillMenu || kind == kKindMenuButton) continue;
      LONG next = j + 1;
      // The last item has no successor. It gets a step only if its own flags carry the loop flag,
      // and that step starts the first item.
      if (next == count) {
        IKXPlayItem* lastItem = nullptr;
        GUID g{};
        DWORD flags = 0;
        if (FAILED(list->GetItem(count - 1, &lastItem)) || lastItem == nullptr) return E_FAIL;
        lastItem->GetTarget(&g, &flags);
        if ((flags & kPlayItemLoopPlayList) == 0) continue;
        next = 0;
      }
      IKXPlayItem* nextItem = nullptr;
      if (HRESULT hr = list->GetItem(next, &nextItem); FAILED(hr) || nextItem == nullptr) return FAILED(hr) ? hr : E_FAIL;
      CommandList start;
      if (HRESULT hr = StartItem(nextItem, 2, &start); FAILED(hr)) return hr;
      IKXPgcCommands* table = nullptr;
      // A stream request belongs to no title, so its step goes into the play list's own table.
      if (HRESULT hr = CurrentTable(kind == 10 ? static_cast<IUnknown*>(list) : target, &table); FAILED(hr)) return hr;
      // For item 0 of list 2, with five post-commands present and a six-command start, the block
      // takes positions 6 to 14 and after is 15. It acts when register 2 is 2 and register 3 is 1,
      // and moves register 3 on to 2.
      const auto s = static_cast<unsigned>(Count(table, 2));
      const auto after = static_cast<unsigned>(s + 3 + start.size() + 1);
      CommandList post{IfNotEqualGoto(2, static_cast<unsigned>(p + 1), after),
                       IfNotEqualGoto(3, static_cast<unsigned>(j + 1), after),
                       SetImmediate(3, static_cast<unsigned>(j + 2))};
      post.insert(post.end(), start.begin(), start.end());
      if (HRESULT hr = Append(table, 2, post); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

// Writes a menu's entry commands and its repeat. The chain head comes first and carries the menu's
// number, which is also its chain number.
HRESULT KLXDvdCompilerCore::MenuCommands(LONG menuIndex) {
  IKXMenu* menu = nullptr;
  if (HRESULT hr = content_->GetMenu(menuIndex, &menu); FAILED(hr) || menu == nullptr) return FAILED(hr) ? hr : E_FAIL;
  IKXPgcCommands* table = CommandsOf(menu);
  CommandList pre{ChainHead(static_cast<unsigned>(menuIndex + 1))};
  if (menuIndex == 0) pre += SetImmediate(0, 0);
  // Lists and positions count from 1, so zero in registers 2 and 3 matches no play-list step.
  // Entering a menu thereby ends the running list.
  pre += SetImmediate(2, 0);
  pre += SetImmediate(3, 0);
  pre += SetImmediate(4, 0);
  pre += SetImmediate(8, 0);
  pre += SetImmediate(0, 0);
  if (HRESULT hr = Append(table, 1, pre); FAILED(hr)) return hr;
  // The getters' results are not checked, so the buffers start zeroed and a path that is not
  // filled in reads as empty.
  char video[kPathBytes] = {};
  char audio[kPathBytes] = {};
  menu->GetMotionMenu(video);
  menu->GetBackgroundAudio(audio);
  BYTE m2 = 0;
  menu->GetM2(&m2);
  // Only a menu with motion video or background audio can repeat. It then links back to the top of
  // its cell, and the flag stored with SetM5 tells whether this was done.
  if ((video[0] != 0 || audio[0] != 0) && m2 == 255) {
    if (HRESULT hr = Append(table, 3, {LinkTopCell()}); FAILED(hr)) return hr;
    return menu->SetM5(1);
  }
  return menu->SetM5(0);
}

// Gives the play-list chains their final numbers, in list order. With three menus, a first list of
// two tables gets 8 and 9 and the next list starts at 10. Run it once, after the last table was
// added: a second run would insert the heads again, and a table added later would shift the
// numbers already written.
HRESULT KLXDvdCompilerCore::PlayListDummyNumbering() {
  DWORD n = MenuCount() + MenuCheckingCount() + 4;
  for (LONG p = 0; p < content_->PlayListCount(); ++p) {
    IKXPlayList* list = nullptr;
    if (HRESULT hr = content_->GetPlayList(p, &list); FAILED(hr) || list == nullptr) return FAILED(hr) ? hr : E_FAIL;
    IKXExtraPgcList* extra = ExtraOf(list);
    if (extra == nullptr) return E_FAIL;
    const LONG tables = extra->PgcCount();
    for (LONG j = 0; j < tables; ++j) {
      IKXPgcCommands* table = extra->GetPgc(j);
      if (table == nullptr) return E_FAIL;
      LONG index = 0;
      // Both inserts go to the front, so the head inserted second ends up before the write to
      // register 6.
      if (j == 0) {
        if (HRESULT hr = table->InsertPreFirst(SetImmediate(6, n).bytes, &index); FAILED(hr)) return hr;
      }
      if (HRESULT hr = table->InsertPreFirst(ChainHead(n + static_cast<DWORD>(j)).bytes, &index); FAILED(hr)) return hr;
      if (tables > 1) {
        if (HRESULT hr = Append(table, 2, {SetGprm0LinkPgcn(n + static_cast<DWORD>(j) + 1)}); FAILED(hr)) return hr;
      }
    }
    n += static_cast<DWORD>(tables);
  }
  return S_OK;
}

// Ties a title to its dummy chains, whose numbers start at n, and moves n past them for the next
// title. With n at 12 and one table, the title's post-commands call chain 12 and n becomes 13.
HRESULT KLXDvdCompilerCore::TitleStartAndEnd(const TitleRef& ref, DWORD* n) {
  IKXPgcCommands* own = CommandsOf(ref.item);
  if (own == nullptr) return E_FAIL;
  if (auto* chapters = AskRaw<IKXChapterList>(ref.item, IID_IKXChapterList)) {
    // Skips hidden chapters at the beginning: if the first visible index is 2, the title links to
    // chapter 3. Zero needs no link, and a negative result adds none.
    const LONG e = chapters->FirstVisibleChapter();
    if (e > 0) {
      if (HRESULT hr = Append(own, 1, {LinkPttn(static_cast<unsigned>(e + 1))}); FAILED(hr)) return hr;
    }
  }
  if (HRESULT hr = Append(own, 2, {SetImmediate(5, 1)}); FAILED(hr)) return hr;
  IKXPgcCommands* current = nullptr;
  if (HRESULT hr = CurrentTable(ref.item, &current); FAILED(hr)) return hr;
  if (HRESULT hr = Append(current, 1, {SetImmediate(7, 1), SetImmediate(0, *n), SetImmediate(9, 0), SetImmediate(5, 1)});
      FAILED(hr)) {
    return hr;
  }
  // Register 0 gets the chain number before the call, matching the number put into that chain's
  // head below.
  if (HRESULT hr = Append(own, 2, {SetImmediate(0, *n), CallSSVmgmPgcn(*n)}); FAILED(hr)) return hr;
  if (HRESULT hr = CellCommands(ref, true); FAILED(hr)) return hr;
  IKXExtraPgcList* extra = ExtraOf(ref.item);
  const LONG tables = extra->PgcCount();
  for (LONG j = 0; j < tables; ++j) {
    IKXPgcCommands* table = extra->GetPgc(j);
    if (table == nullptr) return E_FAIL;
    LONG index = 0;
    // Inserted at the front after the other pre-commands were appended, so the head stays the
    // first command of the chain.
    if (HRESULT hr = table->InsertPreFirst(ChainHead(*n + static_cast<DWORD>(j)).bytes, &index); FAILED(hr)) return hr;
    if (tables > 1) {
      if (HRESULT hr = Append(table, 2, {SetGprm0LinkPgcn(*n + static_cast<DWORD>(j) + 1)}); FAILED(hr)) return hr;
    }
  }
  *n += static_cast<DWORD>(tables);
  return S_OK;
}

// Builds what the player runs when the disc is inserted, one list for each combination of First
// Play title, menus and the no-menus flag. Titles must be placed and engine_ set before. When
// there are no ordinary titles, the First Play title supplies the set and title numbers.
HRESULT KLXDvdCompilerCore::SetFirstPlayCommands() {
  const DWORD M = MenuCount();
  const Command J = FirstTitleCommand();
  TitleRef fp;
  const bool hasFp = FirstPlay(&fp);
  const std::vector<TitleRef> titles = Titles();
  const TitleRef* first = !titles.empty() ? &titles[0] : (hasFp ? &fp : nullptr);
  if (first == nullptr || first->title == nullptr) return KX_E_COMPILER_6;
  const auto vts = static_cast<unsigned>(first->title->GetA());
  const auto ttn = static_cast<unsigned>(first->title->GetB());
  CommandList list;
  if (hasFp) {
    if (NoMenus()) {
      list = {SetImmediate(7, 2), J};
    } else if (M > 0) {
      // Position 6 is the write to register 4. Unless register 13 is 1, the goto passes over the
      // menu jump and the title is played; if it is 1, positions 2 to 5 go to menu 1.
      list = {IfNotEqualGoto(13, 1, 6), SetImmediate(7, 1), SetImmediate(0, 1), SetImmediate(9, 0),
              JumpSSVmgmPgcn(1),        SetImmediate(4, 1), J};
    } else {
      list = {SetImmediate(13, 1), SetImmediate(7, 2), SetImmediate(12, 1), SetImmediate(9, vts),
              SetImmediate(10, ttn), SetImmediate(5, 1), J};
    }
  } else if (NoMenus()) {
    list = {SetImmediate(7, 2), SetImmediate(9, vts), SetImmediate(10, ttn), J};
  } else if (M == 0) {
    list = {SetImmediate(7, 2), SetImmediate(9, vts), SetImmediate(10, ttn), SetImmediate(5, 1), J};
  } else {
    // With menus and no First Play title the disc opens in menu 1, so the title jump is not used.
    list = {SetImmediate(7, 1), SetImmediate(0, 1), SetImmediate(9, 0), JumpSSVmgmPgcn(1)};
  }
  return engine_->SetFirstPlayCommands(static_cast<DWORD>(list.size()), list.data());
}

// JumpTT counts titles over the whole disc, not within a set. A derived core can override this to
// begin elsewhere.
Command KLXDvdCompilerCore::FirstTitleCommand() { return JumpTT(1); }

}  // namespace discplan
