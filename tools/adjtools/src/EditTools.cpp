// The three outside editing tools as components of one server module.

#include "adjtools/EditTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "autoenh/autoenh.h"
#include "ktx/BufferCallbacks.h"
#include "ktx/ktx.h"
#include "platform/ComObject.h"
#include "platform/ComRegistration.h"
#include "platform/Export.h"
#include "platform/Modules.h"
#include "trimwiz/ToolDispatch.h"

namespace adjtools {

namespace {

// Marks this module: the exported names are the same in every server, so
// their addresses may be another module's in a process that links one.
const char kModuleMark = 0;

// Shared by the three class factories and DllCanUnloadNow. It must stand above the factories,
// because objects in one source file are constructed from top to bottom and they take it in their
// constructors.
platform::ServerLock g_serverLock;

// Copies a text with its terminating zero into memory from CoTaskMemAlloc, which passes to the
// caller. An empty text still gets a block of one zero; null comes back only when the allocation
// fails.
BSTR MakeText(const char16_t* text) {
  const size_t n = std::char_traits<char16_t>::length(text) + 1;
  auto* out = static_cast<char16_t*>(CoTaskMemAlloc(n * sizeof(char16_t)));
  if (out) std::memcpy(out, text, n * sizeof(char16_t));
  return out;
}

// Copies the bytes out instead of casting the pointer, since a block of bytes promises no
// alignment for an int or a double. There is no range check: offset plus the size of T must lie
// within the block.
template <class T>
T Field(const BYTE* block, size_t offset) {
  T value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

// The picture type of a buffer by its depth: 24-bit colour or 8-bit grey.
DWORD TypeOf(HBUF32 buffer) {
  BUFINFO info{};
  if (!buf32GetInfo(buffer, &info)) return 0;
  // Depths with 16-bit samples are named as well. Any other depth, like a buffer that gives no
  // information, yields 0, which callers pass on as an unknown type.
  switch (info.bitsPerPixel) {
    case 24: return IMGTYPE_RGB24;
    case 8: return IMGTYPE_GREY8;
    case 48: return IMGTYPE_RGB48;
    case 16: return IMGTYPE_GREY16;
    default: return 0;
  }
}

// One run of the transform engine; a new buffer or null.
HBUF32 Transform(HBUF32 source, int type, void* param, int size) {
  // Stops here when the engine has no counterpart for the picture's type, so the engine is not
  // started on it.
  const int engineType = ktx::EngineTypeOf(TypeOf(source));
  if (!engineType) return nullptr;
  TransformCallbacks* cb = ktx::BufferCallbacks();
  TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
  // The destination handle starts out null and is read back from the context after the run. The
  // parameter block is passed by address together with its size, so it has to outlive the call.
  TransformContext ctx{sizeof(TransformContext), source, nullptr, nullptr, nullptr, 2, cb, &progress, size, param};
  if (TransformEffect(type, &ctx, nullptr) != KTX_OK) return nullptr;
  return static_cast<HBUF32>(ctx.hDest);
}

// The methods by name, in slot order: the edit-tool slots, then the three
// that follow them on these tools. `self` is the object's IAdjustTool.
IAdjustToolAuto& Auto(void* self) { return *static_cast<IAdjustToolAuto*>(static_cast<IAdjustTool*>(self)); }

using namespace trimwiz::dispatch;
// Position counts here: ids follow slot order, so the 15 inherited methods come first and the
// three added ones last. Inserting or moving an entry would change the ids that late-bound callers
// hold.
constexpr platform::DispatchMethod kMethods[] = {
    kGetThumbnail, kGetIcon, kGetMenuName, kGetSubMenuName, kGetOptionSize, kSetOptionData,
    kGetOptionData, kResetOptionData, kBackupClipboard, kRestoreClipboard, kSetBackgroundColor,
    kSetTransparentColor, kDoWizardFromClipboard, kDoWizard, kDoAction,
    {u"DoAutoAdjust", VT_BOOL, {VT_I8, VT_I8, VT_I8},
     [](void* s, const DispatchValue* a) {
       // Buffer handles travel as 64-bit integers; the third one is the address where the result
       // handle is to be written.
       return Bool(Auto(s).DoAutoAdjust(a[0].handle<HBUF32>(), a[1].handle<HBUF32>(), a[2].handle<HBUF32*>()));
     }},
    {u"EnableGamma", VT_EMPTY, {VT_I4},
     [](void* s, const DispatchValue* a) {
       Auto(s).EnableGamma(a[0].i4());
       return platform::DispatchResult{};
     }},
    {u"GetHelpString", VT_BSTR, {}, [](void* s, const DispatchValue*) { return Text(Auto(s).GetHelpString()); }},
};

// The parts every tool shares: the option block's header, colours, the
// methods by name and the slots that these tools answer with nothing.
template <class Self>
class CEditTool : public platform::ComObject<IAdjustToolAuto> {
 public:
  explicit CEditTool(platform::ServerLock* lock) : ComObject(lock) {}

  // Answers the two dispatch interfaces with the same IAdjustTool pointer, counted once for the
  // caller. Other ids, and a null ppv, are left to ComObject.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && (IsEqualIID(riid, IAdjustTool::Iid()) || IsEqualIID(riid, IDispatch::Iid()))) {
      *ppv = static_cast<IAdjustTool*>(this);
      AddRef();
      return S_OK;
    }
    return ComObject::QueryInterface(riid, ppv);
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    // Zero tells late-bound callers that there is no type information, so they have to go through
    // GetIDsOfNames.
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(UINT, DWORD, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD, LONG* ids) override {
    return platform::DispatchIdsOfNames(kMethods, riid, names, count, ids);
  }
  HRESULT Invoke(LONG id, REFIID riid, DWORD, WORD flags, void* params, void* result, void*,
                 UINT* badArgument) override {
    // The object travels as a bare pointer, and the table's functions turn it back into an
    // IAdjustTool. It must therefore be cast to exactly that type here; passing plain this could
    // give a different address.
    return platform::DispatchInvoke(kMethods, static_cast<IAdjustTool*>(this), id, riid, flags,
                                    static_cast<DISPPARAMS*>(params), static_cast<VARIANT*>(result), badArgument);
  }

  IDispatch* GetThumbnail() override { return nullptr; }
  IDispatch* GetIcon() override { return nullptr; }
  BSTR GetMenuName() override { return MakeText(Self::kName); }
  BSTR GetSubMenuName() override { return MakeText(u""); }
  LONG GetOptionSize() override { return Self::kSize; }
  BOOL SetOptionData(void* block) override {
    // The first four bytes of a block hold its size. Requiring this tool's own size before the
    // copy keeps a block that declares another length, for example 272 where 288 is expected, from
    // being taken.
    if (!block || Field<int32_t>(static_cast<BYTE*>(block), 0) != Self::kSize) return FALSE;
    std::memcpy(m_block.data(), block, m_block.size());
    return TRUE;
  }
  BOOL GetOptionData(void* block) override {
    if (!block) return FALSE;
    // Writes the whole block, so the caller's memory must hold at least GetOptionSize bytes.
    std::memcpy(block, m_block.data(), m_block.size());
    return TRUE;
  }
  BOOL ResetOptionData() override {
    // Defaults belongs to the concrete tool and is reached through the template parameter, without
    // a virtual call.
    static_cast<Self*>(this)->Defaults();
    return TRUE;
  }
  BOOL BackupClipboard() override { return FALSE; }
  BOOL RestoreClipboard() override { return FALSE; }
  void SetBackgroundColor(LONG colour) override { m_background = colour; }
  void SetTransparentColor(LONG colour) override { m_transparent = colour; }
  LONG DoWizardFromClipboard() override { return 0; }
  LONG DoWizard(HBUF32, HBUF32, HBUF32*, HBUF32*) override { return 0; }
  // The answer of a tool without an automatic correction, as with Rotate; the other two override
  // it.
  BOOL DoAutoAdjust(HBUF32, HBUF32, HBUF32*) override { return FALSE; }
  void EnableGamma(LONG) override {}
  BSTR GetHelpString() override { return MakeText(Self::kName); }

 protected:
  // The block with its size and the tool's name, fields zero.
  void Blank(const char* progId) {
    // Clearing first also ends the name written below, since only its characters are copied and
    // not their terminating zero.
    std::fill(m_block.begin(), m_block.end(), 0);
    const int32_t size = Self::kSize;
    std::memcpy(m_block.data(), &size, sizeof size);
    std::memcpy(m_block.data() + kEditToolOptionTagOffset, progId, std::strlen(progId));
  }
  // A copy of the source mask as the result mask, when the caller asks.
  static bool CopyMask(HBUF32 srcMask, HBUF32* dstMask) {
    // Not asking for a result mask counts as success, and so does asking without a source mask,
    // where the caller gets null. Only a failed copy makes this false.
    if (!dstMask) return true;
    *dstMask = nullptr;
    return !srcMask || buf32DupBuf(srcMask, dstMask);
  }

  // Sized once from the tool's constant and not resized afterwards; the block copies and the fixed
  // field offsets rely on that.
  std::vector<BYTE> m_block = std::vector<BYTE>(static_cast<size_t>(Self::kSize));
  LONG m_background = 0;
  LONG m_transparent = -1;
};

// Turns the picture by an angle with the fill colour in the corners, or
// mirrors it left to right (mode 1); a mask turns with it.
class CRotateTool final : public CEditTool<CRotateTool> {
 public:
  static constexpr LONG kSize = kRotateOptionSize;
  static constexpr const char16_t* kName = u"Rotate";
  // Defaults is called here and not in CEditTool, because while the base is being constructed the
  // concrete tool does not exist yet. By now m_block is ready to be filled.
  explicit CRotateTool(platform::ServerLock* lock) : CEditTool(lock) { Defaults(); }
  void Defaults() { Blank(kRotateProgId); }

