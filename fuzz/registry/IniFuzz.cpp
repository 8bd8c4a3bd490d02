// Feeds arbitrary bytes to the ini reader, asks it the questions the profile
// functions ask, edits it, and checks that untouched text survives exactly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniDocument.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::IniDocument doc;
  doc.Parse(bytes);
  std::string_view body = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
  if (platform::IsValidUtf8(body) && doc.Serialize() != bytes) std::abort();
  for (const std::string& section : doc.SectionNames()) {
    for (const std::string& key : doc.KeyNames(section)) {
      if (!doc.Get(section, key)) std::abort();
    }
    doc.SectionEntries(section);
  }
  doc.Set("Fuzz", "Key", "Value");
  if (doc.Get("fuzz", "key") != std::optional<std::string>("Value")) std::abort();
  doc.DeleteKey("Fuzz", "Key");
  doc.ReplaceSection("Other", {"a=1", "b=2"});
  doc.DeleteSection("Other");
  platform::IniDocument again;
  again.Parse(doc.Serialize());
  return 0;
}
