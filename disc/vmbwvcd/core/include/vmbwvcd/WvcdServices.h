#pragma once
// What the disc run asks of the world around it: the finish page's window
// (texts, controls, message boxes, its report message), the burn engine
// (devices, media, burning and erasing) and the slideshow library
// (rendering and the slide document). The page, the burn engine adapter
// (BurnhubBurner.h) and the slideshow library adapter answer them; tests
// answer them with fakes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "burnhub/CBurningDeviceMgr.h"
#include "platform/Com.h"

namespace burnhub {
class CBurnDataSource;
class CBurnDevUIParam;
class ICallBack;
}  // namespace burnhub

namespace vmbwvcd {

// The finish page's control states (busy changes that ask for a control
// update).
enum class WvcdControlState {
  kNoDevice,
  kBusy,
  kIdle,
};

class IWvcdPage {
 public:
  // Text `id` of the wizard's resource library with its %s/%d replaced in
  // order by `args`.
  virtual std::string Text(UINT id, std::initializer_list<std::string_view> args = {}) = 0;
  // Text `id` of the burn engine's resource library (the device and speed
  // lists' own entries).
  virtual std::string EngineText(UINT id) = 0;

  virtual void SetControlText(int control, const std::string& text) = 0;
  virtual std::string GetControlText(int control) = 0;
  virtual void SetProgress(int control, int position) = 0;
  virtual void SetProgressRange(int control, int low, int high) = 0;
  virtual void EnableControl(int control, bool enable) = 0;
  virtual void CheckControl(int control, bool check) = 0;

  // The device list (owner-drawn combo box) and the speed list.
  virtual void ClearList(int control) = 0;
  virtual int AddListItem(int control, const std::string& text, LONG data) = 0;
  virtual void SelectListItem(int control, int index) = 0;
  virtual int SelectedListItem(int control) = 0;  // -1: none
  virtual LONG ListItemData(int control, int index) = 0;

  // The sheet's Next button.
  virtual void SetNext(const std::string& text, bool enabled) = 0;
  // Applies a control state to the page's own controls and the sheet's
  // buttons (the run narrows the options itself after an idle state).
  // `fromEngine`: the change comes from the burn engine.
  virtual void ApplyControlState(WvcdControlState state, bool fromEngine) = 0;
  virtual bool IsPageVisible() = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // A message box owned by the page; answers the button (IDOK, IDYES, ...).
  virtual int MessageBox(const std::string& text, UINT style) = 0;

  // Posts WM_WVCD_NOTIFY to the page's window; callable from any thread.
  virtual void PostNotify(WPARAM type, LPARAM value) = 0;
  // Shows a notification of the burn engine that the run does not handle
  // itself (the engine's notification filter).
  virtual void ShowEngineNotify(WPARAM type, LPARAM value) = 0;

  // Fills the disc project with the slideshow before a video disc compiles.
  virtual void FillProject() = 0;
  // PC disc: the total bytes and count of its files; the confirmation
  // before its folders are made (false: the user cancelled); making them.
  virtual void PCDiscSize(uint64_t& bytes, uint64_t& files) = 0;
  virtual bool ConfirmPCDisc() = 0;
  virtual bool BuildPCDisc() = 0;

  // The file a disc image is saved as, asked of the user when a run starts
  // on the image file drive: `cdImage` a Video CD's BIN (with its cue
  // sheet), else an ISO image; `name` the proposed file name. Empty when
  // the user cancelled.
  virtual std::string AskImageFile(bool cdImage, const std::string& name) = 0;

 protected:
  ~IWvcdPage() = default;
};

// The burn engine as the run uses it: the device manager, the burn
// parameters and the factory's Burn and Erase.
class IWvcdBurner {
 public:
  virtual ~IWvcdBurner() = default;

  virtual HRESULT EnumDevices(std::vector<burnhub::DeviceInfo>& devices) = 0;
  virtual HRESULT GetLastActiveIndex(LONG* first, LONG* second, DWORD identity[3]) = 0;
  virtual HRESULT SetActiveDevice(LONG first, LONG second) = 0;
  virtual LONG VerifySpeed(LONG speed) = 0;
  virtual void GetSpeedRange(LONG* maximum, LONG* minimum) = 0;
  virtual std::string GetSpeedText(LONG speed) = 0;
  virtual bool IsDVDMedia() = 0;
  virtual bool IsDVDPlusRW() = 0;
  virtual bool IsBlankDisc() = 0;
  virtual bool IsErasableDisc() = 0;
  virtual bool HasBufferUnderRunFree() = 0;
  virtual bool HasWriteTestBeforeRecording() = 0;
  virtual bool HasLeaveDiscOpen() = 0;
  virtual bool HasLeaveCDXADiscOpen() = 0;
  virtual bool HasEraseDiscFunction() = 0;
  virtual HRESULT GetFreeCapacity(DWORD* sectors) = 0;
  // The image file drive is the active device; naming the file its next
  // burn writes (a DVD's image, else a CD's).
  virtual bool IsImageFileDrive() = 0;
  virtual HRESULT SetImageFile(const std::string& path, bool dvd) = 0;
  virtual HRESULT GetDriveInfoNumber(LONG* value) = 0;

  virtual burnhub::CBurnDevUIParam& Params() = 0;
  // Negative: nothing started, nothing will be reported.
  virtual HRESULT Burn(burnhub::CBurnDataSource* source, burnhub::ICallBack* callback) = 0;
  virtual HRESULT Erase(burnhub::ICallBack* callback) = 0;
};

// Progress of a render of the slideshow library: codes 1 and 2 report
// percent, 4 the end, 128 a failure; returns 1.
using WvcdRenderCallback = int (*)(int code, int value, int unused, void* data);

// The slideshow library's services for a disc.
class IWvcdSlideLibrary {
 public:
  virtual ~IWvcdSlideLibrary() = default;

  virtual bool RenderInit(void** handle, int format, int safeMargin, int showText, int transparency,
                          int defaultFont, int minimumFont) = 0;
  // Starts the render; false when it did not start. `showFlag` gets the
  // flag the library reports for the package.
  virtual bool Render(void* handle, const std::string& output, const std::string& package,
                      WvcdRenderCallback callback, void* data, int* showFlag) = 0;
  virtual void RenderAbort(void* handle) = 0;
  virtual void RenderEnd(void* handle) = 0;
  virtual bool DocInit(void** handle, int width, int height, const std::string& package, int safeMargin) = 0;
  virtual void DocSetPVCDDur(void* handle) = 0;
  // format: 0 DVD, 1 SVCD, 2 VCD.
  virtual bool RenderAudio(void* handle, const std::string& output, int format, WvcdRenderCallback callback,
                           void* data) = 0;
  virtual double RenderEstSize(int format, const std::string& package, int renderFlag) = 0;
  // The pictures of a stills show, and the files of a show's slides.
  virtual bool GetVCDFiles(const std::string& package, std::vector<std::string>& files) = 0;
  virtual bool GetSlideFiles(const std::string& package, std::vector<std::string>& files) = 0;
};

// Creates a component object (CoCreateInstance of an in-process server by
// default; tests give fakes).
using WvcdObjectCreator = HRESULT (*)(REFCLSID clsid, DWORD context, REFIID iid, void** object);

}  // namespace vmbwvcd
