// A list saved back to its folder meets what other processes wrote there
// since it was read: each side file is merged three ways, with the file as
// the list last saw it as the common ground. And a side file that does not
// read whole is kept aside before a save replaces it.

#include <algorithm>
#include <filesystem>
#include <string>

#include "SideFiles.h"
#include "platform/AtomicFile.h"
#include "platform/SideFile.h"
#include "vmbDesc/CvmbDescList.h"

namespace fs = std::filesystem;

namespace {

// The part of an entry one side file stores: the description, or the rank
// with its record's extension bytes. A missing entry stores nothing.
bool SamePart(const CvmbDescItem* a, const CvmbDescItem* b, emDescListMode part) {
  if (part == DESCLIST_DESC) {
    std::string ta, tb;
    if (a) a->fnGetItemText(ta);
    if (b) b->fnGetItemText(tb);
    return ta == tb;
  }
  const emDescRank ra = a ? a->fnGetRank() : DESCRANK_NONE;
  const emDescRank rb = b ? b->fnGetRank() : DESCRANK_NONE;
  if (ra != rb) return false;
  const int la = a ? a->fnGetRankExtenDataLength() : 0;
  const int lb = b ? b->fnGetRankExtenDataLength() : 0;
  if (la != lb) return false;
  if (la <= 0) return true;
  return a->fnGetRankRecVersion() == b->fnGetRankRecVersion() &&
         std::equal(a->RankExtendData(), a->RankExtendData() + la, b->RankExtendData());
}

// Gives `to` the part of `from` (nothing when `from` is null).
void CopyPart(CvmbDescItem& to, const CvmbDescItem* from, emDescListMode part) {
  if (part == DESCLIST_DESC) {
    std::string text;
    if (from) from->fnGetItemText(text);
    to.fnSetItemText(text.c_str());
    return;
  }
  to.fnSetRank(from ? from->fnGetRank() : DESCRANK_NONE);
  if (from && from->fnGetRankExtenDataLength() > 0) {
    to.fnSetRankExtendData(from->RankExtendData(), from->fnGetRankExtenDataLength(), from->fnGetRankRecVersion());
  } else {
    to.fnSetRankExtendData(nullptr, 0, from ? from->fnGetRankRecVersion() : DESC_RANKREC_VERSION);
  }
}

}  // namespace

bool CvmbDescList::ReadsWhole(std::string_view data, emDescListMode part) {
  CvmbDescList scratch;
  scratch.fnSetMode(part);
  try {
    if (part == DESCLIST_DESC) scratch.ReadDescData(data);
    else scratch.ReadRankData(data);
  } catch (const CvmbDescFileError&) {
    return false;
  }
  return true;
}

void CvmbDescList::KeepAsideIfUnreadable(const fs::path& file, const SeenFile& seen, emDescListMode part) {
  std::error_code ec;
  // A side file whose name is a link out of its folder is refused before
  // anything is read through it or kept aside from it.
  fs::path real;
  if (!platform::ResolveSideFile(file, real, ec)) {
    throw CvmbDescFileError("cannot write " + file.string() + ": " + ec.message());
  }
  if (!fs::exists(file, ec)) return;
  std::string data;
  const bool read = platform::ReadWholeFile(file, data, ec);
  if (read && seen.known && seen.present && data == seen.bytes) return;
  if (read && ReadsWhole(data, part)) return;
  if (!platform::KeepDamagedCopy(file)) {
    throw CvmbDescFileError("cannot keep the unreadable " + file.string() + " aside before replacing it");
  }
}

void CvmbDescList::fnMergeFilesOnDisk(emDescListMode which) {
  if (which == DESCLIST_BOTH || which == DESCLIST_DESC) MergeFileOnDisk(kKeywordFileName, m_seenDesc, DESCLIST_DESC);
  if (which == DESCLIST_BOTH || which == DESCLIST_RANK) MergeFileOnDisk(kRankFileName, m_seenRank, DESCLIST_RANK);
}

void CvmbDescList::MergeFileOnDisk(const char* name, const SeenFile& seen, emDescListMode part) {
  const fs::path file = vmbdesc::SideFilePath(m_strPath, name);
  std::error_code ec;
  const bool present = fs::exists(file, ec);
  std::string disk;
  if (present && !platform::ReadWholeFile(file, disk, ec)) {
    throw CvmbDescFileError("cannot read " + file.string() + ": " + ec.message());
  }
  // Nobody wrote the file since this list saw it.
  if (seen.known && seen.present == present && seen.bytes == disk) return;

  CvmbDescList theirs, base;
  theirs.fnSetMode(part);
  base.fnSetMode(part);
  if (present) {
    if (part == DESCLIST_DESC) theirs.ReadDescData(disk);
    else theirs.ReadRankData(disk);
  }
  if (seen.known && seen.present) {
    try {
      if (part == DESCLIST_DESC) base.ReadDescData(seen.bytes);
      else base.ReadRankData(seen.bytes);
    } catch (const CvmbDescFileError&) {
      base.fnRemoveAll();  // cannot happen for bytes read whole; an empty base loses nothing
    }
  }

  // Every name the files knew then or know now: a part this list left as it
  // was takes the files' version now.
  auto take = [&](const char* fileName) {
    const int b = base.fnFindItem(fileName, DESC_FIND_ONLY);
    const int t = theirs.fnFindItem(fileName, DESC_FIND_ONLY);
    int o = fnFindItem(fileName, DESC_FIND_ONLY);
    const CvmbDescItem* then = b >= 0 ? base.fnGetAt(b, DESC_NO_REFRESH) : nullptr;
    const CvmbDescItem* now = t >= 0 ? theirs.fnGetAt(t, DESC_NO_REFRESH) : nullptr;
    const CvmbDescItem* ours = o >= 0 ? fnGetAt(o, DESC_NO_REFRESH) : nullptr;
    if (!SamePart(ours, then, part) || SamePart(ours, now, part)) return;
    if (o < 0) {
      CvmbDescItem added;
      added.SetNewFileName(fileName);
      added.fnSetRank(DESCRANK_NONE);
      o = Append(std::move(added));
    }
    CopyPart(*fnGetAt(o, DESC_NO_REFRESH), now, part);
  };
  for (int i = 0; i < theirs.fnGetCount(); ++i) take(theirs.fnGetAt(i, DESC_NO_REFRESH)->FileName());
  for (int i = 0; i < base.fnGetCount(); ++i) take(base.fnGetAt(i, DESC_NO_REFRESH)->FileName());
}
