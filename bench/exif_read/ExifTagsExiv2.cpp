// Reads every tag of one file through libexiv2 (the metadata read, then each
// tag's value) and prints how many there were: the peer of ExifTagsOurs, run
// by the benchmark as a process of its own.

#include <cstdio>
#include <exiv2/exiv2.hpp>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  long tags = 0, bytes = 0;
  try {
    auto image = Exiv2::ImageFactory::open(argv[1]);
    image->readMetadata();
    for (const auto& datum : image->exifData()) {
      ++tags;
      bytes += static_cast<long>(datum.size());
    }
  } catch (const Exiv2::AnyError&) {
  }
  std::printf("%ld\n", bytes >= 0 ? tags : 0);
  return 0;
}
