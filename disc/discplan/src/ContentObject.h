#pragma once
// Pieces every content object of the project is made of: its identity, the
// reference count that locks the server module, name texts, fixed path
// buffers, time stamps and data blocks.

#include <array>
#include <cstring>
#include <vector>

#include "discplan/DiscContent.h"
#include "discplan/DiscplanIds.h"
#include "platform/ComDual.h"
#include "platform/ComTypeLib.h"
#include "platform/ComObject.h"

namespace discplan {

// A class's dual interface from the type library: IDispatch's slots and
// nothing of its own, so a client's late binding finds no name in it.
using IKXDual = platform::IDispatchSlots;
class KXDual : public platform::TypeLibDispatch {
 protected:
  KXDual() : TypeLibDispatch(nullptr) {}
  ~KXDual() = default;
};

// The module's lock: live objects keep the server loaded.
platform::ServerLock& ModuleLock();

class KXIdentity final : public IKXObjectId {
 public:
  KXIdentity() { (void)CoCreateGuid(&guid_); }
  const GUID* GetGuid() override { return &guid_; }
  void* Echo(void* value) override { return value; }

 private:
  GUID guid_{};
};

// Reference count of one object; the object deletes itself through its
// virtual destructor when the count falls to 0.
class KXRefCounted {
 public:
  KXRefCounted() { ModuleLock().Lock(); }
  virtual ~KXRefCounted() { ModuleLock().Unlock(); }
  KXRefCounted(const KXRefCounted&) = delete;
  KXRefCounted& operator=(const KXRefCounted&) = delete;

 protected:
  ULONG AddRefCount() { return static_cast<ULONG>(++refs_); }
  ULONG ReleaseCount() {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 private:
  long refs_ = 0;
};

// QueryInterface, AddRef and Release of a content class whose
// `Lookup(riid, counted)` names what it answers. `Main` is the interface
// whose IUnknown stands for the object.
#define KX_IUNKNOWN(Main)                                                    \
  HRESULT QueryInterface(REFIID riid, void** ppv) override {                \
    if (ppv == nullptr) return E_POINTER;                                   \
    *ppv = nullptr;                                                         \
    bool counted = true;                                                    \
    void* found = IsEqualIID(riid, IID_IUnknown)                            \
                      ? static_cast<IUnknown*>(static_cast<Main*>(this))    \
                      : Lookup(riid, counted);                              \
    if (found == nullptr) return E_NOINTERFACE;                             \
    *ppv = found;                                                           \
    if (counted) AddRefCount();                                             \
    return S_OK;                                                            \
  }                                                                         \
  ULONG AddRef() override { return AddRefCount(); }                         \
  ULONG Release() override { return ReleaseCount(); }

// A name text: bytes of a given length and a 32-bit code.
class NameText {
 public:
  // E_FAIL for a length below 1 or no bytes.
  HRESULT Set(const BYTE* bytes, LONG length, DWORD code) {
    if (bytes == nullptr || length < 1) return E_FAIL;
    bytes_.assign(bytes, bytes + length);
    bytes_.push_back(0);
    code_ = code;
    return S_OK;
  }
  // Copies the bytes and a terminating zero (length + 1 bytes) when a
  // buffer is given.
  HRESULT Get(BYTE* buffer, LONG* length, DWORD* code) const {
    const LONG n = Length();
    if (buffer != nullptr) {
      if (n > 0) std::memcpy(buffer, bytes_.data(), static_cast<size_t>(n));
      buffer[n] = 0;
    }
    if (length != nullptr) *length = n;
    if (code != nullptr) *code = code_;
    return S_OK;
  }
  LONG Length() const { return bytes_.empty() ? 0 : static_cast<LONG>(bytes_.size() - 1); }
  DWORD Code() const { return code_; }

 private:
  std::vector<BYTE> bytes_;
  DWORD code_ = 17;
};

// A NUL-terminated path in a fixed 260-byte field.
class PathField {
 public:
  // A null path clears the field; a path that does not fit with its
  // terminating zero is refused with E_INVALIDARG and leaves it unchanged.
  HRESULT Set(const char* path) {
    if (path == nullptr) {
      text_.fill(0);
      return S_OK;
    }
    const size_t n = ::strnlen(path, kPathBytes);
    if (n >= kPathBytes) return E_INVALIDARG;
    text_.fill(0);
    std::memcpy(text_.data(), path, n);
    return S_OK;
  }
  // Copies the whole field (260 bytes, zero-terminated).
  void CopyTo(char* buffer) const { std::memcpy(buffer, text_.data(), kPathBytes); }
  const char* c_str() const { return text_.data(); }
  bool Empty() const { return text_[0] == 0; }

 private:
  std::array<char, kPathBytes> text_{};
};

// Ten 16-bit values.
using TimeStamp = std::array<WORD, 10>;

// A byte length and a copy of the bytes.
class DataBlock {
 public:
  HRESULT Set(LONG length, const BYTE* bytes) {
    if (length <= 0 || bytes == nullptr) {
      bytes_.clear();
      return S_OK;
    }
    bytes_.assign(bytes, bytes + length);
    return S_OK;
  }
  HRESULT Get(LONG* length, BYTE* buffer) const {
    if (length != nullptr) *length = static_cast<LONG>(bytes_.size());
    if (buffer != nullptr && !bytes_.empty()) std::memcpy(buffer, bytes_.data(), bytes_.size());
    return S_OK;
  }

 private:
  std::vector<BYTE> bytes_;
};

inline void CopyGuid(const GUID* from, GUID* to) {
  if (from != nullptr && to != nullptr) *to = *from;
}

// True when `object` answers `riid` (the reference the answer took is
// given back at once).
bool Answers(IUnknown* object, REFIID riid);

// Asks `object` for a no-IUnknown interface (such answers count nothing).
template <class T>
T* AskRaw(IUnknown* object, REFIID riid) {
  void* p = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(riid, &p))) return nullptr;
  return static_cast<T*>(p);
}

}  // namespace discplan
