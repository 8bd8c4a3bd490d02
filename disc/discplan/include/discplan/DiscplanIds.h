/*
 * Gives the server its compile-time identities: failure codes, the type library id, class ids and
 * one table that ties each class id to its name, registry script and dual interface. The class ids
 * are declared first because the table rows are built from them. Nothing here runs or holds
 * changing state, so a new class needs both its id and a row. The name in a row, not the
 * constant's identifier, decides the ProgIDs.
 */
#pragma once
// Class ids, ProgIDs and result codes of the disc project server Discplan.

#include <array>
#include <string_view>

#include "platform/Com.h"

namespace discplan {

// Project errors (facility ITF).
constexpr HRESULT KX_E_CHAPTER_INDEX = MakeHresult(0x800407D1u);
// The low words run without a gap from 0x07D1 to 0x07DA, decimal 2001 to 2010. The top bit is set,
// so FAILED() is true for each code.
constexpr HRESULT KX_E_TITLE_INDEX = MakeHresult(0x800407D2u);
constexpr HRESULT KX_E_PLAYLIST_INDEX = MakeHresult(0x800407D3u);
constexpr HRESULT KX_E_MENU_INDEX = MakeHresult(0x800407D4u);
constexpr HRESULT KX_E_NOT_FOUND = MakeHresult(0x800407D5u);
// The 6 is the last decimal digit of the code: 0x07D6 is 2006. KX_E_COMPILER_9 follows the same
// pattern with 0x07D9, 2009.
constexpr HRESULT KX_E_COMPILER_6 = MakeHresult(0x800407D6u);
constexpr HRESULT KX_E_STREAM = MakeHresult(0x800407D7u);
constexpr HRESULT KX_E_SUBPICTURE_STREAM = MakeHresult(0x800407D8u);
constexpr HRESULT KX_E_COMPILER_9 = MakeHresult(0x800407D9u);
constexpr HRESULT KX_E_PALETTE_INDEX = MakeHresult(0x800407DAu);

// The path buffers of the content model.
constexpr size_t kPathBytes = 260;

constexpr GUID LIBID_DISCPLANLib = platform::GuidFromText("{4FEA2E4C-442C-4612-BBDC-932F8D8E9973}");

constexpr CLSID CLSID_KXContentCenter = platform::GuidFromText("{E69C308A-0582-4BFF-B3DA-697BB2BB5CDA}");
// Its table row carries the name "KLXDiscCompiler", without "DVD", so the ProgIDs are
// "Discplan.KLXDiscCompiler.1" and "Discplan.KLXDiscCompiler".
constexpr CLSID CLSID_KLXDVDDiscCompiler = platform::GuidFromText("{BB37EFA1-7BA6-437D-99AA-16E023451DE2}");
constexpr CLSID CLSID_KLXVCDDiscCompiler = platform::GuidFromText("{94515F8C-8451-4067-9816-4166B3418F0B}");
constexpr CLSID CLSID_KLXSVCDDiscCompiler = platform::GuidFromText("{D19355DC-9045-4B3A-B321-1710330B5AB8}");
constexpr CLSID CLSID_KLXDVDCmdParser = platform::GuidFromText("{1E5CC1BF-9B43-47BA-AFA9-BB38A9068722}");
constexpr CLSID CLSID_KLXOnDiscDVDDiscCompiler = platform::GuidFromText("{DF5F4E46-D041-416C-B77E-6F8E662E2734}");
constexpr CLSID CLSID_KLXDVDVRDiscReader = platform::GuidFromText("{039CD332-FB27-4F71-93D2-DB6610BB84D3}");
constexpr CLSID CLSID_KLXOnDiscCaptureDVDDiscCompiler =
    platform::GuidFromText("{49527153-FCFD-42FC-A7B8-07B6CADB4D2D}");
constexpr CLSID CLSID_KLXSimpleDataWriter = platform::GuidFromText("{09076121-9B82-463F-AB64-571692399646}");
constexpr CLSID CLSID_KLXDiscScriptWriter = platform::GuidFromText("{AADE03FE-7BB6-4312-981D-E9F6DAAA3D75}");
constexpr CLSID CLSID_KLXOnDiscFileBasedCaptureDVDDiscCompiler =
    platform::GuidFromText("{D7BCD582-12D9-41DE-A0DD-1140A140D8C3}");

// One row of the server's class table, in registration order. `name` is the
// class name its ProgIDs are made of ("Discplan.<name>.1", "Discplan.<name>").
struct DiscplanClass {
  // Rows are filled by position, and CLSID and IID are both GUID types, so swapping this field
  // with `dual` would still compile.
  CLSID clsid;
  std::string_view name;
  // The numbers rise from row to row but have gaps, such as 101 to 103, so they cannot be worked
  // out from the row index.
  int script;  // number of the class's registry script
  IID dual;    // its dual interface in the type library
};

// The size must match the rows: an extra row fails to compile, but a missing one leaves a last
// entry with a null class id, an empty name and script 0.
constexpr std::array<DiscplanClass, 11> kDiscplanClasses{{
    {CLSID_KXContentCenter, "KXContentCenter", 101,
     platform::GuidFromText("{B3D737D4-E2D7-4AE1-BE44-18288433EB0B}")},
    {CLSID_KLXDVDDiscCompiler, "KLXDiscCompiler", 103,
     platform::GuidFromText("{99CF67F3-7313-4A63-B1A5-263FC50D8CFA}")},
    {CLSID_KLXVCDDiscCompiler, "KLXVCDDiscCompiler", 104,
     platform::GuidFromText("{688E776B-13B4-4A83-92DA-438BD93B2C77}")},
    {CLSID_KLXSVCDDiscCompiler, "KLXSVCDDiscCompiler", 105,
     platform::GuidFromText("{68D84504-B8C1-46D9-A85D-09696DF23198}")},
    {CLSID_KLXDVDCmdParser, "KLXDVDCmdParser", 106,
     platform::GuidFromText("{7C3716D0-405E-4F93-BD75-E75F3AA3E2AD}")},
    {CLSID_KLXOnDiscDVDDiscCompiler, "KLXOnDiscDVDDiscCompiler", 108,
     platform::GuidFromText("{6BF59661-A4FC-489A-BA34-FAEE6F0FA9A7}")},
    {CLSID_KLXDVDVRDiscReader, "KLXDVDVRDiscReader", 109,
     platform::GuidFromText("{8E7365F7-52F5-412F-A291-A0F3E6ACDEB2}")},
    {CLSID_KLXOnDiscCaptureDVDDiscCompiler, "KLXOnDiscCaptureDVDDiscCompiler", 112,
     platform::GuidFromText("{621BD490-11BD-40CE-963E-082C431D5E76}")},
    {CLSID_KLXSimpleDataWriter, "KLXSimpleDataWriter", 113,
     platform::GuidFromText("{AE0601CF-0FBC-4960-B876-AF861DE174B9}")},
    {CLSID_KLXDiscScriptWriter, "KLXDiscScriptWriter", 114,
     platform::GuidFromText("{9F2B5D1E-E8DA-41FA-BB45-B49881B650F6}")},
    {CLSID_KLXOnDiscFileBasedCaptureDVDDiscCompiler, "KLXOnDiscFileBasedCaptureDVDDiscCompiler", 115,
     platform::GuidFromText("{BA5A2D93-33D6-40AF-BC7F-1D65F6197AE2}")},
}};

// The module's name (its string 100).
constexpr char kDiscplanModuleName[] = "Discplan";

}  // namespace discplan
