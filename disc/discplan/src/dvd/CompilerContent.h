#pragma once
// What the DVD compiler's operations share to reach project objects and
// their command tables.

#include <cstring>

#include "ContentObject.h"
#include "dvd/DvdNavCommands.h"

namespace discplan::dvdcompile {

using dvdnav::Command;
using dvdnav::CommandList;

// Interfaces of project objects; the project holds the objects, so an
// answer that counted a reference gives it back at once.
template <class T>
T* Peek(IUnknown* object, REFIID riid) {
  void* p = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(riid, &p)) || p == nullptr) return nullptr;
  static_cast<T*>(p)->Release();
  return static_cast<T*>(p);
}

inline IKXPgcCommands* CommandsOf(IUnknown* item) { return AskRaw<IKXPgcCommands>(item, IID_IKXPgcCommands); }
inline IKXExtraPgcList* ExtraOf(IUnknown* item) { return AskRaw<IKXExtraPgcList>(item, IID_IKXExtraPgcList); }

inline LONG Count(IKXPgcCommands* table, int kind) {
  LONG n = 0;
  if (kind == 1) table->PreCount(&n);
  if (kind == 2) table->PostCount(&n);
  if (kind == 3) table->CellCount(&n);
  return n;
}

inline HRESULT Append(IKXPgcCommands* table, int kind, const CommandList& commands) {
  if (table == nullptr) return E_FAIL;
  for (const Command& c : commands) {
    LONG index = 0;
    if (HRESULT hr = table->AppendCommand(kind, c.bytes, &index); FAILED(hr)) return hr;
  }
  return S_OK;
}

// The current extra table of an item (a new one when the last is full).
inline HRESULT CurrentTable(IUnknown* item, IKXPgcCommands** table) {
  IKXExtraPgcList* extra = ExtraOf(item);
  if (extra == nullptr) return E_FAIL;
  *table = extra->CurrentPgc();
  return *table != nullptr ? S_OK : E_OUTOFMEMORY;
}

inline CommandList& operator+=(CommandList& list, const Command& c) {
  list.push_back(c);
  return list;
}

inline bool IsZero(const GUID& g) {
  static const GUID zero{};
  return std::memcmp(&g, &zero, sizeof g) == 0;
}

}  // namespace discplan::dvdcompile
