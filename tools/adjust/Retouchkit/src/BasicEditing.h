#pragma once
// The Adjust Image tool object (class "VMB85.BasicEditing").

#include <string>

#include "Retouchkit/BasicEditing.h"
#include "platform/ComObject.h"

class wxWindow;

namespace retouch {

class CBasicEditing final : public platform::ComObject<IBasicEditing, IAdjustToolWnd> {
 public:
  explicit CBasicEditing(platform::ServerLock* lock);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IDispatch: the tool's methods by name, EditClipboardBitmap among them
  // and DoWizardEx not; no type information.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, DWORD, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD locale, LONG* ids) override;
  HRESULT Invoke(LONG id, REFIID riid, DWORD locale, WORD flags, void* params, void* result, void* exception,
                 UINT* badArgument) override;

  IDispatch* GetThumbnail() override { return nullptr; }
  IDispatch* GetIcon() override;
  BSTR GetMenuName() override;
  BSTR GetSubMenuName() override;
  LONG GetOptionSize() override { return kBasicOptionSize; }
  BOOL SetOptionData(void* block) override;
  BOOL GetOptionData(void* block) override;
  BOOL ResetOptionData() override;
  BOOL BackupClipboard() override;
  BOOL RestoreClipboard() override;
  void SetBackgroundColor(LONG colour) override { m_background = colour; }
  void SetTransparentColor(LONG colour) override { m_transparent = colour; }
  LONG DoWizardFromClipboard() override { return 0; }
  LONG DoWizard(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override;
  BOOL DoAction(HBUF32, HBUF32, HBUF32*, HBUF32*) override { return 0; }
  BOOL DoAutoAdjust(HBUF32, HBUF32, HBUF32*) override { return 0; }
  void EnableGamma(LONG flag) override;
  BSTR GetHelpString() override;
  LONG DoWizardEx(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask, LONG showUI) override;

  LONG DoWizardWnd(HWND parent, HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) override;

  // Runs the dialog on the clipboard's picture (no mask: a picture of the
  // clipboard has no unpainted area) and, on OK, puts the result back with
  // the picture's resolution. Reached by name only.
  BOOL EditClipboardBitmap(LONG fillColor, LONG transparentColor, LONG c, float a, float b, LONG d, float e,
                           float f);

 private:
  LONG Run(wxWindow* parent, bool showUI, bool writeHistory, HBUF32 src, HBUF32 srcMask, HBUF32* dst,
           HBUF32* dstMask);

  platform::ServerLock* m_lock;  // kept by the pictures handed out
  LONG m_background = 0;
  LONG m_transparent = 0;
  BasicOptions m_options;
  LONG m_fillColor = -1;
  float m_clipValueE = 1.0f, m_clipValueF = 1.0f;
  std::string m_clipboardBackup;
};

}  // namespace retouch
