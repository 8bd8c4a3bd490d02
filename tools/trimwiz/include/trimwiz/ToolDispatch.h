/*
 * Adapts the tool interface to calls made by name. Each constant ties a method name to its result
 * type, its argument types and a captureless lambda. The lambda turns the untyped self pointer
 * back into a tool, reads the arguments by position, calls the virtual method and packs what it
 * returns through one of the small helpers. The declared type list and the indexes the lambda
 * reads must agree, because nothing in the lambda checks how many arguments arrived.
 */
#pragma once
// The edit-tool methods as late binding offers them by name: one entry per
// method of IAdjustTool, each called on the IAdjustTool* given as `self`.
// A tool's dispatch table lists these, and its own methods, in its order.
//
// Buffer handles and option-block addresses go as VT_I8 (they are
// pointer-sized); the destination arguments are addresses of the slots that
// receive the result buffers.

#include "platform/ComAutomation.h"
#include "trimwiz/IAdjustTool.h"

namespace trimwiz::dispatch {

// The cast from void* cannot adjust the address, so self must have been made from an IAdjustTool
// pointer. One made from another interface of the same object, such as IAdjustToolWnd, would reach
// the wrong method table.
inline IAdjustTool& Tool(void* self) { return *static_cast<IAdjustTool*>(self); }

// Folds every nonzero BOOL to 1, so a tool that returns 5 reports 1.
inline platform::DispatchResult Bool(BOOL value) { return {value ? 1 : 0}; }
inline platform::DispatchResult Long(LONG value) { return {value}; }
// The pointer is passed on without a copy, so the duty to free the text with CoTaskMemFree travels
// with the result.
inline platform::DispatchResult Text(BSTR text) { return {0, text, nullptr}; }
// Adds no reference of its own; the result carries just what the tool's method handed out.
inline platform::DispatchResult Object(IDispatch* object) { return {0, nullptr, object}; }

using platform::DispatchMethod;
using platform::DispatchValue;

constexpr DispatchMethod kGetThumbnail{u"GetThumbnail", VT_DISPATCH, {},
                                       [](void* s, const DispatchValue*) { return Object(Tool(s).GetThumbnail()); }};
constexpr DispatchMethod kGetIcon{u"GetIcon", VT_DISPATCH, {},
                                  [](void* s, const DispatchValue*) { return Object(Tool(s).GetIcon()); }};
constexpr DispatchMethod kGetMenuName{u"GetMenuName", VT_BSTR, {},
                                      [](void* s, const DispatchValue*) { return Text(Tool(s).GetMenuName()); }};
constexpr DispatchMethod kGetSubMenuName{u"GetSubMenuName", VT_BSTR, {}, [](void* s, const DispatchValue*) {
                                           return Text(Tool(s).GetSubMenuName());
                                         }};
constexpr DispatchMethod kGetOptionSize{u"GetOptionSize", VT_I4, {},
                                        [](void* s, const DispatchValue*) { return Long(Tool(s).GetOptionSize()); }};
// Only the address travels, not a length, so the caller must supply a block laid out as the tool
// expects, with its size at byte 0.
constexpr DispatchMethod kSetOptionData{u"SetOptionData", VT_BOOL, {VT_I8}, [](void* s, const DispatchValue* a) {
                                          return Bool(Tool(s).SetOptionData(a[0].handle<void*>()));
                                        }};
// The tool writes through this address into the caller's memory, so the block must stay valid for
// the whole call.
constexpr DispatchMethod kGetOptionData{u"GetOptionData", VT_BOOL, {VT_I8}, [](void* s, const DispatchValue* a) {
                                          return Bool(Tool(s).GetOptionData(a[0].handle<void*>()));
                                        }};
constexpr DispatchMethod kResetOptionData{u"ResetOptionData", VT_BOOL, {}, [](void* s, const DispatchValue*) {
                                            return Bool(Tool(s).ResetOptionData());
                                          }};
constexpr DispatchMethod kBackupClipboard{u"BackupClipboard", VT_BOOL, {}, [](void* s, const DispatchValue*) {
                                            return Bool(Tool(s).BackupClipboard());
                                          }};
constexpr DispatchMethod kRestoreClipboard{u"RestoreClipboard", VT_BOOL, {}, [](void* s, const DispatchValue*) {
                                             return Bool(Tool(s).RestoreClipboard());
                                           }};
constexpr DispatchMethod kSetBackgroundColor{u"SetBackgroundColor", VT_EMPTY, {VT_I4},
                                             [](void* s, const DispatchValue* a) {
                                               Tool(s).SetBackgroundColor(a[0].i4());
                                               // A method without a return value still has to give
                                               // a result, so an empty one goes with VT_EMPTY.
                                               return platform::DispatchResult{};
                                             }};
constexpr DispatchMethod kSetTransparentColor{u"SetTransparentColor", VT_EMPTY, {VT_I4},
                                              [](void* s, const DispatchValue* a) {
                                                Tool(s).SetTransparentColor(a[0].i4());
                                                return platform::DispatchResult{};
                                              }};
// The number comes back unchanged through Long, unlike the methods whose result Bool folds to 0 or
// 1.
constexpr DispatchMethod kDoWizardFromClipboard{u"DoWizardFromClipboard", VT_I4, {},
                                                [](void* s, const DispatchValue*) {
                                                  return Long(Tool(s).DoWizardFromClipboard());
                                                }};
// The order is source, source mask, destination slot, destination mask slot. The first two are
// handles and the last two addresses of handles, yet all four are VT_I8, so swapped arguments
// would not be caught by their type.
constexpr DispatchMethod kDoWizard{u"DoWizard", VT_I4, {VT_I8, VT_I8, VT_I8, VT_I8},
                                   [](void* s, const DispatchValue* a) {
                                     return Long(Tool(s).DoWizard(a[0].handle<HBUF32>(), a[1].handle<HBUF32>(),
                                                                  a[2].handle<HBUF32*>(), a[3].handle<HBUF32*>()));
                                   }};
constexpr DispatchMethod kDoAction{u"DoAction", VT_BOOL, {VT_I8, VT_I8, VT_I8, VT_I8},
                                   [](void* s, const DispatchValue* a) {
                                     return Bool(Tool(s).DoAction(a[0].handle<HBUF32>(), a[1].handle<HBUF32>(),
                                                                  a[2].handle<HBUF32*>(), a[3].handle<HBUF32*>()));
                                   }};

}  // namespace trimwiz::dispatch
