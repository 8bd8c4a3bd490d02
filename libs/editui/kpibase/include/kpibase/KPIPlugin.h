#pragma once
// CKPIPlugin: the base class of image plug-ins. A plug-in derives one class,
// makes one instance and forwards each protocol entry point to the method of
// the same name beginning with "My" (KPI_IMPLEMENT_EXPORTS does this); the
// base class implements the protocol: the item record, the name check,
// default options, the help record, the dialog step, single- and
// multi-object actions with the object-list handshake, progress, option
// conversion and the report of changed options. The derived class answers
// numbered questions (vfnGetItemValue) and overrides the action and option
// virtuals it needs.
//
// Errors are recorded in the common library's error record under module
// 70707. Single-threaded: every call runs on the host's thread.

#include <functional>
#include <string>
#include <vector>

#include "kpibase/KpiProtocol.h"
#include "kpibase/KpViewParam.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

// The plug-in's option block. The derived class implements it; the base
// class clones it once and keeps the clone as the plug-in's current options.
class IOption {
 public:
  virtual IOption* Clone() = 0;
  virtual void Release() = 0;  // destroys the object
  virtual int GetSize() = 0;
  virtual void* GetData() = 0;
  virtual void Reserved() {}
  virtual void SaveTo(void* block) = 0;
  virtual int IsEqual(IOption& other) = 0;
  virtual void Assign(IOption& other) = 0;
  virtual void* GetSaveData() = 0;
  virtual void LoadFrom(void* block) = 0;
  virtual int GetSaveSize() = 0;

  operator void*() { return GetData(); }
  bool operator==(IOption& other) { return IsEqual(other) != 0; }
  bool operator!=(IOption& other) { return IsEqual(other) == 0; }

 protected:
  virtual ~IOption() = default;
};

// Progress of one action over the host's callback record: begin, a
// percentage per step (mapped through nested sub-ranges), end; with the
// record's interruptible flag, Esc ends the action.
class IProgressBar {
 public:
  explicit IProgressBar(DSAIK32PCB* pcb) : m_pcb(pcb) {}
  virtual ~IProgressBar() = default;
  IProgressBar(const IProgressBar&) = delete;
  IProgressBar& operator=(const IProgressBar&) = delete;

  virtual void Release() { delete this; }
  // 0 when Esc interrupts, else 1.
  virtual int Begin();
  virtual int Doing(int percent);
  virtual void End();
  // 0 disables every report.
  virtual void EnableInterrupt(int value) { m_enable = value; }
  virtual void PushRange(int start, int end);
  virtual void PopRange();

  // `percent` mapped outward through the sub-ranges, innermost first.
  int MapPercent(int percent) const;

 private:
  bool EscInterrupts() const;

  DSAIK32PCB* m_pcb;
  int m_enable = 0;
  bool m_started = false;
  struct Range {
    int start;
    int length;
  };
  std::vector<Range> m_ranges;
};

// Whether Esc is down now. Without a display nothing is down; tests may
// set a probe of their own (null restores the keyboard).
bool k32IsEscPressed();
void SetEscapeKeyProbe(std::function<bool()> probe);

// Frees the buffer (when the buffer library knows it) and nulls the slot.
void ResetBuf0(void** ppBuf);

// Records an error of the base library (module 70707).
void KpiRecordError(int code, int flag, int subLocation, int location);

enum DLGTYPE { DLGTYPE_WRAPPER = 0, DLGTYPE_CLASSLIB = 1 };
enum PLG_BMP_TYPE { PLG_BMP_NONE = 0 };

// What MyAction needs of a settings dialog, whichever kind it is.
class IKpiDialogInstance {
 public:
  virtual ~IKpiDialogInstance() = default;
  // Runs the dialog modally from `templ` of `module` over `param`; answers
  // the dialog result (0, -1 or 2 mean cancelled or failed).
  virtual INT_PTR RunPluginDialog(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param,
                                  HWND owner) = 0;
  // Whether this is a preview dialog (which takes the partial-render value).
  virtual bool IsPreviewDialog() const { return false; }
  virtual void EnablePartialRender(int enable) {}
};

