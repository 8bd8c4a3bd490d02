/*
 * Declares the crop tool's COM interface and the object behind it. ICropTool fixes the order of
 * the virtual functions, which callers reach by slot number, so methods can't be moved or
 * inserted. CCropDisp adds dispatch by name and a wizard call that takes a parent window. Its
 * fields carry state between calls: the option settings, the last run's buffers with their
 * ownership, the clipboard picture's resolution and the backup's path.
 */
#pragma once
// The crop tool object (class "VMB85.Crop").

#include <string>

#include "platform/ComObject.h"
#include "trimwiz/CropOption.h"
#include "trimwiz/IAdjustTool.h"

class wxWindow;

namespace trimwiz {

constexpr CLSID CLSID_CropDisp = platform::GuidFromText("{D2158A23-D99F-434B-821B-10DFA9DA19B6}");
constexpr IID DIID_ICropDisp = platform::GuidFromText("{80853BA7-4751-4750-91B0-DDAE949DE541}");
constexpr char kCropProgId[] = "VMB85.Crop";

// The crop tool's own layout of the edit-tool interface: no automatic
// adjustment, so gamma and the help text follow slot 21 directly.
struct ICropTool : IAdjustTool {
  static constexpr IID Iid() { return IAdjustTool::Iid(); }
  virtual void EnableGamma(LONG flag) = 0;  // 22
  virtual BSTR GetHelpString() = 0;         // 23

 protected:
  // Protected, so that a client can't delete the object through the interface and has to call
  // Release.
  ~ICropTool() = default;
};

class CCropDisp final : public platform::ComObject<ICropTool, IAdjustToolWnd> {
 public:
  explicit CCropDisp(platform::ServerLock* lock);
  ~CCropDisp() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IDispatch: the tool's methods by name (DISPIDs 1 to 17 in slot order);
  // no type information.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, DWORD, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD locale, LONG* ids) override;
  HRESULT Invoke(LONG id, REFIID riid, DWORD locale, WORD flags, void* params, void* result, void* exception,
                 UINT* badArgument) override;

  IDispatch* GetThumbnail() override { return nullptr; }
  IDispatch* GetIcon() override;
  BSTR GetMenuName() override;
  BSTR GetSubMenuName() override;
  LONG GetOptionSize() override { return kCropOptionSize; }
  BOOL SetOptionData(void* block) override;
  BOOL GetOptionData(void* block) override;
  BOOL ResetOptionData() override;
  BOOL BackupClipboard() override;
  BOOL RestoreClipboard() override;
  void SetBackgroundColor(LONG colour) override { m_background = colour; }
  void SetTransparentColor(LONG colour) override { m_transparent = colour; }
  LONG DoWizardFromClipboard() override;
  LONG DoWizard(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override;
  BOOL DoAction(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override;
  void EnableGamma(LONG flag) override;
  BSTR GetHelpString() override;

  LONG DoWizardWnd(HWND parent, HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override;

 private:
  LONG RunWizard(wxWindow* parent, HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask);
  void ReleaseRun();
  bool ReadClipboardPicture();
  bool PutResultOnClipboard();

  CropSettings m_settings;
  HBUF32 m_picture = nullptr;
  // True for a picture read from the clipboard, false for a caller's source, which must not be
  // freed here.
  bool m_pictureOwned = false;
  HBUF32 m_mask = nullptr;
  bool m_maskOwned = false;
  // The clipboard run's cropped picture, owned by this object until ReleaseRun.
  HBUF32 m_result = nullptr;
  LONG m_transparent = -1;
  platform::ServerLock* m_lock;  // kept by the pictures handed out
  LONG m_background = -1;
  // Pixels per metre read with the clipboard's picture and written back with the result, so the
  // crop keeps its scale. The starting 96 holds until the first successful read.
  int m_clipResolutionX = 96;
  int m_clipResolutionY = 96;
  // Empty until a backup succeeds, and empty again after one fails.
  std::string m_backupName;
};

}  // namespace trimwiz
