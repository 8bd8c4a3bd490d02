// Feeds arbitrary bytes as a fetched page: every link found must be an
// http or https address that parses again to itself, the page/file split must hold,
// the name a link would be saved under must stay one plain name, and
// Base64 must decode what it encoded.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "download/Base64Coder.h"
#include "download/DownloadFiles.h"
#include "download/DownloadUrl.h"
#include "download/LinkExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* body = reinterpret_cast<const char*>(data);
  CLinkExtractor extractor;
  extractor.SetPage("http", "fuzz.example", "/dir/page.html");
  extractor.Parse(body, size);
  for (const auto* list : {&extractor.FileLinks(), &extractor.PageLinks()}) {
    for (const std::string& link : *list) {
      const auto address = download::ParseWebAddress(link);
      if (!address) std::abort();
      // One resource, one address: a link comes back in the form it parses to.
      if (address->Text() != link) std::abort();
      if ((list == &extractor.PageLinks()) != CLinkExtractor::IsPageLink(link)) std::abort();
      if (const auto name = download::SafeFileName(address->path)) {
        if (name->find('/') != std::string::npos || name->find('\\') != std::string::npos || *name == "." ||
            *name == "..")
          std::abort();
      }
    }
  }
  const std::string text(body, size);
  if (CBase64Coder::DecodeText(CBase64Coder::EncodeText(text)) != text) std::abort();
  CBase64Coder::DecodeText(text);
  return 0;
}
