#pragma once
// The EXIF report: a table of pictures (path, file dates, shooting data,
// pixel and file size, description) written as comma-separated values or as
// tab-separated text, without a display.

#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/WinTypes.h"

namespace metadata {

// The twelve column boxes of the report dialog, in the order written; the
// maker box gives two cells (maker and model).
enum ReportColumn : int {
  kColPath, kColCreated, kColChanged, kColTaken, kColExposure, kColFNumber, kColFocal35,
  kColBias, kColMakerModel, kColPixelSize, kColFileSize, kColDescription, kReportColumnCount
};
constexpr int kReportCells = 13;

// Texts of the header row, one per cell.
constexpr UINT kReportHeaderFirst = 28373;

enum class ReportFormat { Csv, Txt };

struct ExifReportOptions {
  std::array<bool, kReportColumnCount> columns{};
  ReportFormat format = ReportFormat::Csv;
};

using ReportCells = std::array<std::string, kReportCells>;
// Formats a file time for a report cell.
using ReportDateText = std::function<std::string(std::time_t)>;

// The user's locale date followed by the time without seconds.
std::string LocaleDateTimeText(std::time_t t);

// One picture's cells; a cell whose source is missing stays empty.
ReportCells ReadExifReportRow(const std::string& path, HINSTANCE host, const ReportDateText& dateText);

// One line of the chosen cells ending in "\r\n". CSV cells are quoted with
// inner quotes doubled; TXT cells have tabs and line breaks made spaces so
// that a cell never splits the table.
std::string FormatReportLine(const ReportCells& cells, const ExifReportOptions& options);

// The whole report: the header row, then one row per picture in list order.
std::string BuildExifReport(const std::vector<std::string>& paths, const ReportCells& headers,
                            const ExifReportOptions& options, HINSTANCE host, const ReportDateText& dateText);

// The report file of a folder: "Report.csv" or "Report.txt" in it.
std::string ReportPathFor(const std::string& folder, ReportFormat format);

enum class ReportWriteResult { Written, Declined, Failed };
// Writes the report in one step (a temporary file beside it, flushed, then
// renamed). An existing file is replaced only when confirmReplace agrees.
ReportWriteResult WriteExifReport(const std::string& target, const std::string& content,
                                  const std::function<bool(const std::string&)>& confirmReplace,
                                  std::error_code& ec);

}  // namespace metadata
