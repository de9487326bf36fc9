// PESGraph: Align. The aligned controls of one parent window share its client
// area as the window framework lays it out. Only the visible ones take room:
// the top ones from the top down, the bottom ones from the bottom up, then
// the left and the right ones in the height that is left, and the client ones
// in what remains. Among the controls of one alignment the one nearest its
// edge goes first (by top edge for top, bottom edge for bottom, and so on),
// so a control shown again comes back to its place; the control whose change
// asked for the layout goes first among equals, the others in the order they
// joined. The parent is laid out again when it is resized and when one of its
// aligned controls is shown, hidden, moved, sized, aligned anew or goes.
//
// One subclass of the parent serves them all and goes with the last of them
// (unless the host has put a window procedure over it since: it then stays,
// idle), or with the parent. A control is in the list of the parent its
// window was made in, from the moment it is aligned with a window until its
// window goes, it is aligned to none or it is destroyed, whichever comes
// first.
//
// Host code run by the layout's moves may show, hide, move, align or destroy
// any control, or the parent; what it asks for is laid out after the running
// layout.
#include "graph/PESGraph.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

// Moves the control to its place in room, the part of the parent's client
// area still free, and takes from room what it got.
struct AlignedPlacing {
  static void Place(PESGraph& g, TAlign a, RECT& room) {
    const bool acrossWidth = a == TAlign::Left || a == TAlign::Right;
    const bool acrossHeight = a == TAlign::Top || a == TAlign::Bottom;
    int width = room.right - room.left, height = room.bottom - room.top;
    if (width < 0 || acrossWidth) width = g.Width();
    if (height < 0 || acrossHeight) height = g.Height();
    int left = room.left, top = room.top;
    if (a == TAlign::Bottom) top = room.bottom - height;
    if (a == TAlign::Right) left = room.right - width;
    // Destroyed by host code run by the move: it takes no room.
    if (!g.MoveTo(left, top, width, height)) return;
    // The control may have refused the size (its smallest one): the room it
    // took is the size it has.
    switch (a) {
      case TAlign::Top:
        room.top += g.Height();
        break;
      case TAlign::Bottom:
        room.bottom -= g.Height();
        break;
      case TAlign::Left:
        room.left += g.Width();
        break;
      case TAlign::Right:
        room.right -= g.Width();
        break;
      case TAlign::Client:
        room.right -= width - g.Width();
        room.bottom -= height - g.Height();
        break;
      case TAlign::None:
        break;
    }
  }
};

namespace {

constexpr UINT_PTR kDockSubclass = 1;
// Layouts asked for while one runs run after it, this many times at most;
// one asked for still then runs from the message loop, so host code that
// keeps asking neither holds the thread nor leaves the layout stale.
constexpr int kMaxLayoutRounds = 3;

UINT LayOutLaterMessage() {
  static const UINT msg = RegisterWindowMessageW(L"PESGraphLayOutLater");
  return msg;
}

struct Dock {
  HWND parent = nullptr;
  bool hooked = false;      // the parent's resizes reach the layout
  bool closing = false;     // the parent is being destroyed: nothing moves any more
  bool layingOut = false;   // a layout of this parent runs
  bool again = false;       // another one was asked for meanwhile
  bool later = false;       // one is posted to run from the message loop
  LONG_PTR hookedProc = 0;  // the parent's window procedure once hooked
  std::vector<PESGraph*> controls;  // in the order they joined
};

// The docks of this thread's parent windows; a window and its controls
// belong to one thread. Each dock is found anew after anything that sends
// messages, since host code may add or drop one meanwhile.
thread_local std::vector<std::unique_ptr<Dock>> t_docks;

Dock* DockOf(HWND parent) {
  for (const auto& d : t_docks)
    if (d->parent == parent) return d.get();
  return nullptr;
}

Dock* DockHolding(const PESGraph* g) {
  for (const auto& d : t_docks)
    if (std::find(d->controls.begin(), d->controls.end(), g) != d->controls.end()) return d.get();
  return nullptr;
}

bool Docked(HWND parent, const PESGraph* g) {
  const Dock* d = DockOf(parent);
  return d && std::find(d->controls.begin(), d->controls.end(), g) != d->controls.end();
}

bool TakesRoom(const PESGraph& g, TAlign a) { return g.Align() == a && g.Visible(); }

// Smaller goes nearer the edge of the alignment.
int EdgeOrder(const PESGraph& g, TAlign a) {
  switch (a) {
    case TAlign::Top:
      return g.Top();
    case TAlign::Bottom:
      return -(g.Top() + g.Height());
    case TAlign::Left:
      return g.Left();
    case TAlign::Right:
      return -(g.Left() + g.Width());
    case TAlign::None:
    case TAlign::Client:
      break;
  }
  return 0;
}

void LayOutOnce(HWND parent, const PESGraph* changed) {
  RECT r{};
  GetClientRect(parent, &r);
  for (TAlign a : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client}) {
    const Dock* d = DockOf(parent);
    if (!d) return;
    std::vector<PESGraph*> order;
    for (PESGraph* g : d->controls) {
      if (!TakesRoom(*g, a)) continue;
      if (g == changed)
        order.insert(order.begin(), g);
      else
        order.push_back(g);
    }
    std::stable_sort(order.begin(), order.end(),
                     [a](const PESGraph* x, const PESGraph* y) { return EdgeOrder(*x, a) < EdgeOrder(*y, a); });
    for (PESGraph* g : order) {
      // Host code that ran during an earlier move may have changed the list.
      if (!DockOf(parent)) return;
      if (!Docked(parent, g) || !TakesRoom(*g, a)) continue;
      AlignedPlacing::Place(*g, a, r);
    }
  }
}

