// The library as a COM server: its registration keys (by DllRegisterServer
// and by regsvr32), their removal, the class object, and the type library a
// host reads: names, DISPIDs, vtable order, flags and types.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/activex/ComClient.h"

namespace {
using namespace pel::test;

// The class GUID in the braced text form the registry stores, with kLibid for the type library;
// kClsidKey is its key under HKEY_CLASSES_ROOT, where every lookup below starts.
const std::wstring kClsid = L"{1B6A288B-59BA-4B33-852E-374EF8D03F0B}";
const std::wstring kLibid = L"{6A6E4989-4157-46C8-98C8-30635D666782}";
const std::wstring kClsidKey = L"CLSID\\" + kClsid;

// Reads one value under HKEY_CLASSES_ROOT; a null name reads the key's default value. Gives
// nullopt when the key will not open, the query fails (including a value too long for the buffer)
// or the value is not REG_SZ, so an empty REG_SZ reads as L"" while an absent value never does.
std::optional<std::wstring> readValue(const std::wstring& key, const wchar_t* name = nullptr) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
  wchar_t buf[1024] = {};
  // The size leaves out the last wchar_t of the zeroed buffer, so a stored string without its
  // terminator still ends in a zero and fits 1023 characters at most.
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  const LSTATUS rc = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  // A value of any other type, REG_EXPAND_SZ included, counts as missing and fails the comparison
  // in expectRegistered.
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(buf);
}

