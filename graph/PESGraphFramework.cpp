// PESGraph: the window framework's properties that act on the control's
// window: cursor, context help id, hint tip and place in the Tab order; and
// the control's part in drags. Alignment is in PESGraphAlign.cpp.
#include "graph/PESGraph.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

// Shared cursor numbers and the system cursors that show them.
struct SharedCursor {
  TCursor number;
  WORD systemId;
};
// Searched in order by SharedCursorHandle. Several numbers share one system cursor id, so the
// table maps many numbers to one cursor. A number absent from it leaves the window's own cursor in
// use.
constexpr SharedCursor kSharedCursors[] = {
    {-2, 32512},  {-3, 32515},  {-4, 32513},  {-5, 32646},  {-6, 32643},  {-7, 32645},  {-8, 32642},
    {-9, 32644},  {-10, 32516}, {-11, 32514}, {-12, 32512}, {-13, 32648}, {-14, 32644}, {-15, 32645},
    {-16, 32512}, {-17, 32514}, {-18, 32648}, {-19, 32650}, {-20, 32651}, {-21, 32649}, {-22, 32646},
};
// SharedCursorHandle gives a null handle for this number, and SetCursorOver then sets that null
// cursor, so no pointer shows over the client area.
constexpr TCursor kNoCursor = -1;

// Every sibling of self in Z order from the top, with self left out. TabOrder(int) inserts the
// window after entry place - 1 of this list.
std::vector<HWND> SiblingsOf(HWND self) {
  std::vector<HWND> v;
  for (HWND w = GetWindow(self, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != self) v.push_back(w);
  return v;
}

}  // namespace

// Pushes properties that were stored while no window existed onto the newly made window. A
// negative tabOrder_ is skipped.
void PESGraph::ApplyFrameworkProperties() {
  SetWindowContextHelpId(hwnd_, static_cast<DWORD>(helpContext_));
  if (tabOrder_ >= 0) TabOrder(tabOrder_);
  UpdateHint();
  // Last: the parent's layout runs host code, which may destroy the control.
  Align(align_);
}

// True when the number is handled here: kNoCursor gives null, and a table number gives the system
// cursor loaded by its id. False leaves cursor untouched so that the caller falls back.
bool PESGraph::SharedCursorHandle(TCursor number, HCURSOR& cursor) {
  if (number == kNoCursor) {
    cursor = nullptr;
    return true;
  }
  for (const SharedCursor& c : kSharedCursors) {
    if (c.number != number) continue;
    cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(c.systemId));
    return true;
  }
  return false;  // 0, or a number of no shared cursor: the window's own
}

// Returning false lets WM_SETCURSOR go on to default processing, which shows the class cursor.
bool PESGraph::SetCursorOver() {
  HCURSOR cursor = nullptr;
  if (!SharedCursorHandle(cursor_, cursor)) return false;
  SetCursor(cursor);
  return true;
}

// ---- drags ----

bool PESGraph::BeginDrag() { return hwnd_ && pel::BeginDrag(hwnd_); }

// accept starts true only when a handler is set, so with none every drag over the control is
// refused. The handler is given that starting value.
bool PESGraph::DragOver(pel::DragControl& source, POINT at, pel::DragState state) {
  bool accept = static_cast<bool>(OnDragOver_);
  if (OnDragOver_) OnDragOver_(*this, &source, at.x, at.y, state, accept);
  return accept;
}

void PESGraph::DragDrop(pel::DragControl& source, POINT at) {
  if (OnDragDrop_) OnDragDrop_(*this, &source, at.x, at.y);
}

void PESGraph::EndDrag(pel::DragControl* target, POINT at) {
  leftPressed_ = false;  // the press became a drag, not a click
  if (OnEndDrag_) OnEndDrag_(*this, target, at.x, at.y);
}

// Falls back to the cursor of the window's class when dragCursor_ is 0 or not in the table, and to
// null when there is no window.
HCURSOR PESGraph::DragCursorHandle() const {
  HCURSOR cursor = nullptr;
  if (SharedCursorHandle(dragCursor_, cursor)) return cursor;
  return hwnd_ ? reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd_, GCLP_HCURSOR)) : nullptr;
}

void PESGraph::HelpContext(int v) {
  helpContext_ = v;
  if (hwnd_) SetWindowContextHelpId(hwnd_, static_cast<DWORD>(v));
}

void PESGraph::Hint(std::wstring v) {
  hint_ = std::move(v);
  UpdateHint();
}

void PESGraph::ShowHint(bool v) {
  showHint_ = v;
  parentShowHint_ = false;
  UpdateHint();
}

void PESGraph::ParentShowHint(bool v) {
  parentShowHint_ = v;
  if (v) showHint_ = false;  // what a plain parent window chooses
  UpdateHint();
}

// Hiding the hint or emptying its text destroys the tooltip. Otherwise an existing tooltip only
// gets its text updated. A new one is owned by the control and registers the control's own window
// as the tool (TTF_IDISHWND), so TTF_SUBCLASS lets it see the mouse over the whole window.
void PESGraph::UpdateHint() {
  if (!hwnd_) return;
  const bool shown = showHint_ && !hint_.empty();
  if (!shown) {
    if (tooltip_) DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    return;
  }
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = hwnd_;
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  ti.lpszText = hint_.data();
  if (tooltip_) {
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    return;
  }
  // The tooltip classes are registered once per process, when the first hint is shown.
  static const bool classes = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)classes;
  tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, nullptr, nullptr);
  if (tooltip_) SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// With a window, the place is counted live as the number of siblings above it in Z order. The
// stored tabOrder_ is used only before the window exists.
int PESGraph::TabOrder() const {
  if (!hwnd_) return tabOrder_;
  int place = 0;
  for (HWND w = GetWindow(hwnd_, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) ++place;
  return place;
}

// Example: with three siblings, v = 0 puts the window at the top, v = 2 puts it after the second
// sibling, and v = 9 is clamped to 3, after the last one. A negative v is stored before the window
// exists and ignored after.
void PESGraph::TabOrder(int v) {
  if (!hwnd_) {
    tabOrder_ = v;
    return;
  }
  if (v < 0) return;
  const std::vector<HWND> others = SiblingsOf(hwnd_);
  const std::size_t place = std::min<std::size_t>(static_cast<std::size_t>(v), others.size());
  HWND after = place == 0 ? HWND_TOP : others[place - 1];
  SetWindowPos(hwnd_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
