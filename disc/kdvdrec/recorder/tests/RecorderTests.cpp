// The recorder object: its interfaces, the answers without a disc or an
// authoring context, and the component's registration.
#include <gtest/gtest.h>

#include <filesystem>

#include "kdvdrec/recorder/BurnDriveLookup.h"
#include "kdvdrec/recorder/KdvdRecorder.h"
#include "kdvdrec/recorder/RecorderResult.h"
#include "platform/Modules.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

// Lifetime goes through the reference count: one AddRef here, one Release in the destructor, and
// no delete. A failing ASSERT returns from the test body, and the destructor still gives the
// reference back then. Keep the holder uncopied, since a copy would release the same reference
// again.
struct RecorderHolder {
  RecorderHolder() : recorder(new KdvdRecorder) { recorder->AddRef(); }
  ~RecorderHolder() { recorder->Release(); }
  KdvdRecorder* recorder;
};

}  // namespace

TEST(Recorder, AnswersItsInterfacesAndTheirBaseIds) {
  RecorderHolder holder;
  // IKdvdDiscQuery and IKdvdAuthoring answer to two ids each, their own and a base id, so a caller
  // that knows just the base id is served too.
  const IID ids[] = {IID_IUnknown,          IKdvdDiscAccess::Iid(), IKdvdDiscQuery::Iid(), IKdvdDiscQuery::BaseIid(),
                     IKdvdAuthoring::Iid(), IKdvdAuthoring::BaseIid(), IKdvdReserved::Iid()};
  for (const IID& id : ids) {
    void* p = nullptr;
    ASSERT_EQ(holder.recorder->QueryInterface(id, &p), S_OK);
    // QueryInterface took a reference for the caller. The raw pointer can be released as IUnknown
    // because a COM interface begins with the IUnknown slots.
    static_cast<IUnknown*>(p)->Release();
  }
  void* authoring = nullptr;
  ASSERT_EQ(holder.recorder->QueryInterface(IKdvdAuthoring::BaseIid(), &authoring), S_OK);
  // The cast moves the pointer to the IKdvdAuthoring part of the object. Equality shows that the
  // base id hands out that same part, so its slots can be called through IKdvdAuthoring.
  EXPECT_EQ(authoring, static_cast<IKdvdAuthoring*>(holder.recorder));
  static_cast<IUnknown*>(authoring)->Release();
  void* other = nullptr;
  // A refused query gives no reference, so nothing is released here.
  EXPECT_EQ(holder.recorder->QueryInterface(IID_IKdvdDirectRecording, &other), E_NOINTERFACE);
}

TEST(Recorder, WithoutDiscOrContextOnlyTheFreeSlotsAnswer) {
  RecorderHolder holder;
  KdvdRecorder& r = *holder.recorder;
  DWORD value = 0;
  // Queries need a disc.
  EXPECT_EQ(r.GetDiscStatus(&value), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.GetProgramCount(&value), KDVD_E_NOTOPEN);
  // The null pointer is deliberate: the missing disc is reported before the argument matters.
  // Several authoring calls below pass null for the same reason.
  EXPECT_EQ(r.GetProgramInfo(0, nullptr), KDVD_E_NOTOPEN);
  // Authoring needs a disc for BeginAuthoring and a context for the rest.
  EXPECT_EQ(r.BeginAuthoring(), KDVD_E_NOTOPEN);
  const KdvdCommand command{};
  const std::uint8_t block[4] = {};
  EXPECT_EQ(r.AddTitle(nullptr), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.AddStillTitleEx(nullptr, nullptr, nullptr), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.AddVmgMenu(nullptr, nullptr), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.SetFirstPlayCommands(1, &command), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.SetMenuBindOption(1, 0), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.SetManagerBlock1(block, 4), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.GetDiscVrFlag(&value), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.UpdateTitles(0, "/tmp", nullptr, nullptr), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.UpdateMenus(0, "L", nullptr), KDVD_E_NOTOPEN);
  EXPECT_EQ(r.CompleteDirectRecording(nullptr), KDVD_E_NOTOPEN);
  // This slot depends on the state: it gives KDVD_E_NOTOPEN here, but KDVD_E_NOTSUPPORTED once
  // BeginAuthoring has succeeded, as the drive test at the end shows.
  EXPECT_EQ(r.Reserved33(0, 0, 0, 0), KDVD_E_NOTOPEN);
  // Slots that answer without a context.
  EXPECT_EQ(r.Reserved9(0, 0), KDVD_E_NOTSUPPORTED);
  EXPECT_EQ(r.Reserved22(0, 0, 0), KDVD_E_NOTSUPPORTED);
  EXPECT_EQ(r.Reserved27(0, 0, 0), KDVD_E_NOTSUPPORTED);
  // ASSERT rather than EXPECT, because the value checked next means something only if the call
  // succeeded.
  ASSERT_EQ(r.GetMaxValue(&value), S_OK);
  EXPECT_EQ(value, 1439u);
  EXPECT_EQ(r.Reserved3(0), KDVD_E_NOTSUPPORTED);
  EXPECT_EQ(r.Reserved4(0), KDVD_E_NOTSUPPORTED);
  // Closing with nothing open counts as success, so a caller may close without tracking whether
  // OpenDisc worked.
  EXPECT_EQ(r.CloseDisc(), S_OK);
}

