/*
 * Declares two reference-counted COM objects, each adding one working method of its own: one takes
 * a command's bytes and gives text, the other takes a content object and a log and writes a
 * script.
 */
#pragma once
// The COM classes of the command decoder and the script writer.

#include "ContentObject.h"
#include "discplan/DiscTools.h"

namespace discplan {

class KLXDVDCmdParser final : public KXRefCounted, public KXDual, public IKLXDVDCmdText {
 public:
  // The lock may be left out, so an object can also be built without a server lock.
  explicit KLXDVDCmdParser(platform::ServerLock* lock = nullptr);
  KX_IUNKNOWN(IKLXDVDCmdText)
  HRESULT CommandToText(const BYTE* command, char* text) override;

 private:
  void* Lookup(REFIID riid, bool& counted);
  DVDCommandDecoder decoder_;
};

class KLXDiscScriptWriter final : public KXRefCounted, public KXDual, public IKLXDiscScript {
 public:
  explicit KLXDiscScriptWriter(platform::ServerLock* lock = nullptr);
  KX_IUNKNOWN(IKLXDiscScript)
  HRESULT WriteScript(IKXContent* content, logkeeper::IKLXLogFile* log, IUnknown* ignored) override;

 private:
  void* Lookup(REFIID riid, bool& counted);
};

}  // namespace discplan
