/*
 * Implements the crop tool's COM object. DoWizard and DoWizardWnd meet in RunWizard, which shows
 * the sheet and hands its buffers to the caller's slots; DoWizardFromClipboard takes the picture
 * from the clipboard and puts the result back there; DoAction crops with the stored settings and
 * no dialog. m_settings ties them together, since a finished wizard leaves its rectangle there for
 * later actions. ReleaseRun has to come before m_picture or m_result gets a new value, as it frees
 * what the last run owned.
 */
#include "CropDisp.h"

#include <unistd.h>

#include <cstring>
#include <string_view>

#include <wx/app.h>
#include <wx/window.h>

#include "CropWizard.h"
#include "k32Base/k32Display.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/ui/Messages.h"
#include "trimwiz/ClipboardBackup.h"
#include "trimwiz/ClipboardPicture.h"
#include "trimwiz/CropBuffers.h"
#include "trimwiz/ToolDispatch.h"
#include "trimwiz/ToolPicture.h"

namespace trimwiz {
namespace {

BSTR AllocText(std::u16string_view text) {
  // The size counts the terminator: 4 characters take 10 bytes. The text comes from the COM task
  // allocator, so the receiver releases it with CoTaskMemFree.
  auto* out = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (!out) return nullptr;
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  out[text.size()] = u'\0';
  return out;
}

wxWindow* MainWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// The methods by name, in slot order; `self` is the object's ICropTool.
ICropTool& Crop(void* self) { return *static_cast<ICropTool*>(static_cast<IAdjustTool*>(self)); }

using namespace dispatch;
// Entries follow slot order because the DISPIDs do: 15 shared methods come first, then EnableGamma
// as 16 and GetHelpString as 17.
constexpr platform::DispatchMethod kMethods[] = {
    kGetThumbnail, kGetIcon, kGetMenuName, kGetSubMenuName, kGetOptionSize, kSetOptionData,
    kGetOptionData, kResetOptionData, kBackupClipboard, kRestoreClipboard, kSetBackgroundColor,
    kSetTransparentColor, kDoWizardFromClipboard, kDoWizard, kDoAction,
    {u"EnableGamma", VT_EMPTY, {VT_I4},
     [](void* s, const DispatchValue* a) {
       Crop(s).EnableGamma(a[0].i4());
       return platform::DispatchResult{};
     }},
    {u"GetHelpString", VT_BSTR, {}, [](void* s, const DispatchValue*) { return Text(Crop(s).GetHelpString()); }},
};

}  // namespace

CCropDisp::CCropDisp(platform::ServerLock* lock) : ComObject(lock), m_lock(lock) {}

IDispatch* CCropDisp::GetIcon() { return LoadToolIconPicture(m_lock); }

CCropDisp::~CCropDisp() {
  ReleaseRun();
  if (m_mask && m_maskOwned) buf32Free(m_mask);
}

HRESULT CCropDisp::QueryInterface(REFIID riid, void** ppv) {
  // The object has two interface bases, so the cast settles which one a caller gets: both dispatch
  // ids lead to the ICropTool side.
  if (ppv && (IsEqualIID(riid, IDispatch::Iid()) || IsEqualIID(riid, DIID_ICropDisp))) {
    *ppv = static_cast<ICropTool*>(this);
    AddRef();
    return S_OK;
  }
  return ComObject::QueryInterface(riid, ppv);
}

HRESULT CCropDisp::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CCropDisp::GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD, LONG* ids) {
  return platform::DispatchIdsOfNames(kMethods, riid, names, count, ids);
}

HRESULT CCropDisp::Invoke(LONG id, REFIID riid, DWORD, WORD flags, void* params, void* result, void*,
                          UINT* badArgument) {
  // The pointer travels as void*, so it must be the exact IAdjustTool base that Crop() casts back
  // from.
  return platform::DispatchInvoke(kMethods, static_cast<IAdjustTool*>(static_cast<ICropTool*>(this)), id, riid,
                                  flags, static_cast<DISPPARAMS*>(params), static_cast<VARIANT*>(result),
                                  badArgument);
}

BSTR CCropDisp::GetMenuName() { return AllocText(u""); }
BSTR CCropDisp::GetSubMenuName() { return AllocText(u""); }
BSTR CCropDisp::GetHelpString() { return AllocText(u""); }

// A refused block leaves the settings as they were, because its size is checked before a field is
// copied.
BOOL CCropDisp::SetOptionData(void* block) { return ReadCropOption(block, m_settings) ? 1 : 0; }

BOOL CCropDisp::GetOptionData(void* block) { return WriteCropOption(block, m_settings) ? 1 : 0; }

BOOL CCropDisp::ResetOptionData() {
  // Clears the rectangle alone; mode, resolution and paper settings stay.
  m_settings.rect = RECT{0, 0, 0, 0};
  return 1;
}

void CCropDisp::EnableGamma(LONG flag) {
  if (flag == 0) disp32NewScreenGamma(180, 180, 180);
}

