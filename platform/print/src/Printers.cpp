/*
 * Asks the CUPS server for printer names and paper sizes over the default connection and keeps no
 * results, so two calls may see different lists. JobPrinter and DefaultPaperSize fall back on
 * DefaultPrinter, which in turn falls back on PrinterNames. What CUPS allocates is held in
 * unique_ptrs whose deleters call the matching free function, so the early returns release it too.
 * PaperCode needs no server and works from its table alone.
 */
#include "platform/Printers.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace platform::print {
namespace {

// Carries the length of the array, because cupsFreeDests needs it and a unique_ptr passes its
// deleter only the pointer.
struct DestsDeleter {
  int count;
  void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};
struct DestDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

}  // namespace

PaperSize A4Paper() { return PaperSize{210.0, 297.0, "iso_a4_210x297mm"}; }

namespace {

struct PaperRow {
  int code;
  const char* prefix;  // of the server's name
  double widthMm, heightMm;
};

constexpr PaperRow kPaperCodes[] = {
    {1, "na_letter_", 215.9, 279.4},   {3, "na_ledger_", 279.4, 431.8},   {5, "na_legal_", 215.9, 355.6},
    {7, "na_executive_", 184.2, 266.7}, {8, "iso_a3_", 297.0, 420.0},     {9, "iso_a4_", 210.0, 297.0},
    {11, "iso_a5_", 148.0, 210.0},     {12, "iso_b4_", 250.0, 353.0},     {13, "jis_b5_", 182.0, 257.0},
};

}  // namespace

int PaperCode(const PaperSize& paper) {
  // Names are tried against the whole table before any size, so a known name wins even if its
  // dimensions disagree. The underscore ending each prefix keeps a longer name such as
  // "na_letter-plus_" from passing as letter.
  for (const PaperRow& row : kPaperCodes)
    if (paper.name.rfind(row.prefix, 0) == 0) return row.code;
  // Ordering the sides makes orientation irrelevant: 297 x 210 gives w = 210 and h = 297, which
  // matches the A4 row.
  const double w = std::min(paper.widthMm, paper.heightMm), h = std::max(paper.widthMm, paper.heightMm);
  for (const PaperRow& row : kPaperCodes)
    if (std::abs(w - row.widthMm) <= 0.5 && std::abs(h - row.heightMm) <= 0.5) return row.code;
  return 0;
}

std::vector<std::string> PrinterNames() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::unique_ptr<cups_dest_t, DestsDeleter> owned(dests, DestsDeleter{count});
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // Instances ("queue/copies") are the user's presets of a printer, not
    // printers of their own.
    if (dests[i].instance || !dests[i].name) continue;
    names.emplace_back(dests[i].name);
  }
  return names;
}

std::string DefaultPrinter() {
  // A null name asks CUPS for the default destination. Only its name is returned, so an instance
  // set as default is reduced to its printer.
  std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (dest && dest->name) return dest->name;
  const std::vector<std::string> names = PrinterNames();
  return names.empty() ? std::string() : names.front();
}

std::string JobPrinter(const std::string& chosen) {
  if (!chosen.empty()) {
    const std::vector<std::string> names = PrinterNames();
    // The match is exact, and PrinterNames leaves instances out, so "queue/copies" is not found
    // here and the job goes to the default printer.
    if (std::find(names.begin(), names.end(), chosen) != names.end()) return chosen;
  }
  return DefaultPrinter();
}

PaperSize DefaultPaperSize(const std::string& printer) {
  const std::string name = printer.empty() ? DefaultPrinter() : printer;
  if (name.empty()) return A4Paper();
  std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
  if (!dest) return A4Paper();
  std::unique_ptr<cups_dinfo_t, InfoDeleter> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  if (!info) return A4Paper();
  // The user's own choice for the printer (lpoptions) first, then the
  // printer's default. (cupsGetDestMediaDefault would take Letter for a
  // printer whose default is only on the server's side.)
  std::string media;
  if (const char* chosen = cupsGetOption("media", dest->num_options, dest->options)) media = chosen;
  if (media.empty()) {
    if (ipp_attribute_t* fallback = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), CUPS_MEDIA)) {
      if (const char* value = ippGetString(fallback, 0, nullptr)) media = value;
    }
  }
  if (media.empty()) return A4Paper();
  cups_size_t size{};
  // Success alone is not enough: unless both dimensions are above zero, the lookup by name further
  // down takes over. A4 arrives as 21000 x 29700 and leaves as 210.0 x 297.0.
  if (cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest.get(), info.get(), media.c_str(), CUPS_MEDIA_FLAGS_DEFAULT,
                             &size) &&
      size.width > 0 && size.length > 0)
    // The server counts in hundredths of a millimetre.
    return PaperSize{size.width / 100.0, size.length / 100.0, size.media};
  // A size the printer does not list by that name: the name tells it.
  if (const pwg_media_t* pwg = pwgMediaForPWG(media.c_str()); pwg && pwg->width > 0 && pwg->length > 0)
    return PaperSize{pwg->width / 100.0, pwg->length / 100.0, media};
  return A4Paper();
}

}  // namespace platform::print