// True only if the key opens for reading; its values are not looked at.
bool keyExists(const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// On failure GetShortPathNameW returns 0 and the long path comes back unchanged; on success n is
// the length without the terminator.
std::wstring shortPath(const std::wstring& p) {
  wchar_t buf[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(p.c_str(), buf, MAX_PATH);
  return n ? std::wstring(buf, n) : p;
}

// Every key of the registration, with the expected default value (or none).
struct Expected {
  // Under HKEY_CLASSES_ROOT; name null means the key's default value.
  std::wstring key;
  const wchar_t* name;
  std::optional<std::wstring> value;
};

// The InprocServer32 default must be the short path when the library's path holds a space and the
// path as is otherwise, while ToolboxBitmap32 always takes the long path with ",1" appended. The
// Control row expects an empty REG_SZ default, so a Control key with no default value at all
// fails.
std::vector<Expected> expectedKeys() {
  const std::wstring dll = Library::Path();
  const std::wstring server = dll.find(L' ') != std::wstring::npos ? shortPath(dll) : dll;
  return {
      {kClsidKey, nullptr, L"PelmoraX Control"},
      {kClsidKey + L"\\InprocServer32", nullptr, server},
      {kClsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {kClsidKey + L"\\ProgID", nullptr, L"PelmoraX.PelmoraX"},
      {L"PelmoraX.PelmoraX", nullptr, L"PelmoraX Control"},
      {L"PelmoraX.PelmoraX\\Clsid", nullptr, kClsid},
      {kClsidKey + L"\\Version", nullptr, L"1.3"},
      {kClsidKey + L"\\TypeLib", nullptr, kLibid},
      {kClsidKey + L"\\MiscStatus", nullptr, L"0"},
      {kClsidKey + L"\\MiscStatus\\1", nullptr, L"131473"},
      {kClsidKey + L"\\ToolboxBitmap32", nullptr, dll + L",1"},
      {kClsidKey + L"\\Control", nullptr, L""},
      {kClsidKey + L"\\Verb\\0", nullptr, L"Properties,0,2"},
  };
}

// Checks every row of expectedKeys, then that the type library's 1.3 version key exists; that
// key's values are not read. The trace narrows each wchar_t to char, which keeps these ASCII key
// names readable.
void expectRegistered() {
  for (const auto& e : expectedKeys()) {
    SCOPED_TRACE(testing::Message() << std::string(e.key.begin(), e.key.end()));
    EXPECT_EQ(readValue(e.key, e.name), e.value);
  }
  EXPECT_TRUE(keyExists(L"TypeLib\\" + kLibid + L"\\1.3"));
}

// Only the three top keys are checked; a key's subkeys cannot outlive it, so their absence
// follows.
void expectUnregistered() {
  EXPECT_FALSE(keyExists(kClsidKey));
  EXPECT_FALSE(keyExists(L"PelmoraX.PelmoraX"));
  EXPECT_FALSE(keyExists(L"TypeLib\\" + kLibid + L"\\1.3"));
}

// The command is taken by value because CreateProcessW may write into its command-line buffer, and
// std::wstring::data gives that writable buffer. Returns 0xFFFFFFFF when the process cannot start,
// 0xFFFFFFFE when it has not ended within 60 seconds or the wait fails, and the exit code
// otherwise. Both handles are closed on every path after a start.
DWORD runAndWait(std::wstring command) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return 0xFFFFFFFF;
  DWORD code = 0xFFFFFFFE;
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// Members are built in declaration order and torn down in reverse, so apartment exists before lib
// and outlives it.
class Server : public ::testing::Test {
 protected:
  Apartment apartment;
  Library lib;
};

// Registration must be repeatable: a second DllRegisterServer leaves the same keys, and
// registering after removal restores them all.
TEST_F(Server, RegisterTwiceUnregisterAndRegisterAgain) {
  ASSERT_TRUE(lib.Loaded());
  ASSERT_EQ(lib.Call("DllRegisterServer"), S_OK);
  expectRegistered();
  ASSERT_EQ(lib.Call("DllRegisterServer"), S_OK);
  expectRegistered();
  ASSERT_EQ(lib.Call("DllUnregisterServer"), S_OK);
  expectUnregistered();
  // Removing what is gone is no failure.
  EXPECT_EQ(lib.Call("DllUnregisterServer"), S_OK);
  ASSERT_EQ(lib.Call("DllRegisterServer"), S_OK);
  expectRegistered();
}

// The path is quoted so a path with spaces stays one argument; /s keeps regsvr32 silent and /u
// unregisters. Removing first means the final check sees keys this regsvr32 run wrote, not ones
// left by an earlier test.
TEST_F(Server, Regsvr32RegistersAndRemoves) {
  const std::wstring quoted = L"\"" + Library::Path() + L"\"";
  ASSERT_EQ(runAndWait(L"regsvr32.exe /s /u " + quoted), 0u);
  expectUnregistered();
  ASSERT_EQ(runAndWait(L"regsvr32.exe /s " + quoted), 0u);
  expectRegistered();
}

// The class factory is asked for with the wrong GUID, refused for aggregation, and checked against
// DllCanUnloadNow while held and after release.
TEST_F(Server, ClassObjectOnlyForTheControl) {
  ASSERT_EQ(lib.Call("DllRegisterServer"), S_OK);
  using GetClass = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  // GetModuleHandleW finds the copy lib already loaded, so this adds no load and no reference to
  // the module.
  HMODULE m = GetModuleHandleW(Library::Path().c_str());
  auto get = reinterpret_cast<GetClass>(reinterpret_cast<void*>(GetProcAddress(m, "DllGetClassObject")));
  ASSERT_NE(get, nullptr);
  // Preset to a non-null value so the expectation below proves the refused call clears it.
  void* out = reinterpret_cast<void*>(1);
  // An interface GUID passed as the class GUID must be refused; only CLSID_PelmoraX yields a
  // factory.
  EXPECT_EQ(get(IID_IPelmoraX, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get(CLSID_PelmoraX, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  // The factory stands in as the outer unknown only because it is not null; CreateInstance must
  // refuse any aggregation and leave made null.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory);  // any non-null outer
  IUnknown* made = nullptr;
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&made)), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(made, nullptr);
  // A live class object keeps the library loaded; with no control made yet
  // it may go once the class object is released.
  EXPECT_EQ(lib.Call("DllCanUnloadNow"), S_FALSE);
  // After this release nothing from the library is held, which the S_OK below checks.
  factory->Release();
  EXPECT_EQ(lib.Call("DllCanUnloadNow"), S_OK);
}

// ---- the type library ----

enum Kind { Method, Get, Put };
// One row of kMembers. inParams counts the caller's arguments and leaves out the [out, retval]
// result, which DualInterfaceMembersInVtableOrder adds itself.
struct Member {
  const wchar_t* name;
  DISPID id;
  Kind kind;
  VARTYPE type;  // the result (Method, Get) or the value put (Put)
  int inParams;
  bool hidden;
};

// IPelmoraX in vtable order.
const Member kMembers[] = {
      {L"Paint", 201, Method, VT_EMPTY, 0, false},
      {L"InitializeComm", 202, Method, VT_I4, 0, false},
      {L"CloseComm", 203, Method, VT_I4, 0, false},
      {L"PWMOptionSetting", 204, Method, VT_I4, 7, false},
      {L"DemoOutput", 205, Method, VT_I4, 1, false},
      {L"SensorRangeSetting", 206, Method, VT_I4, 2, false},
      {L"SensorZeroSetting", 207, Method, VT_I4, 2, false},
      {L"Pelmora", 208, Method, VT_I4, 1, false},
      {L"AutoSensorID", 209, Method, VT_I4, 0, false},
      {L"OutputLine", 210, Method, VT_I4, 1, false},
      {L"HighSpeedSetting", 211, Method, VT_I4, 2, false},
      {L"HighSpeedExperiment", 212, Method, VT_I4, 2, false},
      {L"HighSpeedExplorer", 213, Method, VT_I4, 0, false},
      {L"ReadBankInfo", 214, Method, VT_BSTR, 1, false},
      {L"LoadMemoryData", 215, Method, VT_EMPTY, 2, false},
      {L"EraseMemoryData", 216, Method, VT_I4, 2, false},
      {L"LoopCount", 217, Get, VT_I4, 0, false},
      {L"LoopCount", 217, Put, VT_I4, 1, false},
      {L"RunningMode", 218, Get, VT_I4, 0, false},
      {L"PelmoraType", 219, Get, VT_BSTR, 0, false},
      {L"VCPort", 220, Get, VT_I4, 0, false},
      {L"VCPort", 220, Put, VT_I4, 1, false},
      {L"PelmoraConnected", 221, Get, VT_BOOL, 0, false},
      {L"CHA", 222, Get, VT_BOOL, 0, false},
      {L"CHA", 222, Put, VT_BOOL, 1, false},
      {L"CHB", 223, Get, VT_BOOL, 0, false},
      {L"CHB", 223, Put, VT_BOOL, 1, false},
      {L"CHC", 224, Get, VT_BOOL, 0, false},
      {L"CHC", 224, Put, VT_BOOL, 1, false},
      {L"CHD", 225, Get, VT_BOOL, 0, false},
      {L"CHD", 225, Put, VT_BOOL, 1, false},
      {L"CHAUnit", 226, Get, VT_BSTR, 0, false},
      {L"CHAUnit", 226, Put, VT_BSTR, 1, false},
      {L"CHBUnit", 227, Get, VT_BSTR, 0, false},
      {L"CHBUnit", 227, Put, VT_BSTR, 1, false},
      {L"CHCUnit", 228, Get, VT_BSTR, 0, false},
      {L"CHCUnit", 228, Put, VT_BSTR, 1, false},
      {L"CHDUnit", 229, Get, VT_BSTR, 0, false},
      {L"CHDUnit", 229, Put, VT_BSTR, 1, false},
      {L"CHAID", 230, Get, VT_I4, 0, false},
      {L"CHBID", 231, Get, VT_I4, 0, false},
      {L"CHCID", 232, Get, VT_I4, 0, false},
      {L"CHDID", 233, Get, VT_I4, 0, false},
      {L"CHAName", 234, Get, VT_BSTR, 0, false},
      {L"CHAName", 234, Put, VT_BSTR, 1, false},
      {L"CHBName", 235, Get, VT_BSTR, 0, false},
      {L"CHBName", 235, Put, VT_BSTR, 1, false},
      {L"CHCName", 236, Get, VT_BSTR, 0, false},
      {L"CHCName", 236, Put, VT_BSTR, 1, false},
      {L"CHDName", 237, Get, VT_BSTR, 0, false},
      {L"CHDName", 237, Put, VT_BSTR, 1, false},
      {L"AControlIndex", 238, Get, VT_USERDEFINED, 0, false},
      {L"SamplingTime", 239, Get, VT_R8, 0, false},
      {L"SamplingTime", 239, Put, VT_R8, 1, false},
      {L"ExperimentLength", 240, Get, VT_R8, 0, false},
      {L"ExperimentLength", 240, Put, VT_R8, 1, false},
      {L"PinValue1", 241, Get, VT_I4, 0, false},
      {L"PinValue2", 242, Get, VT_I4, 0, false},
      {L"PinValue3", 243, Get, VT_I4, 0, false},
      {L"SensorRangeA", 244, Get, VT_USERDEFINED, 0, false},
      {L"SensorRangeB", 245, Get, VT_USERDEFINED, 0, false},
      {L"SensorRangeC", 246, Get, VT_USERDEFINED, 0, false},
      {L"PWMFreqValue", 247, Get, VT_I4, 0, false},
      {L"PWMFreqValue", 247, Put, VT_I4, 1, false},
      {L"PWMFreqSelect", 248, Get, VT_BOOL, 0, false},
      {L"PWMFreqSelect", 248, Put, VT_BOOL, 1, false},
      {L"CHInputMode", 249, Get, VT_USERDEFINED, 0, false},
      {L"CHInputMode", 249, Put, VT_USERDEFINED, 1, false},
      {L"CHOutput", 250, Get, VT_BOOL, 0, false},
      {L"CHOutput", 250, Put, VT_BOOL, 1, false},
      {L"TerminalBlockUse", 251, Get, VT_BOOL, 0, false},
      {L"TerminalBlockUse", 251, Put, VT_BOOL, 1, false},
      {L"NoOfStroboSlit", 252, Get, VT_I4, 0, false},
      {L"NoOfStroboSlit", 252, Put, VT_I4, 1, false},
      {L"ErrorNumber", 254, Get, VT_I4, 0, false},
      {L"ErrorNumber", 254, Put, VT_I4, 1, false},
      {L"Run", 255, Get, VT_BOOL, 0, false},
      {L"NoOfOverSampling", 256, Get, VT_I4, 0, false},
      {L"NoOfOverSampling", 256, Put, VT_I4, 1, false},
      {L"MemoryTotalIndex", 257, Get, VT_I4, 0, false},
      {L"LanguageID", 258, Get, VT_I4, 0, false},
      {L"ProductNo", 259, Get, VT_BSTR, 0, false},
      {L"VersionNo", 260, Get, VT_BSTR, 0, false},
      {L"FastSamplingMode", 261, Get, VT_BOOL, 0, false},
      {L"ExperimentMode", 262, Get, VT_I4, 0, false},
      {L"LangDirectory", 263, Get, VT_BSTR, 0, false},
      {L"DoubleBuffered", 264, Get, VT_BOOL, 0, true},
      {L"DoubleBuffered", 264, Put, VT_BOOL, 1, true},
      {L"AlignDisabled", 265, Get, VT_BOOL, 0, true},
      {L"VisibleDockClientCount", 266, Get, VT_I4, 0, true},
      {L"DrawTextBiDiModeFlagsReadingOnly", 267, Method, VT_I4, 0, false},
      {L"Enabled", -514, Get, VT_BOOL, 0, true},
      {L"Enabled", -514, Put, VT_BOOL, 1, true},
      {L"InitiateAction", 268, Method, VT_EMPTY, 0, false},
      {L"IsRightToLeft", 269, Method, VT_BOOL, 0, false},
      {L"UseRightToLeftReading", 270, Method, VT_BOOL, 0, false},
      {L"UseRightToLeftScrollBar", 271, Method, VT_BOOL, 0, false},
      {L"Visible", 272, Get, VT_BOOL, 0, true},
      {L"Visible", 272, Put, VT_BOOL, 1, true},
      {L"SetSubComponent", 273, Method, VT_EMPTY, 1, false},
      {L"AboutBox", -552, Method, VT_EMPTY, 0, false},
      {L"SetDigitalTiming", 274, Method, VT_EMPTY, 3, false},
      {L"SetConvertUnit", 275, Method, VT_EMPTY, 4, false},
      {L"InterfaceFunction_TimmingMode", 276, Get, VT_BOOL, 0, false},
      {L"DigitalTimmingMode", 277, Get, VT_BOOL, 0, false},
      {L"DigitalTimmingMode", 277, Put, VT_BOOL, 1, false},
      {L"SensorRangeD", 278, Get, VT_USERDEFINED, 0, false},
      {L"AutoStop", 279, Get, VT_BOOL, 0, false},
      {L"AutoStop", 279, Put, VT_BOOL, 1, false},
      {L"AutoDetect", 280, Get, VT_BOOL, 0, false},
      {L"AutoDetect", 280, Put, VT_BOOL, 1, false},
      {L"UseOnlyUSBSensor", 281, Get, VT_BOOL, 0, false},
      {L"UseOnlyUSBSensor", 281, Put, VT_BOOL, 1, false},
      {L"ThreadType", 282, Get, VT_BOOL, 0, false},
      {L"ThreadType", 282, Put, VT_BOOL, 1, false},
      {L"SetCalibratData", 283, Method, VT_BOOL, 2, false},
      {L"SetZeroMode", 253, Get, VT_BOOL, 0, false},
      {L"SetZeroMode", 253, Put, VT_BOOL, 1, false},
      {L"ZeroSetMode", 284, Get, VT_BOOL, 0, false},
      {L"ADC", 285, Get, VT_BOOL, 0, false},
      {L"ADC", 285, Put, VT_BOOL, 1, false},
      {L"GetCurrentValue", 286, Method, VT_BSTR, 0, false},
      {L"MaxRecordCount", 287, Get, VT_I4, 0, false},
      {L"MaxRecordCount", 287, Put, VT_I4, 1, false},
      {L"CheckForExperiment", 288, Get, VT_BOOL, 0, false},
      {L"CheckForExperiment", 288, Put, VT_BOOL, 1, false},
      {L"GetDataList", 289, Method, VT_BSTR, 0, false},
      {L"SetScopeRows", 290, Method, VT_EMPTY, 1, false},
      {L"GetSensorList", 291, Method, VT_BSTR, 0, false},
      {L"FindMultipleSensor", 292, Method, VT_I4, 1, false},
      {L"GetSensorSubID", 293, Method, VT_BSTR, 1, false},
      {L"GetSensorName", 294, Method, VT_BSTR, 2, false},
      {L"GetSensorUnit", 295, Method, VT_BSTR, 3, false},
      {L"GetSensorSignInvert", 296, Method, VT_BOOL, 1, false},
      {L"SetSensorSignInvert", 297, Method, VT_EMPTY, 2, false},
      {L"SetScopeTime", 298, Method, VT_EMPTY, 1, false},
      {L"SetScopeSensor", 299, Method, VT_EMPTY, 1, false},
      {L"ReadScopeData", 300, Method, VT_EMPTY, 1, false},
      {L"InterfaceFunction_ScopeMode", 301, Get, VT_BOOL, 0, false},
      {L"CHE", 302, Get, VT_BOOL, 0, false},
      {L"CHF", 303, Get, VT_BOOL, 0, false},
      {L"CHG", 304, Get, VT_BOOL, 0, false},
      {L"CHH", 305, Get, VT_BOOL, 0, false},
      {L"CHEUnit", 306, Get, VT_BSTR, 0, false},
      {L"CHEUnit", 306, Put, VT_BSTR, 1, false},
      {L"CHFUnit", 307, Get, VT_BSTR, 0, false},
      {L"CHFUnit", 307, Put, VT_BSTR, 1, false},
      {L"CHGUnit", 308, Get, VT_BSTR, 0, false},
      {L"CHGUnit", 308, Put, VT_BSTR, 1, false},
      {L"CHHUnit", 309, Get, VT_BSTR, 0, false},
      {L"CHHUnit", 309, Put, VT_BSTR, 1, false},
      {L"CHEID", 310, Get, VT_I4, 0, false},
      {L"CHFID", 311, Get, VT_I4, 0, false},
      {L"CHGID", 312, Get, VT_I4, 0, false},
      {L"CHHID", 313, Get, VT_I4, 0, false},
      {L"CHEName", 314, Get, VT_BSTR, 0, false},
      {L"CHEName", 314, Put, VT_BSTR, 1, false},
      {L"CHFName", 315, Get, VT_BSTR, 0, false},
      {L"CHFName", 315, Put, VT_BSTR, 1, false},
      {L"CHGName", 316, Get, VT_BSTR, 0, false},
      {L"CHGName", 316, Put, VT_BSTR, 1, false},
      {L"CHHName", 317, Get, VT_BSTR, 0, false},
      {L"CHHName", 317, Put, VT_BSTR, 1, false},
      {L"SensorRangeE", 318, Get, VT_USERDEFINED, 0, false},
      {L"SensorRangeF", 319, Get, VT_USERDEFINED, 0, false},
      {L"SensorRangeG", 320, Get, VT_USERDEFINED, 0, false},
      {L"SensorRangeH", 321, Get, VT_USERDEFINED, 0, false},
      {L"Mode8Port", 322, Get, VT_BOOL, 0, false},
      {L"SetChangeModeFor8Port", 323, Method, VT_BOOL, 1, false},
      {L"GetModeFor8Port", 324, Get, VT_BOOL, 0, false},
};

// SetUp registers first because LoadRegTypeLib finds the library through the TypeLib key that
// registration writes; version 1.3 and LCID 0x409 match what LibraryAttributesAndTypes reads back.
class TypeLibrary : public Server {
 protected:
  void SetUp() override {
    ASSERT_EQ(lib.Call("DllRegisterServer"), S_OK);
    ASSERT_EQ(LoadRegTypeLib(LIBID_PelmoraX, 1, 3, 0x409, &tl), S_OK);
  }
  void TearDown() override {
    // tl stays null when SetUp failed before loading, so it is released only if set.
    if (tl) tl->Release();
  }
  // Returns null on failure after a non-fatal expectation, so each caller asserts on the result
  // before using it; the caller owns the returned reference.
  ITypeInfo* info(REFGUID g) {
    ITypeInfo* ti = nullptr;
    EXPECT_EQ(tl->GetTypeInfoOfGuid(g, &ti), S_OK);
    return ti;
  }
  // MEMBERID_NIL gives the type's own name; a null BSTR becomes an empty string, and the BSTR is
  // freed either way.
  static std::wstring nameOf(ITypeInfo* ti, MEMBERID id) {
    BSTR n = nullptr;
    ti->GetDocumentation(id, &n, nullptr, nullptr, nullptr);
    std::wstring s = n ? n : L"";
    SysFreeString(n);
    return s;
  }
  // The help string of the type itself, or empty when there is none.
  static std::wstring docOf(ITypeInfo* ti) {
    BSTR d = nullptr;
    ti->GetDocumentation(MEMBERID_NIL, nullptr, &d, nullptr, nullptr);
    std::wstring s = d ? d : L"";
    SysFreeString(d);
    return s;
  }
  ITypeLib* tl = nullptr;
};

// Checks the library's attributes and documentation, then that the seven types keep their order
// when looked up by index, by name and by GUID.
TEST_F(TypeLibrary, LibraryAttributesAndTypes) {
  TLIBATTR* a = nullptr;
  ASSERT_EQ(tl->GetLibAttr(&a), S_OK);
  EXPECT_EQ(a->wMajorVerNum, 1);
  EXPECT_EQ(a->wMinorVerNum, 3);
  EXPECT_EQ(a->lcid, 0x409u);
  EXPECT_EQ(a->syskind, SYS_WIN32);
  EXPECT_TRUE(a->wLibFlags & LIBFLAG_FCONTROL);
  tl->ReleaseTLibAttr(a);
  BSTR name = nullptr, doc = nullptr;
  // Index -1 asks for the library's own name and help string rather than a type's.
  ASSERT_EQ(tl->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"PelmoraX");
  EXPECT_STREQ(doc, L"PelmoraX Library");
  SysFreeString(name);
  SysFreeString(doc);
  // The seven type descriptions, in their order: by index, by name and by GUID.
  struct Type {
    const wchar_t* name;
    TYPEKIND kind;
    const GUID* guid;  // null: the enumerations' GUIDs are not exported
  };
  const Type types[] = {
      {L"IPelmoraX", TKIND_DISPATCH, &IID_IPelmoraX},   {L"IPelmoraXEvents", TKIND_DISPATCH, &DIID_IPelmoraXEvents},
      {L"PelmoraX", TKIND_COCLASS, &CLSID_PelmoraX},    {L"TxPWMOption", TKIND_ENUM, nullptr},
      {L"TxSensorRangeType", TKIND_ENUM, nullptr},      {L"TxHighSpeedRunMode", TKIND_ENUM, nullptr},
      {L"TxCHInput", TKIND_ENUM, nullptr},
  };
  // Exactly seven types; one more or one fewer fails before the loop.
  ASSERT_EQ(tl->GetTypeInfoCount(), std::size(types));
  for (UINT i = 0; i < std::size(types); ++i) {
    SCOPED_TRACE(i);
    BSTR n = nullptr;
    ASSERT_EQ(tl->GetDocumentation(static_cast<INT>(i), &n, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(TakeText(n), types[i].name);
    TYPEKIND kind = TKIND_MAX;
    ASSERT_EQ(tl->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, types[i].kind);
    ITypeInfo* ti = nullptr;
    ASSERT_EQ(tl->GetTypeInfo(i, &ti), S_OK);
    EXPECT_EQ(nameOf(ti, MEMBERID_NIL), types[i].name);
    ti->Release();
    // Looking a type up by GUID and asking its index back ties the GUID to position i; index
    // starts at 99 so a call that leaves it unset cannot pass.
    if (types[i].guid) {
      ITypeInfo* byGuid = info(*types[i].guid);
      ASSERT_NE(byGuid, nullptr);
      ITypeLib* lib = nullptr;
      UINT index = 99;
      ASSERT_EQ(byGuid->GetContainingTypeLib(&lib, &index), S_OK);
      EXPECT_EQ(index, i);
      lib->Release();
      byGuid->Release();
    }
  }
}

// Every enumeration-typed argument or result of the vtable interface must name the enumeration
// listed for its member.
TEST_F(TypeLibrary, EnumeratedArgumentsAndResultsNameTheirEnumeration) {
  ITypeInfo* disp = info(IID_IPelmoraX);
  ASSERT_NE(disp, nullptr);
  HREFTYPE ref = 0;
  // For a dual dispatch interface, href index -1 gives the vtable interface, whose FUNCDESCs carry
  // the real parameter lists.
  ASSERT_EQ(disp->GetRefTypeOfImplType(-1, &ref), S_OK);
  ITypeInfo* vt = nullptr;
  ASSERT_EQ(disp->GetRefTypeInfo(ref, &vt), S_OK);
  // Each member that takes or gives an enumeration, and which one.
  const auto expected = [](const std::wstring& member) -> std::wstring {
    // A name beginning with SensorRange maps to TxSensorRangeType; an enumeration on a member not
    // named here expects an empty name and fails.
    if (member == L"PWMOptionSetting" || member == L"AControlIndex") return L"TxPWMOption";
    if (member == L"SensorRangeSetting" || member.rfind(L"SensorRange", 0) == 0) return L"TxSensorRangeType";
    if (member == L"HighSpeedExperiment") return L"TxHighSpeedRunMode";
    if (member == L"CHInputMode") return L"TxCHInput";
    return L"";
  };
  int seen = 0;
  // 170 is the function count DualInterfaceMembersInVtableOrder asserts for this interface.
  for (UINT i = 0; i < 170; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(vt->GetFuncDesc(i, &f), S_OK);
    const std::wstring member = nameOf(vt, f->memid);
    for (SHORT p = 0; p < f->cParams; ++p) {
      const TYPEDESC* t = &f->lprgelemdescParam[p].tdesc;
      // A result is an [out, retval] pointer to its type, so one VT_PTR level is removed; a put
      // value is the type itself.
      if (t->vt == VT_PTR) t = t->lptdesc;
      if (t->vt != VT_USERDEFINED) continue;
      SCOPED_TRACE(std::string(member.begin(), member.end()));
      ITypeInfo* e = nullptr;
      ASSERT_EQ(vt->GetRefTypeInfo(t->hreftype, &e), S_OK);
      EXPECT_EQ(nameOf(e, MEMBERID_NIL), expected(member));
      e->Release();
      ++seen;
    }
    vt->ReleaseFuncDesc(f);
  }
  // PWMOptionSetting, SensorRangeSetting, HighSpeedExperiment, AControlIndex,
  // CHInputMode get and put, SensorRangeA to SensorRangeH.
  EXPECT_EQ(seen, 14);
  vt->Release();
  disp->Release();
}

// Checks the dual interface's flags and doc, then each of its 170 vtable functions against the
// kMembers row of the same index.
TEST_F(TypeLibrary, DualInterfaceMembersInVtableOrder) {
  ITypeInfo* disp = info(IID_IPelmoraX);
  ASSERT_NE(disp, nullptr);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(disp->GetTypeAttr(&ta), S_OK);
  // Both flags must be set; other bits are ignored here.
  EXPECT_EQ(ta->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE), TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
  EXPECT_EQ(ta->wMajorVerNum, 1);
  disp->ReleaseTypeAttr(ta);
  EXPECT_EQ(docOf(disp), L"Dispatch interface for PelmoraX Control");
  // The vtable half of the dual interface.
  HREFTYPE ref = 0;
  ASSERT_EQ(disp->GetRefTypeOfImplType(-1, &ref), S_OK);
  ITypeInfo* vt = nullptr;
  ASSERT_EQ(disp->GetRefTypeInfo(ref, &vt), S_OK);
  ASSERT_EQ(vt->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(ta->typekind, TKIND_INTERFACE);
  // The flag word is compared whole, so any added or dropped flag fails.
  EXPECT_EQ(ta->wTypeFlags, 0x1140);
  EXPECT_EQ(ta->cFuncs, 170);
  // 177 slots of the library's 32-bit pointers; the offsets a loaded
  // library reports are in the process's own pointer size.
  EXPECT_EQ(ta->cbSizeVft, 177 * 4);
  vt->ReleaseTypeAttr(ta);
  for (UINT i = 0; i < 170; ++i) {
    const Member& m = kMembers[i];
    SCOPED_TRACE(testing::Message() << i << ' ' << std::string(m.name, m.name + wcslen(m.name)));
    FUNCDESC* f = nullptr;
    ASSERT_EQ(vt->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(nameOf(vt, f->memid), m.name);
    EXPECT_EQ(f->memid, m.id);
    // Seven slots come first for the IUnknown and IDispatch methods. Paint, at i = 0, sits at 7 *
    // 8 = 56 in a 64-bit process and 7 * 4 = 28 in a 32-bit one; 7 + 170 slots give the 177
    // checked above.
    EXPECT_EQ(f->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));
    EXPECT_EQ(f->invkind, m.kind == Get ? INVOKE_PROPERTYGET : m.kind == Put ? INVOKE_PROPERTYPUT : INVOKE_FUNC);
    // Every member returns HRESULT at the vtable level, its real result riding in the last
    // parameter.
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT);
    EXPECT_EQ((f->wFuncFlags & FUNCFLAG_FHIDDEN) != 0, m.hidden);
    // Every Get has a result and no Put does; a Method has one unless its row says VT_EMPTY.
    // ReadBankInfo, with one argument and a BSTR result, therefore has 2 parameters, the last a
    // BSTR pointer marked out and retval.
    const bool hasResult = m.kind == Get || (m.kind == Method && m.type != VT_EMPTY);
    ASSERT_EQ(f->cParams, m.inParams + (hasResult ? 1 : 0));
    if (hasResult) {
      const ELEMDESC& last = f->lprgelemdescParam[f->cParams - 1];
      EXPECT_EQ(last.paramdesc.wParamFlags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
      ASSERT_EQ(last.tdesc.vt, VT_PTR);
      EXPECT_EQ(last.tdesc.lptdesc->vt, m.type);
    }
    // A put takes its new value as the first parameter, passed directly rather than by pointer.
    if (m.kind == Put) {
      EXPECT_EQ(f->lprgelemdescParam[0].tdesc.vt, m.type);
    }
    vt->ReleaseFuncDesc(f);
  }
  vt->Release();
  disp->Release();
}

// Checks the event interface's four events, the coclass's two interfaces and their flags, and each
// enumeration's member names and values.
TEST_F(TypeLibrary, EventsCoclassAndEnumerations) {
  ITypeInfo* ev = info(DIID_IPelmoraXEvents);
  ASSERT_NE(ev, nullptr);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(ev->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(ta->typekind, TKIND_DISPATCH);
  // Compared whole, as the dual interface's flags are above.
  EXPECT_EQ(ta->wTypeFlags, 0x1000);
  ASSERT_EQ(ta->cFuncs, 4);
  ev->ReleaseTypeAttr(ta);
  EXPECT_EQ(docOf(ev), L"Events interface for PelmoraX Control");
  struct Ev {
    const wchar_t* name;
    DISPID id;
    VARTYPE arg;
  };
  const Ev events[] = {{L"DataReceived", 201, VT_BSTR},
                       {L"PelmoraError", 202, VT_I4},
                       {L"StartExperiment", 203, VT_EMPTY},
                       {L"StopExperiment", 204, VT_EMPTY}};
  for (UINT i = 0; i < 4; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(ev->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(nameOf(ev, f->memid), events[i].name);
    EXPECT_EQ(f->memid, events[i].id);
    // Events return nothing; their one argument, when present, is passed by value.
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_VOID);
    EXPECT_EQ(f->cParams, events[i].arg == VT_EMPTY ? 0 : 1);
    if (f->cParams == 1) {
      EXPECT_EQ(f->lprgelemdescParam[0].tdesc.vt, events[i].arg);
    }
    ev->ReleaseFuncDesc(f);
  }
  ev->Release();

  ITypeInfo* co = info(CLSID_PelmoraX);
  ASSERT_NE(co, nullptr);
  ASSERT_EQ(co->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(ta->wTypeFlags, 0x22);
  EXPECT_EQ(ta->cImplTypes, 2);
  co->ReleaseTypeAttr(ta);
  EXPECT_EQ(docOf(co), L"PelmoraX Control");
  // The order of the two implemented types is not fixed here; each is recognised by name, and any
  // name but IPelmoraX must be the default source.
  for (UINT i = 0; i < 2; ++i) {
    INT flags = 0;
    HREFTYPE ref = 0;
    ITypeInfo* impl = nullptr;
    ASSERT_EQ(co->GetImplTypeFlags(i, &flags), S_OK);
    ASSERT_EQ(co->GetRefTypeOfImplType(i, &ref), S_OK);
    ASSERT_EQ(co->GetRefTypeInfo(ref, &impl), S_OK);
    const std::wstring n = nameOf(impl, MEMBERID_NIL);
    if (n == L"IPelmoraX") {
      EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    } else {
      EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) << std::string(n.begin(), n.end());
    }
    impl->Release();
  }
  co->Release();

  struct Enum {
    const wchar_t* type;
    std::vector<std::wstring> members;
  };
  const Enum enums[] = {
      {L"TxPWMOption",
       {L"PWM", L"DC_Valtage", L"Sine_Wave", L"Square_Wave", L"Pyramidal_Wave", L"Sawtooth_Wave_Ramp_Up",
        L"Sawtooth_Wave_Ramp_Down"}},
      {L"TxSensorRangeType", {L"Full_Range", L"General_Purpose", L"Sensitivae_Range"}},
      {L"TxHighSpeedRunMode", {L"CommandMode", L"InterfaceMode"}},
      {L"TxCHInput", {L"Digital", L"Analog", L"Scope"}},
  };
  for (const Enum& e : enums) {
    ITypeInfo* ti = nullptr;
    MEMBERID id = 0;
    // On entry found is how many matches FindName may return, here one; on return it is how many
    // were found.
    USHORT found = 1;
    // FindName takes a writable buffer and may rewrite the name's letter case, so a copy is passed
    // rather than the constant.
    std::wstring n = e.type;
    ASSERT_EQ(tl->FindName(n.data(), 0, &ti, &id, &found), S_OK);
    ASSERT_EQ(found, 1);
    ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_ENUM);
    ASSERT_EQ(ta->cVars, e.members.size());
    ti->ReleaseTypeAttr(ta);
    for (UINT i = 0; i < e.members.size(); ++i) {
      VARDESC* v = nullptr;
      ASSERT_EQ(ti->GetVarDesc(i, &v), S_OK);
      EXPECT_EQ(nameOf(ti, v->memid), e.members[i]);
      // Each enumeration member's value must equal its position, so the first is 0 and the members
      // run 0, 1, 2 and so on.
      EXPECT_EQ(V_I4(v->lpvarValue), static_cast<LONG>(i));
      ti->ReleaseVarDesc(v);
    }
    ti->Release();
  }
}

}  // namespace
