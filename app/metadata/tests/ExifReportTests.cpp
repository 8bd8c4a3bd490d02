// The EXIF report: golden CSV and TXT files of a sample folder, the quoting
// of cells, and replacing or failing to create the report file.

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ExifTestSupport.h"
#include "metadata/ExifReport.h"
#include "testing/TestEnvironment.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;
using namespace metadata;

namespace {

// Builds EXIF reports over a small folder of camera pictures plus one text file and compares them
// with stored golden files or exact strings. BuildExifReport takes the paths, these headers, the
// chosen columns and a date formatter, and returns the whole report as text; WriteExifReport
// separately puts text on disk and asks before replacing. Anything that varies from run to run,
// such as the scratch folder and file dates, is replaced by fixed text before the golden
// comparison. The headers are in output order, and Maker and Model are two cells governed by one
// column option.
const ReportCells kHeaders{"Path", "Created", "Modified", "Date Taken", "Exposure Time", "F Number",
                           "Focal Length (35 mm)", "Exposure Bias", "Maker", "Model", "Dimensions",
                           "File Size", "Description"};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty: it would match everywhere and the
  // loop would never end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// A sample folder of camera pictures, one with a description holding quotes,
// a comma and a line break, and a text file that is no picture.
std::vector<std::string> SampleFolder(const fs::path& dir) {
  // The tests rely on this order: index 1 carries the description and index 3 is the text file.
  std::vector<std::string> paths;
  for (const char* name : {"CanonEOS450D.jpg", "NikonD70.jpg", "OlympusC720UZ.jpg"})
    paths.push_back(exiftest::CopyCameraFile(name, dir).string());
  EXPECT_TRUE(vmbDesc_SaveDesc(nullptr, paths[1].c_str(), "Dad said \"cheese\", twice\r\nthen left"));
  vmbtest::WriteFile(dir / "notes.txt", "not a picture");
  paths.push_back((dir / "notes.txt").string());
  return paths;
}

}  // namespace

TEST(ExifReport, GoldenCsvAndTxtOfTheSampleFolder) {
  const fs::path dir = vmbtest::MakeScratchDir("sample");
  const std::vector<std::string> paths = SampleFolder(dir);
  ExifReportOptions options;
  options.columns.fill(true);
  // Creation times are kept by some file systems only.
  options.columns[kColCreated] = false;
  // Copied files get new modification times, so a fixed text stands for each file date.
  const ReportDateText date = [](std::time_t) { return std::string("<date>"); };
  for (ReportFormat format : {ReportFormat::Csv, ReportFormat::Txt}) {
    options.format = format;
    const std::string golden = format == ReportFormat::Csv ? "report.csv" : "report.txt";
    const std::string got = Replace(BuildExifReport(paths, kHeaders, options, nullptr, date), dir.string(), "<dir>");
    // With this variable set, even to an empty value, the golden files are overwritten with the
    // current output and the comparison below then reads that same output back. Look at the
    // changed files before keeping them.
    if (std::getenv("METADATA_WRITE_GOLDEN")) vmbtest::WriteFile(fs::path(METADATA_TEST_DATA) / golden, got);
    EXPECT_EQ(got, vmbtest::ReadFile(fs::path(METADATA_TEST_DATA) / golden)) << golden;
  }
}

TEST(ExifReport, ChosenColumnsOnly) {
  const fs::path dir = vmbtest::MakeScratchDir("sample");
  const std::vector<std::string> paths = SampleFolder(dir);
  ExifReportOptions options;
  options.columns[kColPath] = options.columns[kColPixelSize] = true;
  const std::string got = BuildExifReport({paths[0], paths[3]}, kHeaders, options, nullptr, LocaleDateTimeText);
  // The text file keeps its row, with an empty cell for the missing dimensions. CSV quotes each
  // cell, headers and empty ones included, and ends lines with CR LF.
  EXPECT_EQ(got, "\"Path\",\"Dimensions\"\r\n\"" + paths[0] + "\",\"64 x 48\"\r\n\"" + paths[3] + "\",\"\"\r\n");

  // The maker box gives two cells; the file dates come from the file.
  options = {};
  options.columns[kColMakerModel] = options.columns[kColChanged] = true;
  options.format = ReportFormat::Txt;
  // The formatter gives raw seconds, so the cell can be compared with stat's value without
  // depending on locale or time zone.
  const std::string row = FormatReportLine(ReadExifReportRow(paths[0], nullptr, [](std::time_t t) {
                                             return std::to_string(t);
                                           }),
                                           options);
  struct stat st {};
  ASSERT_EQ(::stat(paths[0].c_str(), &st), 0);
  // Cells follow the report's fixed column order, not the order in which the options were set. TXT
  // separates them by tabs and leaves these unquoted.
  EXPECT_EQ(row, std::to_string(st.st_mtime) + "\tCanon\tCanon EOS 450D\r\n");
  EXPECT_FALSE(LocaleDateTimeText(st.st_mtime).empty());
}

TEST(ExifReport, ReplacingAsksAndAFileThatCannotBeCreatedFails) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string target = ReportPathFor(dir.string(), ReportFormat::Csv);
  EXPECT_EQ(target, (dir / "Report.csv").string());
  // A trailing slash on the folder does not end up doubled in the path.
  EXPECT_EQ(ReportPathFor(dir.string() + "/", ReportFormat::Txt), (dir / "Report.txt").string());

  std::error_code ec;
  int asked = 0;
  auto no = [&](const std::string&) { return ++asked, false; };
  auto yes = [&](const std::string&) { return ++asked, true; };
  // The target does not exist yet, so it is written without a question even though the answer
  // would be no.
  EXPECT_EQ(WriteExifReport(target, "one", no, ec), ReportWriteResult::Written);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(WriteExifReport(target, "two", no, ec), ReportWriteResult::Declined);
  EXPECT_EQ(vmbtest::ReadFile(target), "one");
  EXPECT_EQ(WriteExifReport(target, "two", yes, ec), ReportWriteResult::Written);
  EXPECT_EQ(vmbtest::ReadFile(target), "two");
  EXPECT_EQ(asked, 2);

  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  // A user such as root can write despite the mode bits, and then the failure cannot be provoked,
  // so the check is skipped.
  if (::access(locked.c_str(), W_OK) != 0) {
    EXPECT_EQ(WriteExifReport((locked / "Report.csv").string(), "x", yes, ec), ReportWriteResult::Failed);
    EXPECT_TRUE(ec);
  }
  // A missing parent folder is a failure; it is not created on the way.
  EXPECT_EQ(WriteExifReport((dir / "missing" / "Report.csv").string(), "x", yes, ec), ReportWriteResult::Failed);
}
