// Reads every tag of one file through libexiv2 (the metadata read, then each
// tag's value) and prints each one, "KEY BYTES" a line: the peer of
// ExifTagsOurs, run by the benchmark as a process of its own. Started
// without a file it reads nothing: what the program's own start costs, with
// the shared libraries it is linked to.

#include <cstdio>
#include <exiv2/exiv2.hpp>

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  try {
    auto image = Exiv2::ImageFactory::open(argv[1]);
    image->readMetadata();
    for (const auto& datum : image->exifData())
      std::printf("%s %ld\n", datum.key().c_str(), static_cast<long>(datum.size()));
  } catch (const Exiv2::AnyError&) {
  }
  return 0;
}