// changed: the control whose change asks for the layout, or null.
void LayOut(HWND parent, const PESGraph* changed) {
  Dock* d = DockOf(parent);
  if (!d || d->closing) return;
  if (d->layingOut) {
    // Asked for by host code run by the layout's own moves, which ask for
    // nothing themselves.
    d->again = true;
    return;
  }
  d->layingOut = true;
  for (int round = 0; round < kMaxLayoutRounds; ++round) {
    d->again = false;
    LayOutOnce(parent, round == 0 ? changed : nullptr);
    d = DockOf(parent);
    if (!d || !d->again || d->closing) break;
  }
  if (!d) return;
  d->layingOut = false;
  if (d->again && !d->closing && !d->later) d->later = PostMessageW(parent, LayOutLaterMessage(), 0, 0) != FALSE;
}

LRESULT CALLBACK ParentProc(HWND parent, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (msg == WM_DESTROY) {
    // Its children go next; none of them is moved any more.
    if (Dock* d = DockOf(parent)) d->closing = true;
  }
  if (msg == LayOutLaterMessage()) {
    if (Dock* d = DockOf(parent)) d->later = false;
    LayOut(parent, nullptr);
    return 0;
  }
  const LRESULT r = DefSubclassProc(parent, msg, wp, lp);
  if (msg == WM_SIZE) {
    LayOut(parent, nullptr);
  } else if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(parent, &ParentProc, kDockSubclass);
    std::erase_if(t_docks, [parent](const auto& d) { return d->parent == parent; });
  }
  return r;
}

// Out of whichever list holds it; the others there take its room. The hook
// goes with the last control of a parent where it can.
void Leave(const PESGraph& g) {
  Dock* d = DockHolding(&g);
  if (!d) return;
  std::erase(d->controls, &g);
  const HWND parent = d->parent;
  if (d->controls.empty()) {
    // A window procedure the host put over the parent's since would go with
    // the hook: the hook then stays, idle, until the parent goes.
    if (d->hooked && GetWindowLongPtrW(parent, GWLP_WNDPROC) != d->hookedProc) return;
    if (d->hooked) RemoveWindowSubclass(parent, &ParentProc, kDockSubclass);
    std::erase_if(t_docks, [parent](const auto& x) { return x->parent == parent; });
    return;
  }
  LayOut(parent, nullptr);
}

// Into the list of parent, out of any other.
void Join(HWND parent, PESGraph& g) {
  if (Docked(parent, &g)) return;
  Leave(g);
  Dock* d = DockOf(parent);
  if (!d) {
    const bool hooked = SetWindowSubclass(parent, &ParentProc, kDockSubclass, 0) != FALSE;
    d = t_docks.emplace_back(std::make_unique<Dock>()).get();
    d->parent = parent;
    d->hooked = hooked;
    d->hookedProc = GetWindowLongPtrW(parent, GWLP_WNDPROC);
  }
  d->controls.push_back(&g);
}

bool Horizontal(TAlign a) { return a == TAlign::Top || a == TAlign::Bottom; }
bool Vertical(TAlign a) { return a == TAlign::Left || a == TAlign::Right; }

}  // namespace

void PESGraph::Align(TAlign v) {
  const TAlign old = align_;
  align_ = v;
  // Turned from a top or bottom edge to a side, or back: its height becomes
  // its width and its width its height, as a docked bar keeps its thickness.
  if ((Horizontal(old) && Vertical(v)) || (Vertical(old) && Horizontal(v))) {
    const std::weak_ptr<int> alive = life_;
    SetBounds(Left(), Top(), Height(), Width());
    if (alive.expired()) return;
  }
  if (align_ == TAlign::None) {
    Leave(*this);
    return;
  }
  if (!hwnd_ || !parent_) return;  // joins when its window is made
  Join(parent_, *this);
  LayOut(parent_, this);
}

void PESGraph::LayOutParent() {
  if (const Dock* d = DockHolding(this)) LayOut(d->parent, this);
}

void PESGraph::LeaveParentDock() { Leave(*this); }
