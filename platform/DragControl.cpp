// The drag of DragControl.h. Its state belongs to the thread that runs it;
// the source's window is subclassed for the drag's duration.
#include "platform/DragControl.h"

#include <commctrl.h>
#include <windowsx.h>

namespace pel {
namespace {

constexpr wchar_t kControlProperty[] = L"PelmoraDragControl";
constexpr UINT_PTR kSubclassId = 1;

struct Drag {
  DragControl* source = nullptr;
  HWND sourceWindow = nullptr;
  DragControl* target = nullptr;  // the control under the cursor
  HWND targetWindow = nullptr;
  bool accepted = false;          // its last answer
  POINT at{};                     // the last position, on the screen
};

// A drag that has ended and still calls its controls; DetachDragControl
// clears a control that goes meanwhile. Ends nest when host code starts and
// ends a drag inside one.
struct Ending {
  DragControl* source;
  DragControl* target;
  Ending* outer;
};

thread_local Drag t_drag;
thread_local unsigned t_generation = 0;  // moves on at each start and end
thread_local Ending* t_ending = nullptr;

DragControl* ControlOf(HWND w) { return static_cast<DragControl*>(GetPropW(w, kControlProperty)); }

POINT ClientPoint(HWND w, POINT screen) {
  ScreenToClient(w, &screen);
  return screen;
}

POINT ScreenPoint(HWND w, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ClientToScreen(w, &p);
  return p;
}

// The deepest visible window under the point among this thread's windows:
// a drag stays in the program, whatever other programs show on top.
HWND WindowAt(POINT screen) {
  for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT)) {
    RECT r{};
    if (GetWindowThreadProcessId(top, nullptr) != GetCurrentThreadId() || !IsWindowVisible(top) ||
        !GetWindowRect(top, &r) || !PtInRect(&r, screen))
      continue;
    HWND w = top;
    for (;;) {
      HWND child = ChildWindowFromPointEx(w, ClientPoint(w, screen), CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
      if (!child || child == w) return w;
      w = child;
    }
  }
  return nullptr;
}

// The window of the control under the point: that window's or its nearest parent's.
HWND ControlWindowAt(POINT screen) {
  for (HWND w = WindowAt(screen); w; w = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
    if (ControlOf(w)) return w;
  return nullptr;
}

LRESULT CALLBACK SourceProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR);

void Finish(bool drop, POINT screen, bool sourceGoing) {
  const Drag d = t_drag;
  t_drag = Drag{};
  ++t_generation;
  RemoveWindowSubclass(d.sourceWindow, &SourceProc, kSubclassId);
  if (GetCapture() == d.sourceWindow) ReleaseCapture();
  Ending ending{sourceGoing ? nullptr : d.source, d.target, t_ending};
  t_ending = &ending;
  POINT at{};
  bool dropped = false;
  if (ending.target) {
    at = ClientPoint(d.targetWindow, screen);
    ending.target->DragOver(*d.source, at, DragState::Leave);  // a going source is still whole here
    dropped = drop && d.accepted && ending.target && ending.source;
    if (dropped) ending.target->DragDrop(*ending.source, at);
  }
  if (ending.source) {
    if (dropped && ending.target)
      ending.source->EndDrag(ending.target, at);
    else
      ending.source->EndDrag(nullptr, POINT{});
  }
  t_ending = ending.outer;
}

void MoveTo(POINT screen) {
  const unsigned generation = t_generation;
  const auto ended = [generation] { return t_generation != generation; };
  DragControl& source = *t_drag.source;
  t_drag.at = screen;
  HWND w = ControlWindowAt(screen);
  if (w != t_drag.targetWindow) {
    if (DragControl* left = t_drag.target) {
      const POINT at = ClientPoint(t_drag.targetWindow, screen);
      t_drag.target = nullptr;
      t_drag.targetWindow = nullptr;
      t_drag.accepted = false;
      left->DragOver(source, at, DragState::Leave);
      if (ended()) return;
      w = ControlWindowAt(screen);  // the handler may have changed the windows
    }
    if (DragControl* over = w ? ControlOf(w) : nullptr) {
      t_drag.target = over;
      t_drag.targetWindow = w;
      const bool ok = over->DragOver(source, ClientPoint(w, screen), DragState::Enter);
      if (ended()) return;
      if (t_drag.target == over) t_drag.accepted = ok;
    }
  } else if (DragControl* over = t_drag.target) {
    const bool ok = over->DragOver(source, ClientPoint(w, screen), DragState::Move);
    if (ended()) return;
    if (t_drag.target == over) t_drag.accepted = ok;
  }
  SetCursor(t_drag.target && t_drag.accepted ? t_drag.target->DragCursorHandle()
                                             : LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_NO)));
}

LRESULT CALLBACK SourceProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (msg) {
    case WM_MOUSEMOVE:
      if (t_drag.source) MoveTo(ScreenPoint(w, lp));
      return 0;
    case WM_LBUTTONUP:
      if (t_drag.source) Finish(true, ScreenPoint(w, lp), false);
      return 0;
    case WM_CAPTURECHANGED:
      if (t_drag.source && reinterpret_cast<HWND>(lp) != w) Finish(false, t_drag.at, false);
      break;
    default:
      break;
  }
  return DefSubclassProc(w, msg, wp, lp);
}

}  // namespace

void AttachDragControl(HWND window, DragControl& control) {
  if (window) SetPropW(window, kControlProperty, &control);
}

void DetachDragControl(HWND window, DragControl& control) {
  if (window && ControlOf(window) == &control) RemovePropW(window, kControlProperty);
  for (Ending* e = t_ending; e; e = e->outer) {
    if (e->source == &control) e->source = nullptr;
    if (e->target == &control) e->target = nullptr;
  }
  if (t_drag.target == &control) {
    t_drag.target = nullptr;
    t_drag.targetWindow = nullptr;
    t_drag.accepted = false;
  }
  if (t_drag.source == &control) Finish(false, t_drag.at, true);
}

bool BeginDrag(HWND window) {
  DragControl* control = window ? ControlOf(window) : nullptr;
  if (!control || t_drag.source) return false;
  if (!SetWindowSubclass(window, &SourceProc, kSubclassId, 0)) return false;
  ++t_generation;
  t_drag = Drag{control, window, nullptr, nullptr, false, POINT{}};
  GetCursorPos(&t_drag.at);
  SetCapture(window);
  return true;
}

bool Dragging(const DragControl& control) { return t_drag.source == &control; }

}  // namespace pel
