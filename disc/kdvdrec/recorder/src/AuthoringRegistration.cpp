// The registration methods of an authoring context: titles, menus,
// commands, chapters and the manager's settings.
#include <algorithm>
#include <cstring>

#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/recorder/KdvdAuthoringContext.h"
#include "kdvdrec/recorder/RecorderResult.h"

namespace kdvdrec {

// Stores one command list with the sizes of its three groups. The commands are copied flat in the
// order given, so counts 2, 1 and 3 read 6 entries from source, and the caller may drop its array
// afterwards. What the table held before is replaced whole, not merged.
void KdvdCommandTable::Assign(std::uint32_t preCount, std::uint32_t postCount, std::uint32_t cellCount,
                              const KdvdCommand* source) {
  // The sum is formed in size_t, because the first operand is widened before the additions.
  const std::size_t total = std::size_t{preCount} + postCount + cellCount;
  // Counts without an array leave an empty table, so the three counts and the stored commands
  // agree. A null source with a total of 0 goes on below and stores nothing.
  if (source == nullptr && total != 0) {
    pre = post = cell = 0;
    commands.clear();
    return;
  }
  pre = preCount;
  post = postCount;
  cell = cellCount;
  commands.assign(source, source + total);
}

// Tells whether a title may still be registered. The order test comes first, so after the title
// update the sequence error is reported even when the map is full too. The recorder asks before it
// builds a title, and AddBuiltTitle asks again before it changes anything.
HRESULT KdvdAuthoringContext::CheckTitleAddable() const {
  if (TitlesUpdated()) {
    RecLog().Print("*Err: command sequence error: UpdateTitles has been called\n");
    return KDVD_E_SEQUENCE;
  }
  if (m_data.titleMap.size() >= static_cast<std::size_t>(kMaxTitles)) return KDVD_E_TOOMANYTITLES;
  return S_OK;
}

// Finds a title set whose stream attributes accept the title, moves the title in and enters it in
// the title map. FirstSet tries set 1 alone, while FirstThatAccepts walks the sets in order and
// appends one when all refuse. The context owns the title from here on. The place is stored
// zero-based and returned one-based: a title that becomes the first in the second set is mapped as
// set 1, index 0 and returned as set 2, number 1.
HRESULT KdvdAuthoringContext::AddBuiltTitle(std::unique_ptr<KdvdAuthTitle> title, Placement placement,
                                            const char* logSuffix, DWORD* set, DWORD* number) {
  if (title == nullptr) return E_INVALIDARG;
  const HRESULT hr = CheckTitleAddable();
  if (FAILED(hr)) return hr;
  auto& sets = m_data.titleSets;
  // No index can reach the largest size_t value, so it stands for "no set found".
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t chosen = kNone;
  bool madeSet = false;
  if (placement == Placement::FirstSet) {
    if (sets.empty()) {
      sets.emplace_back();
      madeSet = true;
    }
    if (OfferStreamAttrs(sets[0].titleAttrs, title->attrs)) chosen = 0;
  } else {
    for (std::size_t i = 0; i < sets.size() && chosen == kNone; ++i) {
      if (OfferStreamAttrs(sets[i].titleAttrs, title->attrs)) chosen = i;
    }
    if (chosen == kNone) {
      sets.emplace_back();
      madeSet = true;
      if (OfferStreamAttrs(sets.back().titleAttrs, title->attrs)) chosen = sets.size() - 1;
    }
  }
  if (chosen == kNone) {
    // A set that holds nothing would be written without a title.
    if (madeSet) sets.pop_back();
    return KDVD_E_MEDIA;
  }
  // The reference is taken only after the last change to the vector of sets, since emplace_back or
  // pop_back could leave an earlier one dangling.
  KdvdTitleSetData& target = sets[chosen];
  target.titles.push_back(std::move(title));
  const auto index = static_cast<std::uint16_t>(target.titles.size() - 1);
  // Map entries follow registration order across all sets, which makes the map index independent
  // of the set a title landed in.
  m_data.titleMap.push_back(KdvdTitleMapEntry{static_cast<std::uint16_t>(chosen), index, 0});
  // A null suffix drops the log line, while an empty one still prints it without an addition.
  if (logSuffix) {
    RecLog().Print("Title %d: vts %d, vts_tt %d%s\n", static_cast<int>(m_data.titleMap.size()),
                   static_cast<int>(chosen + 1), index + 1, logSuffix);
  }
  if (set) *set = static_cast<DWORD>(chosen + 1);
  if (number) *number = static_cast<DWORD>(index + 1);
  return S_OK;
}

// Set and title are one-based numbers as AddBuiltTitle returns them, so 0 is refused along with
// numbers past the end. The title set keeps ownership. The title is held by a unique_ptr, so the
// pointer survives further titles being appended.
KdvdAuthTitle* KdvdAuthoringContext::FindTitle(DWORD set, DWORD title) {
  if (set == 0 || set > m_data.titleSets.size()) return nullptr;
  auto& titles = m_data.titleSets[set - 1].titles;
  if (title == 0 || title > titles.size()) return nullptr;
  return titles[title - 1].get();
}

KdvdAuthTitle* KdvdAuthoringContext::FindVtsMenu(DWORD set, DWORD menu) {
  if (set == 0 || set > m_data.titleSets.size()) return nullptr;
  auto& menus = m_data.titleSets[set - 1].menus;
  if (menu == 0 || menu > menus.size()) return nullptr;
  return menus[menu - 1].get();
}

KdvdAuthTitle* KdvdAuthoringContext::FindVmgMenu(DWORD menu) {
  if (menu == 0 || menu > m_data.vmgMenus.size()) return nullptr;
  return m_data.vmgMenus[menu - 1].get();
}

// Replaces the title's whole command table. There is no order check here, so the call is also
// accepted after the title update.
HRESULT KdvdAuthoringContext::SetTitleCommands(DWORD set, DWORD title, DWORD pre, DWORD post, DWORD cell,
                                               const KdvdCommand* commands) {
  KdvdAuthTitle* target = FindTitle(set, title);
  if (target == nullptr) return E_INVALIDARG;
  if (commands == nullptr && pre + post + cell != 0) return E_POINTER;
  target->commands.Assign(pre, post, cell, commands);
  return S_OK;
}

// Before the title update this replaces the chapter list. Afterwards it changes nothing and
// succeeds only if the entry frames repeat the stored ones, so a caller may send the same list
// twice.
HRESULT KdvdAuthoringContext::SetChapterEntryFrames(DWORD set, DWORD title, DWORD count,
                                                    const KdvdChapterEntry* entries) {
  if (count > kMaxChapterEntries) return KDVD_E_CHAPTERS;
  KdvdAuthTitle* target = FindTitle(set, title);
  if (target == nullptr) return E_INVALIDARG;
  if (entries == nullptr && count != 0) return E_POINTER;
  if (!TitlesUpdated()) {
    target->chapters.assign(entries, entries + count);
    return S_OK;
  }
  // The count is compared first, which keeps the loop inside the stored list. With 3 chapters
  // stored, a call with 2 fails here without looking at a frame. Only entryFrame is compared, so a
  // difference in another field goes unnoticed and is not stored.
  bool same = count == target->chapters.size();
  for (DWORD i = 0; same && i < count; ++i) same = entries[i].entryFrame == target->chapters[i].entryFrame;
  if (!same) {
    RecLog().Print(
        "*Err: command sequence error: chapter entry frames cannot be changed after UpdateTitles is called\n");
    return KDVD_E_SEQUENCE;
  }
  return S_OK;
}

// Appends a manager menu if its attributes agree with the menus before it. A refusal comes before
// the counter, the standard and the list are touched. The returned number is one-based and is the
// one FindVmgMenu takes.
HRESULT KdvdAuthoringContext::AddBuiltVmgMenu(std::unique_ptr<KdvdAuthTitle> menu, DWORD* number) {
  if (menu == nullptr) return E_INVALIDARG;
  if (!OfferStreamAttrs(m_data.vmgMenuAttrs, menu->attrs)) {
    RecLog().Print("*Err: VMG menu properties mismatch for different menus\n");
    return KDVD_E_SEQUENCE;
  }
  if (menu->kind == kMenuStill || menu->kind == kMenuMotion) {
    ++m_data.vmgMenusWithVideo;
    // The last menu with defined video decides the standard. A still or motion menu without it is
    // counted but leaves the standard alone.
    if (menu->attrs.defined && menu->attrs.video) m_data.vmgStandard = menu->attrs.standard;
  }
  m_data.vmgMenus.push_back(std::move(menu));
  if (number) *number = static_cast<DWORD>(m_data.vmgMenus.size());
  RecLog().Print("VMG menu %d\n", static_cast<int>(m_data.vmgMenus.size()));
  return S_OK;
}

// With a menu already present, the commands become the pre commands of menu 1, replacing its whole
// table, and value is not used. Otherwise a menu is made to carry them, and it takes number 1.
HRESULT KdvdAuthoringContext::SetVmgEntryCommands(DWORD value, DWORD count, const KdvdCommand* commands) {
  if (commands == nullptr && count != 0) return E_POINTER;
  if (!m_data.vmgMenus.empty()) return SetVmgMenuCommands(1, count, 0, 0, commands);
  // A menu without video that only runs the commands.
  auto menu = std::make_unique<KdvdAuthTitle>();
  menu->kind = kMenuCommandsOnly;
  menu->menuFlags = static_cast<std::uint16_t>(value);
  menu->commands.Assign(count, 0, 0, commands);
  return AddBuiltVmgMenu(std::move(menu), nullptr);
}

namespace {

// Shared by both kinds of menu. The callers pass the result of their lookup straight in, so an
// unknown menu arrives as null and gives the same error as a button outside 1 to the button count.
HRESULT SetButtonCommand(KdvdAuthTitle* menu, DWORD button, const KdvdCommand* command) {
  if (menu == nullptr || button == 0 || button > menu->buttons.size()) return E_INVALIDARG;
  if (command == nullptr) return E_POINTER;
  menu->buttons[button - 1].command = *command;
  return S_OK;
}

}  // namespace

HRESULT KdvdAuthoringContext::SetVmgMenuCommands(DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                                 const KdvdCommand* commands) {
  KdvdAuthTitle* target = FindVmgMenu(menu);
  if (target == nullptr) return E_INVALIDARG;
  if (commands == nullptr && pre + post + cell != 0) return E_POINTER;
  target->commands.Assign(pre, post, cell, commands);
  return S_OK;
}

HRESULT KdvdAuthoringContext::SetVmgMenuButtonCommand(DWORD menu, DWORD button, const KdvdCommand* command) {
  return SetButtonCommand(FindVmgMenu(menu), button, command);
}

// Adds a menu to a set that need not exist yet: with one set present, a menu for set 3 appends
// sets 2 and 3. A refusal takes the appended sets away again, so a failed call leaves the number
// of sets as it was.
HRESULT KdvdAuthoringContext::AddBuiltVtsMenu(DWORD set, std::unique_ptr<KdvdAuthTitle> menu, DWORD* number) {
  if (menu == nullptr || set == 0) return E_INVALIDARG;
  auto& sets = m_data.titleSets;
  const std::size_t before = sets.size();
  while (sets.size() < set) sets.emplace_back();
  // Sets are appended at the end only, so cutting back to the old size removes just those made by
  // this call.
  auto dropAppended = [&] { sets.resize(before); };
  // Still and motion menus are accepted only as manager menus, through AddBuiltVmgMenu.
  if (menu->kind == kMenuStill || menu->kind == kMenuMotion) {
    dropAppended();
    return KDVD_E_VTSMENUVIDEO;
  }
  KdvdTitleSetData& target = sets[set - 1];
  if (!OfferStreamAttrs(target.menuAttrs, menu->attrs)) {
    dropAppended();
    RecLog().Print("*Err: VTS menu properties mismatch for different menus\n");
    return KDVD_E_SEQUENCE;
  }
  target.menus.push_back(std::move(menu));
  if (number) *number = static_cast<DWORD>(target.menus.size());
  RecLog().Print("VTS %d menu %d\n", static_cast<int>(set), static_cast<int>(target.menus.size()));
  return S_OK;
}

HRESULT KdvdAuthoringContext::SetVtsMenuCommands(DWORD set, DWORD menu, DWORD pre, DWORD post, DWORD cell,
                                                 const KdvdCommand* commands) {
  KdvdAuthTitle* target = FindVtsMenu(set, menu);
  if (target == nullptr) return E_INVALIDARG;
  if (commands == nullptr && pre + post + cell != 0) return E_POINTER;
  target->commands.Assign(pre, post, cell, commands);
  return S_OK;
}

HRESULT KdvdAuthoringContext::SetVtsMenuButtonCommand(DWORD set, DWORD menu, DWORD button,
                                                      const KdvdCommand* command) {
  return SetButtonCommand(FindVtsMenu(set, menu), button, command);
}

// All commands go in as the first group, with the post and cell counts at 0. A count of 0 empties
// the table.
HRESULT KdvdAuthoringContext::SetFirstPlayCommands(DWORD count, const KdvdCommand* commands) {
  if (commands == nullptr && count != 0) return E_POINTER;
  m_data.firstPlay.commands.Assign(count, 0, 0, commands);
  return S_OK;
}

HRESULT KdvdAuthoringContext::SetManagerInfo(const KdvdManagerInfoRecord* info) {
  if (info == nullptr) return E_POINTER;
  KdvdManagerData& manager = m_data.manager;
  manager.text1 = info->text1;
  // Only the low 8 bits of each code are kept.
  manager.code1 = static_cast<std::uint8_t>(info->code1);
  manager.text2 = info->text2;
  manager.code2 = static_cast<std::uint8_t>(info->code2);
  manager.representativeTitle = info->representativeTitle;
  manager.representativeFrame = info->representativeFrame;
  // A list longer than kManagerTitleListMax is cut to that length without an error, and a null
  // list counts as empty whatever its length says.
  const std::size_t length =
      info->titleList ? std::min<std::size_t>(info->titleListLength, kManagerTitleListMax) : 0;
  manager.titleList.assign(info->titleList, info->titleList + length);
  return S_OK;
}

// Block 1 is chosen by the value 1, and every other value selects block 2. Unlike the title list
// above, an overlong block is refused whole rather than cut, and an empty one cannot be used to
// clear what is stored.
HRESULT KdvdAuthoringContext::SetManagerBlock(int which, const std::uint8_t* data, DWORD length) {
  if (data == nullptr || length == 0 || length > kManagerBlockMax) return E_INVALIDARG;
  (which == 1 ? m_data.manager.block1 : m_data.manager.block2).assign(data, data + length);
  return S_OK;
}

// The list is kept in the context itself, outside the registration data, and has no pre, post and
// cell groups.
HRESULT KdvdAuthoringContext::SetFreeAreaCommands(DWORD count, const KdvdCommand* commands) {
  if (commands == nullptr && count != 0) return E_POINTER;
  m_freeAreaCommands.assign(commands, commands + count);
  return S_OK;
}

}  // namespace kdvdrec