  BOOL DoAction(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override {
    if (!src || !dst) return FALSE;
    // Only 1 mirrors; any other value is treated as a turn, including the 0 that Defaults leaves.
    const int32_t mode = Field<int32_t>(m_block.data(), 264);
    HBUF32 picture = nullptr, mask = nullptr;
    if (mode == 1) {
      FlipParam flip{2};
      picture = Transform(src, KTX_FLIP, &flip, sizeof flip);
      // The mask is worked on only when the picture succeeded, a mask was given and the caller
      // wants one back; otherwise the run would be wasted.
      if (picture && srcMask && dstMask) mask = Transform(srcMask, KTX_FLIP, &flip, sizeof flip);
    } else {
      RotateParam turn{Field<double>(m_block.data(), 272), {}};
      std::memcpy(turn.abFill, m_block.data() + 280, 3);
      picture = Transform(src, KTX_ROTATE, &turn, sizeof turn);
      // The mask turns by the same angle but with a zero fill, whatever the picture's fill colour
      // is. The corners that the turn uncovers thus carry no weight and count as unselected.
      RotateParam clear{turn.dAngle, {}};
      if (picture && srcMask && dstMask) mask = Transform(srcMask, KTX_ROTATE, &clear, sizeof clear);
    }
    // Both results or none: when a wanted mask could not be made, the finished picture is freed
    // and the caller's handles are left untouched.
    if (!picture || (srcMask && dstMask && !mask)) {
      if (picture) buf32Free(picture);
      return FALSE;
    }
    *dst = picture;
    // Null when the caller asked for a mask but gave none.
    if (dstMask) *dstMask = mask;
    return TRUE;
  }
};

// Brightness and contrast by hand (one straight line for every channel),
// or the automatic correction of the auto-enhancer.
class CBrightContrastTool final : public CEditTool<CBrightContrastTool> {
 public:
  static constexpr LONG kSize = kBrightnessOptionSize;
  static constexpr const char16_t* kName = u"Brightness and Contrast";
  explicit CBrightContrastTool(platform::ServerLock* lock) : CEditTool(lock) { Defaults(); }
  void Defaults() { Blank(kBrightnessProgId); }

