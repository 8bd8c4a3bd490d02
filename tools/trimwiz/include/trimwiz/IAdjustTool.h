#pragma once
// The edit-tool interface that every editing tool object answers
// (IAdjustTool), the second one of the tools that run a dialog under a given
// parent window (IAdjustToolWnd), and the option block header they share.
//
// Slots 0 to 6 are IUnknown and IDispatch; the tool methods follow from slot
// 7. Every tool has slots 7 to 21 as declared here; what follows slot 21
// differs from tool to tool, so a caller holding some tool uses only these.
// Pictures are k32Base buffer handles: a buffer handed in stays the caller's,
// a buffer handed out through a destination slot becomes the caller's.
// Texts (BSTR) are allocated with CoTaskMemAlloc; the caller frees them with
// CoTaskMemFree.

#include <cstdint>

#include "k32Base/k32Base.h"
#include "platform/Com.h"

using BSTR = char16_t*;

// Late binding by name goes through these slots (params is a DISPPARAMS,
// result a VARIANT, platform/ComAutomation.h); a tool without it answers
// E_NOTIMPL. No tool offers type information.
struct IDispatch : IUnknown {
  static constexpr IID Iid() {
    return platform::GuidFromText("{00020400-0000-0000-C000-000000000046}");
  }
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, DWORD locale, void** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD locale,
                                LONG* ids) = 0;
  virtual HRESULT Invoke(LONG id, REFIID riid, DWORD locale, WORD flags, void* params,
                         void* result, void* exception, UINT* badArgument) = 0;

 protected:
  ~IDispatch() = default;
};

struct IAdjustTool : IDispatch {
  static constexpr IID Iid() {
    return platform::GuidFromText("{6747BB57-39FB-47A0-9F09-2667B38359C1}");
  }
  virtual IDispatch* GetThumbnail() = 0;                                  // 7
  virtual IDispatch* GetIcon() = 0;                                       // 8
  virtual BSTR GetMenuName() = 0;                                         // 9
  virtual BSTR GetSubMenuName() = 0;                                      // 10
  virtual LONG GetOptionSize() = 0;                                       // 11
  virtual BOOL SetOptionData(void* block) = 0;                            // 12
  virtual BOOL GetOptionData(void* block) = 0;                            // 13
  virtual BOOL ResetOptionData() = 0;                                     // 14
  virtual BOOL BackupClipboard() = 0;                                     // 15
  virtual BOOL RestoreClipboard() = 0;                                    // 16
  virtual void SetBackgroundColor(LONG colour) = 0;                       // 17
  virtual void SetTransparentColor(LONG colour) = 0;                      // 18
  virtual LONG DoWizardFromClipboard() = 0;                               // 19
  virtual LONG DoWizard(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) = 0;  // 20
  virtual BOOL DoAction(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) = 0;  // 21

 protected:
  ~IAdjustTool() = default;
};

struct IAdjustToolWnd : IUnknown {
  static constexpr IID Iid() {
    return platform::GuidFromText("{0A97BEC9-26C8-4647-A922-014913A438DC}");
  }
  virtual LONG DoWizardWnd(HWND parent, HBUF32 src, HBUF32 srcMask, HBUF32* dst,
                           HBUF32* dstMask) = 0;  // 3

 protected:
  ~IAdjustToolWnd() = default;
};

// The header of every tool's option block: its size at byte 0 and the
// zero-terminated name of the tool that wrote it at byte 4; tool fields
// follow from byte 264.
constexpr int kEditToolOptionTagOffset = 4;
constexpr int kEditToolOptionTagSize = 260;
constexpr int kEditToolOptionFields = 264;
