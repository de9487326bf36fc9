/*
 * Helpers for the COM client tests. ProgramFolder finds the test binary's folder, Library loads
 * the control's DLL from there and calls its exports, and CreateControl registers it before
 * creating an instance. Connect attaches an EventSink, which records each Invoke as an Event and
 * answers with a preset HRESULT. PumpUntil keeps the thread's messages flowing, so that calls and
 * events aimed at the apartment-threaded control can arrive while a test waits.
 */
#include "tests/activex/ComClient.h"

namespace pel::test {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  // Keeps the trailing separator. If no separator is found, npos+1 wraps to 0 and the result is
  // empty.
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

Apartment::Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
Apartment::~Apartment() { CoUninitialize(); }

Library::Library() { module_ = LoadLibraryW(Path().c_str()); }
Library::~Library() {
  if (module_) FreeLibrary(module_);
}

HRESULT Library::Call(const char* entry) const {
  using Fn = HRESULT(STDAPICALLTYPE*)();
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, entry)));
  // An entry point that cannot be found gives E_NOINTERFACE instead of a call.
  return fn ? fn() : E_NOINTERFACE;
}

std::wstring TakeText(BSTR b) {
  // Copies with SysStringLen, so embedded nulls survive. The string is freed in every case.
  std::wstring s = b ? std::wstring(b, SysStringLen(b)) : L"";
  SysFreeString(b);
  return s;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    // Sleeps at most 20 ms between checks, or less near the deadline; a 50 ms timeout waits 20, 20
    // and then 10. Messages are drained before every check of done.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now < 20 ? end - now : 20), QS_ALLINPUT);
  }
}

int EventSink::Count(DISPID id) const {
  int n = 0;
  for (const auto& e : events) n += e.id == id;
  return n;
}

HRESULT EventSink::QueryInterface(REFIID riid, void** out) {
  // IUnknown and IDispatch are always answered, but the event interface only when offered.
  if (riid == IID_IUnknown || riid == IID_IDispatch || (offer_ && riid == DIID_IPelmoraXEvents)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  Event e{id, {}, 0};
  // Records id -1 for a call that is not a method call and -2 for more than one argument. Only a
  // single BSTR or I4 argument is captured.
  if (!(flags & DISPATCH_METHOD)) e.id = -1;  // flags the wrong call kind
  if (params && params->cArgs == 1) {
    const VARIANT& v = params->rgvarg[0];
    if (V_VT(&v) == VT_BSTR) e.text.assign(V_BSTR(&v), SysStringLen(V_BSTR(&v)));
    if (V_VT(&v) == VT_I4) e.number = V_I4(&v);
  } else if (params && params->cArgs > 1) {
    e.id = -2;  // no event has two arguments
  }
  events.push_back(e);
  if (after) {
    const auto f = after;  // it may replace itself
    f(id);
  }
  return answer_;
}

HRESULT CreateControl(const Library& lib, IPelmoraX** px) {
  // The library is registered before each creation, so CoCreateInstance can find the class.
  const HRESULT hr = lib.Call("DllRegisterServer");
  if (FAILED(hr)) return hr;
  return CoCreateInstance(CLSID_PelmoraX, nullptr, CLSCTX_INPROC_SERVER, IID_IPelmoraX, reinterpret_cast<void**>(px));
}

void CloseAndRelease(IPelmoraX*& px) {
  // The pointer is nulled, so a second call does nothing. CloseComm's result is ignored.
  if (!px) return;
  LONG r = 0;
  px->CloseComm(&r);
  px->Release();
  px = nullptr;
}

HRESULT Connect(IUnknown* control, IUnknown* sink, DWORD* cookie, IConnectionPoint** point) {
  IConnectionPointContainer* cpc = nullptr;
  HRESULT hr = control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (FAILED(hr)) return hr;
  hr = cpc->FindConnectionPoint(DIID_IPelmoraXEvents, point);
  // The container is released on every path. *point stays set even if Advise fails, so the caller
  // can still inspect the connection point.
  cpc->Release();
  if (FAILED(hr)) return hr;
  return (*point)->Advise(sink, cookie);
}

}  // namespace pel::test