TEST(Recorder, AFolderThatIsNoDiscLeavesNothingOpen) {
  RecorderHolder holder;
  const auto dir = vmbtest::MakeScratchDir("nodisc");
  // Just the failure is fixed here, not which error code comes back.
  EXPECT_NE(holder.recorder->OpenDisc(dir.string().c_str()), S_OK);
  DWORD status = 0;
  // A failed open must not leave half a disc behind: queries and BeginAuthoring answer as they do
  // on a fresh recorder.
  EXPECT_EQ(holder.recorder->GetDiscStatus(&status), KDVD_E_NOTOPEN);
  EXPECT_EQ(holder.recorder->BeginAuthoring(), KDVD_E_NOTOPEN);
}

TEST(Recorder, RegisteredComponentIsCreatedByItsProgIds) {
  HMODULE module = LoadLibrary("KdvdRec");
  ASSERT_NE(module, nullptr) << platform::LastModuleErrorText();
  auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllRegisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg(), S_OK);
  CLSID clsid{};
  // The name without a version is looked up here, and the one ending in .1 creates the object
  // below. Registration has to write both.
  ASSERT_EQ(CLSIDFromProgID("KdvdRec.KdvdRecorder", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_KdvdRecorder));
  IKdvdAuthoring* authoring = nullptr;
  // Creation by the base id must give a pointer that works as IKdvdAuthoring, since the calls
  // below go straight through it.
  ASSERT_EQ(platform::CoCreateInstanceByProgID("KdvdRec.KdvdRecorder.1", nullptr, IKdvdAuthoring::BaseIid(),
                                               reinterpret_cast<void**>(&authoring)),
            S_OK);
  DWORD value = 0;
  EXPECT_EQ(authoring->GetMaxValue(&value), S_OK);
  EXPECT_EQ(authoring->BeginAuthoring(), KDVD_E_NOTOPEN);
  IKdvdReserved* reserved = nullptr;
  // Both interfaces belong to one object, and each pointer carries its own reference, hence the
  // two Release calls.
  ASSERT_EQ(authoring->QueryInterface(IKdvdReserved::Iid(), reinterpret_cast<void**>(&reserved)), S_OK);
  EXPECT_EQ(reserved->Reserved3(1), KDVD_E_NOTSUPPORTED);
  reserved->Release();
  authoring->Release();
  auto unreg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllUnregisterServer"));
  ASSERT_NE(unreg, nullptr);
  EXPECT_EQ(unreg(), S_OK);
  // Unregistering must take the name away again, so the lookup that succeeded above now fails.
  EXPECT_NE(CLSIDFromProgID("KdvdRec.KdvdRecorder", &clsid), S_OK);
}

TEST(Recorder, ComponentFindsTheBurnEnginesDriveOfTheFolder) {
  const auto dir = vmbtest::MakeScratchDir("drive");
  const std::string device = BurnDriveLookup::DriveOf(dir.string() + "/");
  // The folder's drive depends on the machine. Without one there is no device name to give the
  // engine's drive, so the test is skipped instead of failing.
  if (device.empty()) GTEST_SKIP() << "the scratch folder lies on no drive";
  CoInitialize(nullptr);
  HMODULE engine = LoadLibrary("Burnhub");
  ASSERT_NE(engine, nullptr) << platform::LastModuleErrorText();
  // The engine has to be registered before CoCreateInstance can find its device list by class id.
  ASSERT_EQ(reinterpret_cast<DllRegisterServerFn>(GetProcAddress(engine, "DllRegisterServer"))(), S_OK);
  HMODULE module = LoadLibrary("KdvdRec");
  ASSERT_NE(module, nullptr) << platform::LastModuleErrorText();
  ASSERT_EQ(reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllRegisterServer"))(), S_OK);
  burnhub::IBurnDeviceEnum* devices = nullptr;
  ASSERT_EQ(CoCreateInstance(burnhub::CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                             burnhub::IBurnDeviceEnum::Iid(), reinterpret_cast<void**>(&devices)),
            S_OK);
  // The folder's device becomes part of the drive's name: a device X gives "<X> rewritable". The
  // same string removes the drive at the end.
  const std::string name = "<" + device + "> rewritable";
  ASSERT_EQ(devices->AddFileDrive(name.c_str(), (dir / "disc.img").c_str(),
                                  burnhub::kMediaRandomWrite | burnhub::kMediaDvd | burnhub::kMediaPresent, 400000),
            S_OK);
  std::filesystem::create_directories(dir / "blank");

  IKdvdDiscAccess* access = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID("KdvdRec.KdvdRecorder", nullptr, IKdvdDiscAccess::Iid(),
                                               reinterpret_cast<void**>(&access)),
            S_OK);
  // A folder without VIDEO_TS opens because its drive can be written in place.
  ASSERT_EQ(access->OpenDisc((dir / "blank").c_str()), S_OK);
  IKdvdAuthoring* authoring = nullptr;
  ASSERT_EQ(access->QueryInterface(IKdvdAuthoring::Iid(), reinterpret_cast<void**>(&authoring)), S_OK);
  // OpenDisc alone is not enough for the calls below. This step creates the context without which
  // GetDiscVrFlag and Reserved33 answer KDVD_E_NOTOPEN.
  ASSERT_EQ(authoring->BeginAuthoring(), S_OK);
  DWORD flag = 0;
  ASSERT_EQ(authoring->GetDiscVrFlag(&flag), S_OK);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(authoring->Reserved33(0, 0, 0, 0), KDVD_E_NOTSUPPORTED);
  authoring->Release();
  // The disc is closed and the recorder released while the engine still lists the drive; the drive
  // is removed only afterwards.
  EXPECT_EQ(access->CloseDisc(), S_OK);
  access->Release();
  devices->RemoveFileDrive(name.c_str());
  devices->Release();
}
