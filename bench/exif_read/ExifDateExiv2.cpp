// Prints the date taken (DateTimeOriginal) of each file named on the command
// line, one line each ("-" when there is none), through libexiv2: the peer
// of ExifDateOurs, run by the benchmark as a process of its own. Started
// without a file it reads nothing: what the program's own start costs.

#include <cstdio>
#include <exiv2/exiv2.hpp>

int main(int argc, char** argv) {
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  const Exiv2::ExifKey key("Exif.Photo.DateTimeOriginal");
  for (int i = 1; i < argc; ++i) {
    std::string date = "-";
    try {
      auto image = Exiv2::ImageFactory::open(argv[i]);
      image->readMetadata();
      const Exiv2::ExifData& exif = image->exifData();
      auto it = exif.findKey(key);
      if (it != exif.end()) date = it->toString();
    } catch (const Exiv2::AnyError&) {
    }
    std::printf("%s\n", date.c_str());
  }
  return 0;
}