// Item value indexes of vfnGetItemValue.
enum KPI_ITEM_VALUE {
  KPIV_NAME_ID = 0,
  KPIV_MENU_TEXT_ID = 1,
  KPIV_MENU_GROUP_ID = 2,
  KPIV_CATEGORY = 3,
  KPIV_HELP_BASE = 4,
  KPIV_DIALOG_TEMPLATE = 5,
  KPIV_SUPPORT_MASK = 6,
  KPIV_PARTIAL_RENDER = 7,
  KPIV_PREVIEW_SETTING1 = 8,
  KPIV_PREVIEW_SETTING2 = 9,
  KPIV_HAND_BACK_OPTIONS = 10,
  KPIV_IMAGE_TYPE_MASK = 11,
  KPIV_OWN_RESOURCES = 12,
  KPIV_ACTION_PARAM = 13,
  KPIV_CAPS_FLAGS = 14,
  KPIV_KIND_FLAGS = 15,
  KPIV_FLAG_A = 16,
  KPIV_FLAG_B = 17,
};

class CKPIPlugin {
 public:
  CKPIPlugin();
  explicit CKPIPlugin(IOption& prototype);
  virtual ~CKPIPlugin();
  // The plug-in owns its option instance and progress object: copies would
  // release them twice.
  CKPIPlugin(const CKPIPlugin&) = delete;
  CKPIPlugin& operator=(const CKPIPlugin&) = delete;

  virtual BOOL MyDllMain(HINSTANCE module, DWORD reason, void* reserved);
  virtual int vfnGetDefaultOption(void* options) { return 0; }
  virtual IKpiDialogInstance* vfnCreateDialogInstance(DLGTYPE& type) { return nullptr; }
  virtual int vfnGetItemValue(int index) = 0;
  virtual int vfnDoKpiActionEx(int actionParam, void* options, int imageType, void* src,
                               void* srcMask, void** ppDest, void** ppDestMask, int* result1,
                               int* result2, DSAIK32PCB* pcb);
  virtual int vfnDoKpiActionExx(int actionParam, void* options, int imageType, void* src,
                                void* srcMask, unsigned char* data, unsigned char* data2, RECT rect,
                                DSAIK32PCB* pcb);
  virtual int vfnGetStylerOption(int count, void* out) { return 0; }
  virtual int vfnGetVariationOption(void* options, int count, void* out) { return 0; }
  virtual int vfnConvertOption(void* hostOptions, void* ownOptions) { return 0; }
  virtual int vfnGetBmpInfo(PLG_BMP_TYPE type, char* text, int size, unsigned int* id, RECT* rect) {
    return 0;
  }

  // The protocol entry points.
  int MyQueryItems(tagDSPiItem** ppItem);
  int MyGetInfo(const char* name, HWND hwnd, int flags, void* out);
  int MyAction(const char* name, HWND hwnd, int flags, int actionParam, void* options,
               int imageType, void* src, void* srcMask, void** ppDest, DSAIK32PCB* pcb);
  int MyAskStyler(const char* name, int count, void* out);
  int MyAskVariation(const char* name, void* options, int count, void* out);
  int MyGetBmpInfo(PLG_BMP_TYPE type, char* text, int size, unsigned int* id, RECT* rect) {
    return vfnGetBmpInfo(type, text, size, id, rect);
  }

  int MyActionNoMask(int actionParam, void* options, int imageType, void* src, void* srcMask,
                     void** ppDest, DSAIK32PCB* pcb);
  int MyActionWithMask(int actionParam, void* options, int imageType, void* src, void* srcMask,
                       void** ppDest, DSAIK32PCB* pcb);
  int MyDoMOAction(int unused, int imageType, void* options, DSAIK32PCB* pcb, tagMultObj* objects,
                   int count, int actionParam);
  int MyDoMO2Action(int unused, int imageType, void* options, DSAIK32PCB* pcb,
                    tagMultObj2* objects, int count, int actionParam);
  int MyDoKpiActionEx(int actionParam, void* options, int imageType, void* src, void* srcMask,
                      void** ppDest, void** ppDestMask, int* result1, int* result2,
                      DSAIK32PCB* pcb);
  int MyDoKpiActionExx(int actionParam, void* options, int imageType, void* src, void* srcMask,
                       unsigned char* data, unsigned char* data2, RECT rect, DSAIK32PCB* pcb);