  BOOL DoAction(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override {
    if (!src || !dst) return FALSE;
    // Only the value 1 selects the automatic correction; anything else goes on to the settings
    // made by hand.
    if (Field<int32_t>(m_block.data(), 264) == 1) return DoAutoAdjust(src, srcMask, dst) && CopyMask(srcMask, dstMask);
    // The block comes from the caller and SetOptionData checks no more than its size, so the
    // fields are held to their range here.
    const int brightness = std::clamp(Field<int32_t>(m_block.data(), 268), -100, 100);
    const int contrast = std::clamp(Field<int32_t>(m_block.data(), 272), -100, 100);
    // Contrast turns the line about the middle grey: -100 flattens it,
    // +100 makes it four times as steep; brightness moves it by up to half
    // the range.
    const double gain = contrast < 0 ? (100 + contrast) / 100.0 : 1.0 + 3.0 * contrast / 100.0;
    // 1.275 is 127.5 / 100, so a brightness of 100 moves the line by 127.5 levels.
    const double shift = brightness * 1.275;
    BYTE table[256];
    // With brightness 20 and contrast 50 the gain is 2.5 and the shift 25.5: level 100 becomes
    // -68.75 + 153 = 84.25, stored as 84, and level 200 comes to 334.25 and is held at 255. At
    // contrast -100 and brightness 0 every level becomes 128, as 127.5 rounds up.
    for (int v = 0; v < 256; ++v)
      table[v] = static_cast<BYTE>(std::clamp(std::lround((v - 127.5) * gain + 127.5 + shift), 0L, 255L));
    return Map(src, srcMask, dst, [&](int, BYTE v) { return table[v]; }) && CopyMask(srcMask, dstMask);
  }
  BOOL DoAutoAdjust(HBUF32 src, HBUF32 mask, HBUF32* dst) override {
    if (!src || !dst) return FALSE;
    HBUF32 result = nullptr;
    // The correction writes to a local handle, so the caller's handle changes only on success.
    if (!AdjustBandC(src, mask, &result, TypeOf(src), nullptr)) return FALSE;
    *dst = result;
    return TRUE;
  }

  // Runs `fn` (channel, value) over every sample of an 8-bit picture into a
  // new buffer; the mask blends as the corrections do.
  template <class Fn>
  static bool Map(HBUF32 src, HBUF32 mask, HBUF32* dst, Fn&& fn) {
    BUFINFO info{};
    // The loop below reads one byte per sample, so the deeper types that TypeOf knows are turned
    // away here.
    if (!buf32GetInfo(src, &info) || (info.bitsPerPixel != 24 && info.bitsPerPixel != 8)) return false;
    BUFINFO m{};
    // One weight is read for each pixel by its running number, so a mask of another size or depth
    // would be read wrongly or past its end.
    if (mask && (!buf32GetInfo(mask, &m) || m.bitsPerPixel != 8 || m.width != info.width || m.height != info.height))
      return false;
    HBUF32 out = nullptr;
    // Changes are made in a duplicate, which keeps the source as the caller gave it.
    if (!buf32DupBuf(src, &out)) return false;
    BYTE* data = nullptr;
    BYTE* weights = nullptr;
    buf32Lock(out, BUF32_LOCK_READWRITE, &data);
    if (mask) buf32Lock(mask, BUF32_LOCK_READ, &weights);
    const int channels = info.bitsPerPixel / 8;
    // Widened before multiplying, so a large picture does not overflow an int. The count serves as
    // one running index, with the rows taken to follow each other without gaps.
    const size_t pixels = static_cast<size_t>(info.width) * info.height;
    for (size_t i = 0; i < pixels; ++i)
      for (int c = 0; c < channels; ++c) {
        BYTE& v = data[i * channels + c];
        // Grey pictures pass channel -1, which lets a function tell them from the first channel of
        // a colour picture.
        const int to = fn(channels == 3 ? c : -1, v);
        // Weight 0 keeps the old value, 255 takes the new one, and adding 127 before the division
        // rounds to the nearest level. For 100 going to 200 at weight 128: (12700 + 25600 + 127) /
        // 255 = 150.
        v = weights ? static_cast<BYTE>((v * (255 - weights[i]) + to * weights[i] + 127) / 255) : static_cast<BYTE>(to);
      }
    if (mask) buf32Unlock(mask);
    buf32Unlock(out);
    *dst = out;
    return true;
  }
};

// Moves each colour by its level's distance from 127.
class CColourBalanceTool final : public CEditTool<CColourBalanceTool> {
 public:
  static constexpr LONG kSize = kColourBalanceOptionSize;
  static constexpr const char16_t* kName = u"Color Balance";
  explicit CColourBalanceTool(platform::ServerLock* lock) : CEditTool(lock) { Defaults(); }
  void Defaults() {
    Blank(kColourBalanceProgId);
    // The neutral level has to be written explicitly: the zeros that Blank leaves would mean a
    // shift of -127 for each colour.
    std::fill(m_block.begin() + 264, m_block.begin() + 267, BYTE{127});
  }