// The clipboard's picture is kept in a file of our private temporary folder;
// its path is the backup's name.
BOOL CCropDisp::BackupClipboard() {
  m_backupName = BackupClipboardPicture("crop");
  return m_backupName.empty() ? 0 : 1;
}

// After a failed backup, or with none made, the name is empty and the restore returns 0 without
// touching the clipboard.
BOOL CCropDisp::RestoreClipboard() { return RestoreClipboardPicture(m_backupName) ? 1 : 0; }

// Frees m_picture only when it was read from the clipboard; one lent by a DoWizard caller is just
// forgotten. Clearing the fields lets the function run twice in a row.
void CCropDisp::ReleaseRun() {
  if (m_picture && m_pictureOwned) buf32Free(m_picture);
  m_picture = nullptr;
  m_pictureOwned = false;
  if (m_result) buf32Free(m_result);
  m_result = nullptr;
}

LONG CCropDisp::DoWizard(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) {
  return RunWizard(MainWindow(), src, srcMask, dst, dstMask);
}

LONG CCropDisp::DoWizardWnd(HWND parent, HBUF32 src, HBUF32 srcMask, HBUF32* dst,
                            HBUF32* dstMask) {
  return RunWizard(parent ? platform::ui::GetHandleWindow(parent) : nullptr, src, srcMask, dst,
                   dstMask);
}

LONG CCropDisp::RunWizard(wxWindow* parent, HBUF32 src, HBUF32 srcMask, HBUF32* dst,
                          HBUF32* dstMask) {
  // Tested before ReleaseRun, so an unusable source leaves the previous run's state alone.
  if (!SourceUsable(src)) return 0;
  ReleaseRun();
  if (m_mask && m_maskOwned) buf32Free(m_mask);
  m_maskOwned = false;
  m_picture = src;
  m_mask = srcMask;
  // The wizard works on copies of the settings. The defaults that RunCropWizard puts in place of
  // zero fields therefore don't flow back; the rectangle alone does.
  CropWizardRecord record;
  record.source = src;
  record.sourceMask = srcMask;
  record.resolutionX = m_settings.resolutionX;
  record.resolutionY = m_settings.resolutionY;
  record.printSizePages = m_settings.printSizePages;
  record.paperWidth = m_settings.paperWidth;
  record.paperHeight = m_settings.paperHeight;
  record.paperCode = m_settings.paperCode;
  record.paperSource = m_settings.paperSource;
  record.printScaleX = m_settings.printScaleX;
  record.printScaleY = m_settings.printScaleY;
  if (!RunCropWizard(parent, record)) return 0;
  m_settings.rect = record.rect;
  // A slot that holds the caller's own source keeps it alive.
  auto handOut = [src, srcMask](HBUF32* slot, HBUF32 made) {
    // Without a slot nobody would own the new buffer, so it is freed here.
    if (!slot) {
      if (made) buf32Free(made);
      return;
    }
    if (*slot && *slot != src && *slot != srcMask) buf32Free(*slot);
    *slot = made;
  };
  handOut(dst, record.result);
  handOut(dstMask, record.resultMask);
  return 1;
}

bool CCropDisp::ReadClipboardPicture() {
  HBUF32 picture = nullptr;
  // The namespace prefix is needed because this member hides the free function of the same name.
  if (!trimwiz::ReadClipboardPicture(&picture, &m_clipResolutionX, &m_clipResolutionY)) return false;
  m_picture = picture;
  m_pictureOwned = true;
  return true;
}

bool CCropDisp::PutResultOnClipboard() {
  return PutPictureOnClipboard(m_result, m_clipResolutionX, m_clipResolutionY);
}

// Returns 1 on success, 0 when the wizard ends without a result, -1 when no picture can be read
// and -2 when the result can't be put back. In the last case the result stays in m_result until
// the next ReleaseRun.
LONG CCropDisp::DoWizardFromClipboard() {
  ReleaseRun();
  if (!ReadClipboardPicture()) return -1;
  CropWizardRecord record;
  record.source = m_picture;
  record.resolutionX = m_settings.resolutionX;
  record.resolutionY = m_settings.resolutionY;
  if (!RunCropWizard(MainWindow(), record)) return 0;
  m_settings.rect = record.rect;
  m_result = record.result;
  if (record.resultMask) buf32Free(record.resultMask);
  return PutResultOnClipboard() ? 1 : -2;
}

BOOL CCropDisp::DoAction(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) {
  // Works on a copy, so a clipped manual rectangle isn't kept: a stored right edge of 500 is cut
  // to 300 on a picture 300 wide, yet is 500 again for the next picture.
  RECT rect = m_settings.rect;
  if (!CropAction(m_settings.mode, rect, src, srcMask, dst, dstMask)) return 0;
  // The automatic modes keep the rectangle they found.
  if (m_settings.mode == kCropAuto || m_settings.mode == kCropAutoRect) m_settings.rect = rect;
  return 1;
}

}  // namespace trimwiz
