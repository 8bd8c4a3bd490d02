#pragma once
// The burn engine's component interfaces: the device enumerator and its
// device objects, the random-access and source-drive views of a drive, the
// progress sinks, and the sector sources the engine records from (with the
// setup interfaces of the two source components that other modules build).
//
// Every method keeps its slot: QueryInterface, AddRef and Release are slots
// 0 to 2, the methods below follow from slot 3 in the order written. Sector
// numbers and counts are 32-bit; sectors are 2048 bytes unless a method says
// raw (2352 bytes).

#include "platform/Com.h"

namespace burnhub {

// ---------------------------------------------------------------- classes

// The device enumerator (answers IBurnDeviceEnum).
constexpr CLSID CLSID_BurnDeviceEnum = platform::GuidFromText("{4281B857-D41F-4165-B9E6-BE3DD5B24109}");

// The disc-copy source component (answers IDiscSourceSetup, ISectorSource).
constexpr CLSID CLSID_DiscSource = platform::GuidFromText("{B4346D2E-E989-49B1-B3AB-4506028194C6}");
constexpr GUID LIBID_KdrtDiscLib = platform::GuidFromText("{23206367-662A-402D-932C-D21797E2CE4F}");
constexpr char kDiscSourceProgId[] = "KdrtDisc.DiscSource.1";
constexpr char kDiscSourceVersionIndependentProgId[] = "KdrtDisc.DiscSource";

// The image-description source component (answers IDirectBurnSourceSetup,
// ISectorSource).
constexpr CLSID CLSID_DirectBurnSource = platform::GuidFromText("{AC8BF71E-E41F-4FE7-B58C-E4AC3555C0BF}");
constexpr GUID LIBID_KdrtBurnLib = platform::GuidFromText("{58CEFAA6-4C08-4E60-A04B-84025DB58CAA}");
constexpr char kDirectBurnSourceProgId[] = "KdrtBurn.DirectBurnSource.1";
constexpr char kDirectBurnSourceVersionIndependentProgId[] = "KdrtBurn.DirectBurnSource";

// ------------------------------------------------------------ media flags
// What a device reports of the medium in it (IBurnDevice::GetMediaInfo).
constexpr DWORD kMediaWritten = 0x0001;      // holds recorded data (clear on a blank medium)
constexpr DWORD kMediaAppendable = 0x0002;   // another session can be added
constexpr DWORD kMediaErasable = 0x0004;     // rewritable: can be blanked
constexpr DWORD kMediaRandomWrite = 0x0008;  // sectors can be rewritten in place (DVD-RAM, BD-RE, file)
constexpr DWORD kMediaCd = 0x0010;
constexpr DWORD kMediaDvd = 0x0020;
constexpr DWORD kMediaBd = 0x0040;
constexpr DWORD kMediaPresent = 0x0100;
constexpr DWORD kMediaDvdPlusRw = 0x0200;      // overwritable DVD+RW
constexpr DWORD kMediaOverwritable = 0x0400;   // DVD-RW in restricted-overwrite format
// The largest medium the engine writes, in 2048-byte sectors: a four-layer
// BD-R XL of 128,001,769,472 bytes. A source that claims more cannot be
// burned whole on anything.
constexpr DWORD kLargestMediumSectors = 62500864;

// Any of these: the device answers IBurnRandomAccess.
constexpr DWORD kMediaRandomAccessMask = kMediaRandomWrite | kMediaDvdPlusRw | kMediaOverwritable;

// Burn options (IBurnDevice::Burn).
constexpr DWORD kBurnTestWrite = 0x0001;   // simulate; nothing is recorded
constexpr DWORD kBurnLeaveOpen = 0x0002;   // leave the disc appendable
constexpr DWORD kBurnUnderrunFree = 0x0004;
constexpr DWORD kBurnReformat = 0x0008;     // a DVD+RW is formatted afresh before it is written

// ---------------------------------------------------------- results
// What sources report of their files (the file layer's codes).
constexpr HRESULT BURN_E_NOTREADY = MakeHresult(0x8004138Au);    // no source set up
constexpr HRESULT BURN_E_OPEN = MakeHresult(0x8004138Bu);        // a file cannot be opened
constexpr HRESULT BURN_E_CREATE = MakeHresult(0x8004138Cu);      // a file cannot be created
constexpr HRESULT BURN_E_READ = MakeHresult(0x8004138Du);        // a read or seek failed
constexpr HRESULT BURN_E_WRITEFILE = MakeHresult(0x8004138Eu);   // a file write failed
constexpr HRESULT BURN_E_DISKFULL = MakeHresult(0x800413A4u);
// The engine's own.
constexpr HRESULT BURN_E_NODEVICE = MakeHresult(0x80041450u);    // no such device or index
constexpr HRESULT BURN_E_NOMEDIA = MakeHresult(0x80041451u);     // no medium, or not writable
constexpr HRESULT BURN_E_TOOLARGE = MakeHresult(0x80041452u);    // the source does not fit the medium
constexpr HRESULT BURN_E_FLAGS = MakeHresult(0x80041453u);       // a flag or mode the call does not take
constexpr HRESULT BURN_E_BUSY = MakeHresult(0x80041454u);        // the device is burning or erasing
constexpr HRESULT BURN_E_NOTERASABLE = MakeHresult(0x80041455u); // disc not blank and cannot be erased
constexpr HRESULT BURN_E_BADSOURCE = MakeHresult(0x80041456u);   // a source or description that is not well formed
constexpr HRESULT BURN_E_SHORTSOURCE = MakeHresult(0x80041457u); // the source ended before its sector count
constexpr HRESULT BURN_E_WRITE = MakeHresult(0x80041458u);       // the drive failed to record
constexpr HRESULT BURN_E_DRIVEREAD = MakeHresult(0x80041468u);   // a source drive read fewer sectors than asked
constexpr HRESULT BURN_E_NODISC = MakeHresult(0x8004146Au);      // the source drive reports no sectors
constexpr HRESULT BURN_E_BADTOC = MakeHresult(0x8004146Bu);      // a CD-XA table of contents that cannot be used
constexpr HRESULT BURN_E_NOTISO = MakeHresult(0x8004146Cu);      // sector 16 is no ISO 9660 volume descriptor

// ------------------------------------------------------- progress sinks

// Progress of disc work: a status code, then percentages; a non-zero
// *cancel asks the work to stop (E_ABORT).
struct IKCDRProgress : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{09C44731-02CE-4E84-A725-795683B08D44}"); }
  virtual HRESULT Function(LONG status) = 0;                   // 3
  virtual HRESULT Progress(LONG percent, LONG* cancel) = 0;    // 4 (cancel may be null)

