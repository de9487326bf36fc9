// PESGraph: Align. The aligned controls of one parent window share its client
// area as the window framework lays it out: the top ones from the top down,
// the bottom ones from the bottom up, then the left and the right ones in the
// height that is left, and the client ones in what remains; controls of one
// alignment in the order they were aligned. One subclass of the parent
// serves them all: it lays them out at each resize of the parent and goes
// with the last of them, or with the parent.
#include "graph/PESGraph.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

constexpr UINT_PTR kDockSubclass = 1;

struct Dock {
  HWND parent;
  bool hooked;  // the parent's resizes reach LayOut
  std::vector<PESGraph*> controls;
};

// The docks of this thread's parent windows; a window and its controls
// belong to one thread.
thread_local std::vector<Dock> t_docks;

Dock* DockOf(HWND parent) {
  for (Dock& d : t_docks)
    if (d.parent == parent) return &d;
  return nullptr;
}

bool Docked(HWND parent, const PESGraph* g) {
  const Dock* d = DockOf(parent);
  return d && std::find(d->controls.begin(), d->controls.end(), g) != d->controls.end();
}

void LayOut(HWND parent) {
  const Dock* d = DockOf(parent);
  if (!d) return;
  RECT r{};
  GetClientRect(parent, &r);
  // A copy: each move sends messages, and the dock may change meanwhile.
  const std::vector<PESGraph*> controls = d->controls;
  for (TAlign a : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client}) {
    for (PESGraph* g : controls) {
      if (g->Align() != a || !Docked(parent, g)) continue;
      const int w = std::max<int>(r.right - r.left, 0), h = std::max<int>(r.bottom - r.top, 0);
      switch (a) {
        case TAlign::Top:
          g->SetBounds(r.left, r.top, w, g->Height());
          r.top += g->Height();
          break;
        case TAlign::Bottom:
          g->SetBounds(r.left, r.bottom - g->Height(), w, g->Height());
          r.bottom -= g->Height();
          break;
        case TAlign::Left:
          g->SetBounds(r.left, r.top, g->Width(), h);
          r.left += g->Width();
          break;
        case TAlign::Right:
          g->SetBounds(r.right - g->Width(), r.top, g->Width(), h);
          r.right -= g->Width();
          break;
        case TAlign::Client:
          g->SetBounds(r.left, r.top, w, h);
          break;
        case TAlign::None:
          break;
      }
    }
  }
}

LRESULT CALLBACK ParentSized(HWND parent, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  const LRESULT r = DefSubclassProc(parent, msg, wp, lp);
  if (msg == WM_SIZE) {
    LayOut(parent);
  } else if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(parent, &ParentSized, kDockSubclass);
    std::erase_if(t_docks, [parent](const Dock& d) { return d.parent == parent; });
  }
  return r;
}

void Join(HWND parent, PESGraph& g) {
  Dock* d = DockOf(parent);
  if (!d) {
    const bool hooked = SetWindowSubclass(parent, &ParentSized, kDockSubclass, 0) != FALSE;
    d = &t_docks.emplace_back(Dock{parent, hooked, {}});
  }
  if (std::find(d->controls.begin(), d->controls.end(), &g) == d->controls.end()) d->controls.push_back(&g);
}

// The others take the room it leaves.
void Leave(HWND parent, const PESGraph& g) {
  Dock* d = DockOf(parent);
  if (!d || std::erase(d->controls, &g) == 0) return;
  if (d->controls.empty()) {
    if (d->hooked) RemoveWindowSubclass(parent, &ParentSized, kDockSubclass);
    std::erase_if(t_docks, [parent](const Dock& x) { return x.parent == parent; });
    return;
  }
  LayOut(parent);
}

}  // namespace

void PESGraph::Align(TAlign v) {
  align_ = v;
  if (!hwnd_ || !parent_) return;
  if (align_ == TAlign::None) {
    Leave(parent_, *this);
    return;
  }
  Join(parent_, *this);
  LayOut(parent_);
}

void PESGraph::LeaveParentDock() {
  if (parent_) Leave(parent_, *this);
}