  // Strings and dialog templates: the plug-in's own resources when item
  // value 12 is non-zero, else the shared plug-in resource library.
  HINSTANCE GetRCInstance();
  // Text `id` of the resource module ("" when missing).
  std::string LoadRCString(UINT id);

  void AllocOffsetInfo(int count);
  void FreeOffsetInfo();
  POINT* GetOffsetInfo() const { return m_pOffsets; }

  HINSTANCE GetInstance() const { return m_hInstance; }
  DSAIK32PCB* GetCallBackFuncPtr() const { return m_pcb; }
  IProgressBar* GetProgressBar() const { return m_pProgress; }
  IOption* _GetOptionInstance() const { return m_pOption; }
  int GetOptionSize() const { return m_pOption ? m_pOption->GetSize() : 0; }

  int BeginProgress() { return m_pProgress ? m_pProgress->Begin() : 1; }
  int DoingProgress(int percent) { return m_pProgress ? m_pProgress->Doing(percent) : 1; }
  void EndProgress() {
    if (m_pProgress) m_pProgress->End();
  }
  void EnableProgressInterrupt(int value) {
    if (m_pProgress) m_pProgress->EnableInterrupt(value);
  }

  // Returns null for a null dialog; otherwise the dialog once it made its
  // window object (deleted and null when it could not).
  template <class Dialog>
  IKpiDialogInstance* CreateSDKDialog(Dialog* dialog, DLGTYPE& type) {
    type = DLGTYPE_WRAPPER;
    if (!dialog) return nullptr;
    if (dialog->CreateDialogInstance()) return dialog;
    delete dialog;
    return nullptr;
  }

 protected:
  int CheckRefName(const char* name);
  // Asks the host (code 1005) how many objects to process; 0 without a callback.
  int AskObjectCount(DSAIK32PCB* pcb);

 private:
  HINSTANCE m_hInstance = nullptr;
  DSAIK32PCB* m_pcb = nullptr;
  IOption* m_pOption = nullptr;
  IProgressBar* m_pProgress = nullptr;
  POINT* m_pOffsets = nullptr;
  void* m_pOffsets8 = nullptr;
  void* m_pOffsets4 = nullptr;
  HINSTANCE m_hOwnResources = nullptr;
  HINSTANCE m_hSharedResources = nullptr;
};

// The plug-in resource library's handle (loaded on first use), or null.
HINSTANCE GetKPIRCInstance();

// Defines the protocol entry points of a plug-in module over its one
// CKPIPlugin object, and hands the object its module when the module loads.
// Use once, in one source of the plug-in, after the object's definition.
#define KPI_IMPLEMENT_EXPORTS(thePlugin)                                                          \
  extern "C" VMB_EXPORT int k32kPiQueryItems(tagDSPiItem** ppItem) {                              \
    return (thePlugin).MyQueryItems(ppItem);                                                      \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiGetInfo(const char* name, HWND hwnd, int flags, void* out) {    \
    return (thePlugin).MyGetInfo(name, hwnd, flags, out);                                         \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiAction(const char* name, HWND hwnd, int flags, int actionParam, \
                                         void* options, int imageType, void* src, void* srcMask,  \
                                         void** ppDest, DSAIK32PCB* pcb) {                        \
    return (thePlugin).MyAction(name, hwnd, flags, actionParam, options, imageType, src,          \
                                srcMask, ppDest, pcb);                                            \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiAskStyler(const char* name, int count, void* out) {             \
    return (thePlugin).MyAskStyler(name, count, out);                                             \
  }                                                                                               \
  extern "C" VMB_EXPORT int k32kPiAskVariation(const char* name, void* options, int count,        \
                                               void* out) {                                       \
    return (thePlugin).MyAskVariation(name, options, count, out);                                 \
  }                                                                                               \
  namespace {                                                                                     \
  struct KpiModuleEntry {                                                                         \
    KpiModuleEntry() { (thePlugin).MyDllMain(KpiOwnModule(&KpiModuleEntryMarker), 1, nullptr); }  \
    static void KpiModuleEntryMarker() {}                                                         \
  } g_kpiModuleEntry;                                                                             \
  }

// The module handle of the loaded module that holds `address`.
HINSTANCE KpiOwnModule(void (*address)());