 protected:
  ~IKCDRProgress() = default;
};

// The same two calls as the DVD recording engine's progress sink: Function
// announces a stage, Progress reports percent.
struct IKdvdProgress : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{65D909CB-774D-45E8-896C-2C09AC3B7DDA}"); }
  virtual HRESULT Function(LONG stage) = 0;                    // 3
  virtual HRESULT Progress(LONG percent, LONG* cancel) = 0;    // 4 (cancel may be null)

 protected:
  ~IKdvdProgress() = default;
};

// ---------------------------------------------------------- sector sources

// What the engine records from. ReadSectors asks for at most the source's
// buffer capacity at a time; after the end, reads return fewer sectors and
// then 0 bytes with S_OK; an error of the source is returned by every later
// read.
struct ISectorSource : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{E127F785-DAC4-4AB1-9E55-93166C567889}"); }
  virtual HRESULT Prepare() = 0;                                         // 3
  virtual HRESULT GetSectorCount(DWORD* count) = 0;                      // 4
  virtual HRESULT GetSectorMode(DWORD* mode) = 0;                        // 5: 0 2048, 1 raw 2352 CD-XA
  virtual HRESULT GetTrackHeader(BYTE* buffer, DWORD length, DWORD* copied) = 0;  // 6
  virtual HRESULT ReadSectors(DWORD count, BYTE* buffer, DWORD* bytes, DWORD* total) = 0;  // 7

 protected:
  ~ISectorSource() = default;
};

