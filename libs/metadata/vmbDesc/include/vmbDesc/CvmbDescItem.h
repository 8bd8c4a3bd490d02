#pragma once
// One file's entry: description, name, rank and the rank record's extra bytes.
// The field order is part of the library's interface.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/WinTypes.h"
#include "vmbDesc/DescTypes.h"

class CvmbRankRecord;

class CvmbDescItem {
 public:
  CvmbDescItem();
  CvmbDescItem(const CvmbDescItem& other);
  CvmbDescItem& operator=(const CvmbDescItem& other);
  CvmbDescItem(CvmbDescItem&&) noexcept = default;
  CvmbDescItem& operator=(CvmbDescItem&& other) noexcept;
  ~CvmbDescItem() = default;

  int fnIfUpDated() const { return m_nUpdated; }
  void fnSetIfUpdated(int updated) { m_nUpdated = updated; }

  void fnSetItemText(const char* text) { m_strDesc = text ? text : ""; }
  void fnGetItemText(std::string& text) const { text = m_strDesc; }
  int fnItemTextIsEmpty() const { return m_strDesc.empty() ? 1 : 0; }

  // Copies at most 259 bytes of the name (cut at a character boundary).
  void fnSetFileName(const char* name);
  void fnGetFileName(std::string& name) const { name = m_strFileName; }
  const char* FileName() const { return m_strFileName.c_str(); }

  void fnSetPath(const char* folder) { m_strPath = folder ? folder : ""; }
  void fnGetPath(std::string& folder) const { folder = m_strPath; }

  emDescRank fnGetRank() const { return m_rank; }
  void fnSetRank(emDescRank rank) { m_rank = rank; }

  // Replaces the extension block by a copy of `length` bytes of `data` (none
  // when `length` is 0 or negative) and sets the record version.
  void fnSetRankExtendData(const BYTE* data, int length, int version);
  // Copies the extension bytes into `out` (at least fnGetRankExtenDataLength bytes).
  void fnGetRankExtendData(BYTE* out) const;
  int fnGetRankExtenDataLength() const { return m_nExtLen; }
  const BYTE* RankExtendData() const { return m_pExtData.get(); }

  int fnGetRankRecVersion() const { return m_nRecVersion; }
  void fnSetRankRecVersion(int version) { m_nRecVersion = version; }

 protected:
  friend class CvmbDescList;
  // Takes the record's rank, a copy of its extension bytes and its version.
  CvmbDescItem& operator=(const CvmbRankRecord& record);
  // Names an entry that is not yet in any list: no list needs to know.
  void SetNewFileName(const char* name);
  // How many times an entry's file name has changed in this process, by
  // fnSetFileName or by an assignment that brings another name. A list
  // finds its entries through a table of their names and builds the table
  // again when this count has moved since it was built.
  static uint64_t NameChanges();

 private:
  void CopyFrom(const CvmbDescItem& other);
  // Counts a change when `before` differs from the name now held.
  void NoteNameChange(const std::string& before) const;

  std::string m_strDesc;
  // At most MAX_PATH - 1 bytes; a folder's list holds one entry a picture,
  // so the name is kept no longer than it is.
  std::string m_strFileName;
  int m_nUpdated;
  std::string m_strPath;
  emDescRank m_rank;
  std::unique_ptr<BYTE[]> m_pExtData;
  int m_nExtLen;
  int m_nRecVersion;
};