  BOOL DoAction(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override {
    if (!src || !dst) return FALSE;
    // The byte levels become ints before the subtraction, so the shifts run from -127 to 128.
    const int shift[3] = {m_block[264] - 127, m_block[265] - 127, m_block[266] - 127};
    // A level of 137 adds 10, so 100 becomes 110 and 250 stops at 255. Grey samples come with
    // channel -1 and are returned unchanged, which also keeps that -1 from being used as an index
    // into shift.
    return CBrightContrastTool::Map(src, srcMask, dst,
                                    [&](int c, BYTE v) { return c < 0 ? v : std::clamp(v + shift[c], 0, 255); }) &&
           CopyMask(srcMask, dstMask);
  }
  // Reached only when a caller asks for it by this method; unlike the brightness tool, DoAction
  // has no option that leads here.
  BOOL DoAutoAdjust(HBUF32 src, HBUF32 mask, HBUF32* dst) override {
    if (!src || !dst) return FALSE;
    HBUF32 result = nullptr;
    if (!AdjustC(src, mask, &result, TypeOf(src), nullptr)) return FALSE;
    *dst = result;
    return TRUE;
  }
};

platform::ClassFactory<CRotateTool> g_rotateFactory(g_serverLock);
platform::ClassFactory<CBrightContrastTool> g_brightnessFactory(g_serverLock);
platform::ClassFactory<CColourBalanceTool> g_balanceFactory(g_serverLock);

platform::ComClassInfo Info(REFCLSID clsid, const char* progId) {
  // Apartment is the threading model in which COM calls an object on the thread that created it,
  // which suits tools that keep their options in plain members without a lock.
  return platform::ComClassInfo{clsid, progId, "", progId, "Apartment", "", false};
}

}  // namespace

}  // namespace adjtools

using namespace adjtools;

extern "C" VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (IsEqualCLSID(clsid, CLSID_Rotate)) return platform::GetClassObject(clsid, riid, ppv, CLSID_Rotate, g_rotateFactory);
  if (IsEqualCLSID(clsid, CLSID_BrightContrast))
    return platform::GetClassObject(clsid, riid, ppv, CLSID_BrightContrast, g_brightnessFactory);
  // Ids that matched neither class above also end up here, so the asked and the expected id are
  // both handed on.
  return platform::GetClassObject(clsid, riid, ppv, CLSID_ColourBalance, g_balanceFactory);
}

extern "C" VMB_EXPORT HRESULT DllCanUnloadNow() { return g_serverLock.CanUnloadNow(); }

extern "C" VMB_EXPORT HRESULT DllRegisterServer() {
  const auto module = platform::ModulePathOfAddress(&kModuleMark);
  // Stops at the first class that cannot be registered; those before it stay registered.
  for (const auto& info : {Info(CLSID_Rotate, kRotateProgId), Info(CLSID_BrightContrast, kBrightnessProgId),
                           Info(CLSID_ColourBalance, kColourBalanceProgId)})
    if (platform::RegisterComClass(info, module) != S_OK) return SELFREG_E_CLASS;
  return S_OK;
}

extern "C" VMB_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = S_OK;
  // Carries on after a failure, so one class that cannot be removed does not keep the others
  // registered; the failure is still reported at the end.
  for (const char* progId : {kRotateProgId, kBrightnessProgId, kColourBalanceProgId})
    if (platform::UnregisterComClassByProgId(progId) != S_OK) result = SELFREG_E_CLASS;
  return result;
}