// Setup of the disc-copy source: a disc in a source drive.
struct IDiscSourceSetup : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{5ED8041A-EAD9-4781-A259-43FD0327BE36}"); }
  virtual HRESULT GetSourceKind(DWORD* kind) = 0;            // 3: 0
  virtual HRESULT SetBufferBlocks(DWORD blocks) = 0;         // 4
  virtual HRESULT SetSourceDrive(IUnknown* drive) = 0;       // 5: an object answering IBurnSourceDrive
  virtual HRESULT GetSectorMode(DWORD* mode) = 0;            // 6
  virtual HRESULT GetSectorCount(DWORD* count) = 0;          // 7
  virtual HRESULT ReadSector(DWORD ignored, DWORD sector, BYTE* buffer) = 0;  // 8: 2048 bytes
  virtual HRESULT CopyToImageFile(DWORD flags, LPCSTR path, IKCDRProgress* progress) = 0;    // 9
  virtual HRESULT CopyToImageFileW(DWORD flags, LPCWSTR path, IKCDRProgress* progress) = 0;  // 10

 protected:
  ~IDiscSourceSetup() = default;
};

// Setup of the image-description source: a "KLUDFISO" description file.
struct IDirectBurnSourceSetup : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{F0097640-833B-4D45-8B45-3DC6B76A1E1F}"); }
  virtual HRESULT GetSourceKind(DWORD* kind) = 0;                  // 3: 1
  virtual HRESULT SetBufferBlocks(DWORD blocks) = 0;               // 4
  virtual HRESULT OpenDescription(DWORD flags, LPCSTR path) = 0;   // 5: flags must be 0
  virtual HRESULT OpenDescriptionW(DWORD flags, LPCWSTR path) = 0; // 6
  virtual HRESULT Reserved7(void* unused) = 0;                     // 7: E_NOTIMPL
  virtual HRESULT Reserved8(void* unused) = 0;                     // 8: E_NOTIMPL

 protected:
  ~IDirectBurnSourceSetup() = default;
};

// ------------------------------------------------------------------ devices

// The drive that records a disc as an image file the user names (an ISO
// image, or a BIN with its cue sheet for raw CD-XA sectors). Every list has
// it, after the burners and the file drives; its name and address never
// change.
constexpr char kImageFileDriveName[] = "Image file";
constexpr char kImageFileDriveAddress[] = "image:";

// The devices the engine can record with: real drives, drives that are
// files, and last the image file drive. Names have the form
// "<address> vendor product" for real drives; a file drive carries the name
// it was added with.
struct IBurnDeviceEnum : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{CECA6271-427B-418C-8BEF-58CED295F308}"); }
  // 3: looks for real drives again (file drives stay).
  virtual HRESULT Rescan() = 0;
  // 4: adds a drive that is a file, for every enumerator of the process.
  // A path starting with "stdio:" is a pseudo-drive of the recording
  // library (a blank or written image file as that library sees it; flags
  // and capacity are then ignored); any other path is a file-backed drive
  // with the given media flags and capacity in sectors. The name must be
  // unique; BURN_E_BUSY when it is taken.
  virtual HRESULT AddFileDrive(LPCSTR name, LPCSTR path, DWORD mediaFlags, DWORD capacity) = 0;
  virtual HRESULT GetDeviceCount(LONG* count) = 0;                           // 5
  virtual HRESULT GetDeviceName(LONG index, LPSTR name, LONG size) = 0;      // 6: zero-terminated, cut to size
  virtual HRESULT GetDeviceAddress(LONG index, LPSTR address, LONG size) = 0;  // 7
  virtual HRESULT RemoveFileDrive(LPCSTR name) = 0;                          // 8: S_FALSE when none has it
  virtual HRESULT GetDevice(LONG index, IUnknown** device) = 0;              // 9: answers IBurnDevice

 protected:
  ~IBurnDeviceEnum() = default;
};

