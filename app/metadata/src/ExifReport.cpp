/*
 * Builds a table of photo facts as CSV or tab-separated text and writes it to disk.
 * ReadExifReportRow fills a fixed set of cells for one file, and FormatReportLine picks the chosen
 * columns and joins them. BuildExifReport runs the headers through the same formatter, so they
 * line up with the rows. WriteExifReport asks before it replaces an existing report.
 */
#include "metadata/ExifReport.h"

#include <clocale>
#include <fcntl.h>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include "VmbExif/VmbExif.h"
#include "k32File/k32File.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "vmbDesc/vmbDesc.h"

namespace metadata {

namespace {

// The cell each box fills first.
constexpr int kFirstCell[kReportColumnCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};

// Maps a cell back to the box that governs it. The maker and model box covers two cells, 8 and 9,
// which is why kFirstCell jumps from 8 to 10.
bool CellChosen(int cell, const ExifReportOptions& options) {
  for (int c = 0; c < kReportColumnCount; ++c) {
    const int last = c == kColMakerModel ? kFirstCell[c] + 1 : kFirstCell[c];
    if (cell >= kFirstCell[c] && cell <= last) return options.columns[static_cast<size_t>(c)];
  }
  return false;
}

std::string CsvCell(const std::string& value) {
  std::string out = "\"";
  for (char ch : value) {
    // A quote inside the value is doubled, so 5" becomes "5""" once the outer quotes are added.
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + '"';
}

std::string TxtCell(std::string value) {
  // Tabs and line breaks would split the row, and this format has no quoting, so they turn into
  // spaces.
  for (char& ch : value)
    if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
  return value;
}

// Creation time where the file system keeps one.
bool BirthTime(const std::string& path, std::time_t& t) {
  struct statx sx {};
  // statx can succeed without a birth time, so the returned mask has to be tested as well.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) return false;
  t = static_cast<std::time_t>(sx.stx_btime.tv_sec);
  return true;
}

}  // namespace

std::string LocaleDateTimeText(std::time_t t) {
  // A separate locale object gives the user's date format without changing the locale of the
  // process.
  locale_t loc = ::newlocale(LC_TIME_MASK, "", nullptr);
  if (!loc) loc = ::newlocale(LC_TIME_MASK, "C", nullptr);
  std::string timeFormat = ::nl_langinfo_l(T_FMT, loc);
  // The time without its seconds.
  for (const char* seconds : {":%S", ".%S", "%S"}) {
    const size_t at = timeFormat.find(seconds);
    if (at != std::string::npos) {
      timeFormat.erase(at, std::char_traits<char>::length(seconds));
      break;
    }
  }
  // These two shorthands include seconds without containing "%S", so the loop above cannot shorten
  // them.
  if (timeFormat == "%T") timeFormat = "%H:%M";
  if (timeFormat == "%r") timeFormat = "%I:%M %p";
  const std::string format = std::string(::nl_langinfo_l(D_FMT, loc)) + " " + timeFormat;
  std::tm tmv{};
  ::localtime_r(&t, &tmv);
  char text[256] = {};
  const size_t n = ::strftime_l(text, sizeof text, format.c_str(), &tmv, loc);
  ::freelocale(loc);
  return std::string(text, n);
}

// Each source is read independently, and what it cannot supply stays an empty cell. A file without
// EXIF data therefore still gets its path, times, size and description where those are available.
ReportCells ReadExifReportRow(const std::string& path, HINSTANCE host, const ReportDateText& dateText) {
  ReportCells cells;
  cells[0] = path;
  {
    CVmbExifObj exif;
    if (exif.fnIsExifExist(path.c_str(), 1)) {
      std::string date, time;
      if (exif.fnGetStr_PictureTakenDate(date)) {
        exif.fnGetStr_PictureTakenTime(time);
        cells[3] = date + time;
      }
      exif.fnGetStr_ExposureTime(cells[4]);
      exif.fnGetStr_FNumber(cells[5]);
      exif.fnGetStr_E35mmFocalLength(cells[6], 1);
      exif.fnGetStr_ExposureBais(cells[7]);
      exif.fnGetInfo_ManufacturerName(cells[8]);
      exif.fnGetInfo_InputEquipmentModelName(cells[9]);
    }
    exif.fnFree();
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    std::time_t born = 0;
    if (BirthTime(path, born)) cells[1] = dateText(born);
    cells[2] = dateText(st.st_mtime);
  }
  if (HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr)) {
    const auto* info = static_cast<const IMAGEFILEINFO*>(data);
    // The picture size and the file size are both left empty for a format that is not supported.
    if (info->bSupported) {
      cells[10] = std::to_string(info->image.nWidth) + " x " + std::to_string(info->image.nHeight);
      cells[11] = std::to_string(info->dwFileSize);
    }
    k32FileFreeFileData(data);
  }
  std::string description;
  if (vmbDesc_LoadDesc(host, path.c_str(), description)) cells[12] = description;
  return cells;
}

std::string FormatReportLine(const ReportCells& cells, const ExifReportOptions& options) {
  const bool csv = options.format == ReportFormat::Csv;
  std::string line;
  bool first = true;
  for (int i = 0; i < kReportCells; ++i) {
    if (!CellChosen(i, options)) continue;
    // The separator depends on the columns chosen, not on their content, so an empty cell still
    // holds its place.
    if (!first) line += csv ? ',' : '\t';
    first = false;
    line += csv ? CsvCell(cells[static_cast<size_t>(i)]) : TxtCell(cells[static_cast<size_t>(i)]);
  }
  // Trailing separators are left off (only TXT rows can end in empty cells).
  while (!csv && !line.empty() && line.back() == '\t') line.pop_back();
  return line + "\r\n";
}

std::string BuildExifReport(const std::vector<std::string>& paths, const ReportCells& headers,
                            const ExifReportOptions& options, HINSTANCE host, const ReportDateText& dateText) {
  std::string out = FormatReportLine(headers, options);
  for (const std::string& path : paths) out += FormatReportLine(ReadExifReportRow(path, host, dateText), options);
  return out;
}

std::string ReportPathFor(const std::string& folder, ReportFormat format) {
  return platform::JoinPath(folder, format == ReportFormat::Csv ? "Report.csv" : "Report.txt");
}

ReportWriteResult WriteExifReport(const std::string& target, const std::string& content,
                                  const std::function<bool(const std::string&)>& confirmReplace,
                                  std::error_code& ec) {
  ec.clear();
  // No callback counts as a refusal. A missing target is no error for exists, so ec is set below
  // just when the target could not be examined.
  if (std::filesystem::exists(target, ec) && !(confirmReplace && confirmReplace(target)))
    return ReportWriteResult::Declined;
  if (ec) return ReportWriteResult::Failed;
  return platform::WriteFileAtomic(target, content, ec) ? ReportWriteResult::Written : ReportWriteResult::Failed;
}

}  // namespace metadata
