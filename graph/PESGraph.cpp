// PESGraph: construction, window creation, destruction, the framework part
// and the public methods. Painting and input are in their own files.
#include "graph/PESGraph.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "graphengine/EngineIds.h"

namespace {

constexpr wchar_t kClassName[] = L"PESGraph";
constexpr UINT kFirstObjectType = 304;
constexpr UINT kFirstObjectId = 12111;
constexpr UINT kWindowObjectId = 100;

HINSTANCE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

void RegisterClassOnce(WNDPROC proc) {
  static const ATOM atom = [proc] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc);
  }();
  (void)atom;
}

}  // namespace

PESGraph::PESGraph(const pel::graph::EngineApi& engine, bool designing) : engine_(engine), designing_(designing) {
  engineHandle_ = nullptr;
  windowCreated_ = false;
  working_ = RECT{0, 0, 300, 300};
  // A windowless object: it takes every setting made before the window exists.
  engineHandle_ = engine_.create(kFirstObjectType, 0, &working_, nullptr, kFirstObjectId);
}

PESGraph::~PESGraph() {
  // No drag calls this control from here on; one from it ends now.
  pel::DetachDragControl(hwnd_, *this);
  if (engineHandle_) {
    engine_.destroy(engineHandle_);
    engineHandle_ = nullptr;
    windowCreated_ = false;
  }
  LeaveParentDock();
  if (hwnd_) DestroyWindow(hwnd_);
}

void PESGraph::Loaded() {
  engine_.reinitialize(engineHandle_);
  engine_.resetImage(engineHandle_, 0, 0);
  Invalidate();
}

void PESGraph::Parent(HWND parent) {
  if (hwnd_ || !parent) return;
  parent_ = parent;
  RegisterClassOnce(&PESGraph::WndProc);
  DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (visible_) style |= WS_VISIBLE;
  if (tabStop_) style |= WS_TABSTOP;
  CreateWindowExW(0, kClassName, L"", style, Left(), Top(), std::max(Width(), kMinSize),
                  std::max(Height(), kMinSize), parent, nullptr, ThisModule(), this);
  if (hwnd_) ApplyFrameworkProperties();
}

LRESULT PESGraph::OnCreate(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = Default(msg, wp, lp);
  pel::AttachDragControl(hwnd_, *this);
  GetClientRect(hwnd_, &working_);
  HWND made = engine_.create(reinterpret_cast<UINT_PTR>(engineHandle_), 0, &working_, hwnd_, kWindowObjectId);
  if (!made) return r;  // stays on the windowless object
  engine_.nset(made, pel::graph::id::NotifyWindow, HandleToLong(hwnd_));
  engineHandle_ = made;
  engine_.reinitialize(engineHandle_);
  engine_.resetImage(engineHandle_, 0, 0);
  windowCreated_ = true;
  ShowWindow(engineHandle_, SW_HIDE);
  return r;
}

bool PESGraph::MoveTo(int left, int top, int width, int height) {
  if (hwnd_) {
    const std::weak_ptr<int> alive = life_;
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (alive.expired()) return false;
    // The window may have refused the size; it may also be gone meanwhile,
    // and the control then keeps the bounds asked for, as one without a window.
    if (hwnd_ && TakeWindowBounds()) return true;
  }
  bounds_ = RECT{left, top, left + width, top + height};
  return true;
}

void PESGraph::SetBounds(int left, int top, int width, int height) {
  const RECT before = bounds_;
  if (MoveTo(left, top, width, height) && !EqualRect(&before, &bounds_)) LayOutParent();
}

void PESGraph::Visible(bool v) {
  const bool changed = visible_ != v;
  visible_ = v;
  if (!hwnd_) return;
  const std::weak_ptr<int> alive = life_;
  // Hidden before the others take its room; placed before it shows.
  if (!v) ShowAsAsked();
  if (changed && !alive.expired()) LayOutParent();
  if (!alive.expired()) ShowAsAsked();
}

void PESGraph::ShowAsAsked() {
  // Host code run by showing or hiding (WM_SHOWWINDOW comes before the
  // change) may destroy the control or ask for the other state: the last
  // state asked for wins, within a few turns.
  const std::weak_ptr<int> alive = life_;
  for (int turn = 0; turn < 3 && !alive.expired() && hwnd_; ++turn) {
    const bool shown = (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown == visible_) return;
    ShowWindow(hwnd_, visible_ ? SW_SHOW : SW_HIDE);
  }
}

void PESGraph::TabStop(bool v) {
  tabStop_ = v;
  if (!hwnd_) return;
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  SetWindowLongPtrW(hwnd_, GWL_STYLE, v ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP)));
}

void PESGraph::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void PESGraph::Refresh() {
  if (!hwnd_) return;
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
}

void PESGraph::ResetImageIfDesigning() {
  if (!designing_ || !windowCreated_) return;
  engine_.reinitialize(engineHandle_);
  engine_.resetImage(engineHandle_, 0, 0);
  Invalidate();
}

// ---- public methods ----

void PESGraph::SetXData(int subsetIndex, int pointIndex, float value) {
  engine_.vsetcellEx(engineHandle_, pel::graph::id::XData, subsetIndex, pointIndex, &value);
}
void PESGraph::SetYData(int subsetIndex, int pointIndex, float value) {
  engine_.vsetcellEx(engineHandle_, pel::graph::id::YData, subsetIndex, pointIndex, &value);
}
void PESGraph::SetSubsetLabel(int index, const std::wstring& text) {
  engine_.vsetcell(engineHandle_, pel::graph::id::SubsetLabels, static_cast<UINT>(index), text.c_str());
}
void PESGraph::SetIntCell3271(int index, int value) {
  engine_.vsetcell(engineHandle_, 3271, static_cast<UINT>(index), &value);
}
void PESGraph::SetIntCell3001(int index, int value) {
  engine_.vsetcell(engineHandle_, 3001, static_cast<UINT>(index), &value);
}
void PESGraph::SetIntCell3059(int index, int value) {
  engine_.vsetcell(engineHandle_, 3059, static_cast<UINT>(index), &value);
}
void PESGraph::SetIntProp2618(int value) { engine_.nset(engineHandle_, 2618, value); }
void PESGraph::SetIntProp2619(int value) { engine_.nset(engineHandle_, 2619, value); }
void PESGraph::SetWorkingAxis(int axisNumber) { engine_.nset(engineHandle_, pel::graph::id::WorkingAxis, axisNumber); }
void PESGraph::SetBoolProp2975(unsigned char value) {
  engine_.nset(engineHandle_, 2975, value);
  ResetImageIfDesigning();
}
void PESGraph::SetBoolProp3149(bool value) { engine_.nset(engineHandle_, 3149, value ? 1 : 0); }
void PESGraph::SetBoolProp3111(bool value) { engine_.nset(engineHandle_, 3111, value ? 1 : 0); }