// One device. Its object also answers IBurnSourceDrive, and IBurnRandomAccess
// while the medium has a flag of kMediaRandomAccessMask.
struct IBurnDevice : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{2E1CF7CF-EE35-41BD-B94F-C84B7C72E2F1}"); }
  virtual HRESULT GetName(LPSTR name, LONG size) = 0;                    // 3
  // 4: media flags and the medium's capacity in sectors (0 and 0 without
  // a medium).
  virtual HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) = 0;
  // 5: records the source from its first sector (Prepare, then reads until
  // its sector count); progress gets status codes and percent; a cancel
  // stops with E_ABORT. Blocks until the burn ends.
  virtual HRESULT Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) = 0;
  // 6: blanks a rewritable medium (fast: only what is needed to reuse it).
  virtual HRESULT Erase(DWORD fast, IKCDRProgress* progress) = 0;
  // 7: asks a running burn or erase to stop (it ends with E_ABORT).
  virtual HRESULT Abort() = 0;
  // 8: write speeds in kB/s, fastest first; *count is the number known.
  virtual HRESULT GetSpeeds(LONG* speeds, LONG capacity, LONG* count) = 0;
  // 9: the write speed for the next burn in kB/s; 0 or less: the fastest.
  virtual HRESULT SetSpeed(LONG speed) = 0;

 protected:
  ~IBurnDevice() = default;
};

// In-place writing of a drive's medium through a transfer buffer of the
// drive.
struct IBurnRandomAccess : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{3903BF92-9074-4037-B2A3-E66B5FB05C0B}"); }
  // 3: makes the medium ready and hands out the transfer buffer and its
  // capacity in sectors. The mode's bits are the caller's (0x80000000,
  // 0x40000000); the buffer stays the drive's until ReleaseBuffer.
  virtual HRESULT Open(DWORD mode, BYTE** buffer, DWORD* capacity) = 0;
  virtual HRESULT Read(DWORD first, DWORD count, DWORD* read) = 0;    // 4: into the buffer
  virtual HRESULT Write(DWORD first, DWORD count) = 0;               // 5: from the buffer
  virtual HRESULT Finish(DWORD flags) = 0;                           // 6: 0, or 0x80000000 to close the disc
  virtual HRESULT GetCapacity(DWORD* sectors) = 0;                   // 7
  virtual HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) = 0;   // 8
  virtual HRESULT SyncCache() = 0;                                   // 9
  virtual HRESULT CloseSession() = 0;                                // 10: after Finish
  virtual HRESULT ReleaseBuffer() = 0;                               // 11

 protected:
  ~IBurnRandomAccess() = default;
};

// A drive as the source of a copy.
struct IBurnSourceDrive : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{57BEAA7D-5B3F-4902-827C-BD46F0BB92DB}"); }
  // 3: makes the drive ready; the transfer buffer and its size in bytes
  // (at least one raw sector).
  virtual HRESULT Open(DWORD reserved, BYTE** buffer, DWORD* bytes) = 0;
  virtual HRESULT GetLastSector(DWORD* last) = 0;   // 4: 0 means no disc
  // 5: table of contents. With capacity 0 only *tracks is given; else up to
  // capacity 8-byte entries: 16-bit track number at offset 2, 32-bit start
  // at offset 4, the entry after the last track giving the lead-out;
  // *filled is the number written. format is 1.
  virtual HRESULT ReadToc(DWORD* tracks, DWORD format, DWORD capacity, BYTE* entries, DWORD* filled) = 0;
  virtual HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) = 0;  // 6
  virtual HRESULT GetName(LPSTR name, LONG size) = 0;               // 7
  // 8: a 72-byte track record: 16-bit 1 at 0 and at 2 (track number), 32-bit
  // start at 16, 32-bit length in sectors at 24.
  virtual HRESULT GetTrackInfo(DWORD reserved, DWORD track, BYTE* record) = 0;
  virtual HRESULT Read(DWORD first, DWORD count, DWORD* read) = 0;                    // 9: 2048-byte user data
  virtual HRESULT ReadRaw(DWORD reserved, DWORD first, DWORD count, DWORD* read) = 0;  // 10: 2352-byte sectors
  virtual HRESULT Close() = 0;                                                        // 11

 protected:
  ~IBurnSourceDrive() = default;
};

}  // namespace burnhub
