// The window framework's properties of the control: their defaults and what
// each does to the control's window (cursor, alignment, help id, hint tip,
// Tab order).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/graph/ControlRig.h"

namespace pel::graph::test {
namespace {

// A host of its own, so that resizing it and adding windows to it leaves the
// shared host alone: a child of that host, since a top-level window takes
// Wine seconds to go.
struct OwnHost {
  explicit OwnHost(int width = 420, int height = 320)
      : hwnd(CreateWindowExW(0, L"GraphTestHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                             SharedHost(), nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~OwnHost() {
    DestroyWindow(hwnd);
    Pump();
  }
  RECT Client() const {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
  }
  void Resize(int width, int height) const {
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
  }
  HWND hwnd;
};

RECT BoundsIn(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct FindTip {
  HWND control;
  HWND found = nullptr;
  std::wstring text;
};

BOOL CALLBACK FindTipProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindTip*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (std::wstring(cls) != TOOLTIPS_CLASSW) return TRUE;
  wchar_t buffer[128] = {};
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.lpszText = buffer;
  if (!SendMessageW(w, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti))) return TRUE;
  if (ti.uId != reinterpret_cast<UINT_PTR>(f->control)) return TRUE;
  f->found = w;
  f->text = buffer;
  return FALSE;
}

// The tip window that holds the control as its tool, and the tip's text;
// null without one.
HWND TipOf(HWND control, std::wstring* text = nullptr) {
  FindTip f{control, nullptr, {}};
  EnumThreadWindows(GetCurrentThreadId(), FindTipProc, reinterpret_cast<LPARAM>(&f));
  if (text) *text = f.text;
  return f.found;
}

TEST(GraphFramework, Defaults) {
  ControlRig rig(false, false);
  const PESGraph& g = *rig.graph;
  EXPECT_EQ(g.Cursor(), 0);
  EXPECT_EQ(g.DragCursor(), -12);
  EXPECT_EQ(g.Align(), TAlign::None);
  EXPECT_EQ(g.HelpContext(), 0);
  EXPECT_FALSE(g.ShowHint());
  EXPECT_TRUE(g.ParentShowHint());
  EXPECT_EQ(g.TabOrder(), -1);
}

TEST(GraphFramework, CursorOverTheControl) {
  ControlRig rig;
  struct Case {
    TCursor cursor;
    LPCSTR shown;  // null: no cursor at all
  };
  const Case cases[] = {
      {0, IDC_ARROW},  // the window's own
      {-3, IDC_CROSS}, {-4, IDC_IBEAM}, {-11, IDC_WAIT}, {-21, IDC_HAND}, {-22, IDC_SIZEALL},
      {-1, nullptr},
      {5, IDC_ARROW},  // a number of no shared cursor: the window's own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cursor);
    rig.graph->Cursor(c.cursor);
    SetCursor(LoadCursorA(nullptr, IDC_UPARROW));
    rig.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(rig.graph->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), c.shown ? LoadCursorA(nullptr, c.shown) : nullptr);
  }
}

TEST(GraphFramework, AlignDocksInTheParentAndFollowsItsSize) {
  OwnHost host;
  ControlRig rig(false, false);
  rig.host = host.hwnd;
  rig.graph->SetBounds(30, 40, 200, 120);
  rig.graph->Align(TAlign::Client);  // before the window: taken when it is made
  rig.MakeWindow();
  EXPECT_TRUE(Same(BoundsIn(rig.graph->Handle()), host.Client()));

  struct Case {
    TAlign align;
    RECT (*expected)(const RECT& client);  // for a control of 200 x 120 before
  };
  const Case cases[] = {
      {TAlign::Top, [](const RECT& c) { return RECT{0, 0, c.right, 120}; }},
      {TAlign::Bottom, [](const RECT& c) { return RECT{0, c.bottom - 120, c.right, c.bottom}; }},
      {TAlign::Left, [](const RECT& c) { return RECT{0, 0, 200, c.bottom}; }},
      {TAlign::Right, [](const RECT& c) { return RECT{c.right - 200, 0, c.right, c.bottom}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    rig.graph->Align(TAlign::None);
    rig.graph->SetBounds(30, 40, 200, 120);
    rig.graph->Align(c.align);
    EXPECT_TRUE(Same(BoundsIn(rig.graph->Handle()), c.expected(host.Client())));
    SetWindowPos(host.hwnd, nullptr, 0, 0, 380, 290, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_TRUE(Same(BoundsIn(rig.graph->Handle()), c.expected(host.Client()))) << "after the parent's resize";
    SetWindowPos(host.hwnd, nullptr, 0, 0, 420, 320, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
  }
  // Without alignment the parent's resize leaves the control where it is.
  rig.graph->Align(TAlign::None);
  rig.graph->SetBounds(30, 40, 200, 120);
  SetWindowPos(host.hwnd, nullptr, 0, 0, 380, 290, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_TRUE(Same(BoundsIn(rig.graph->Handle()), RECT{30, 40, 230, 160}));
}

// Aligned controls on one parent share its client area and each follows its
// resizes; when one goes, the others take its room and go on following.
TEST(GraphFramework, AlignedControlsShareTheirParentUntilOneGoes) {
  OwnHost host;
  RecordingEngine engine;
  auto make = [&](TAlign align) {
    auto g = std::make_unique<PESGraph>(RecordingEngine::Api());
    g->SetBounds(30, 40, 200, 120);
    g->Align(align);
    g->Parent(host.hwnd);
    Pump();
    return g;
  };
  auto top = make(TAlign::Top);
  auto client = make(TAlign::Client);
  auto expectShared = [&] {
    const RECT c = host.Client();
    EXPECT_TRUE(Same(BoundsIn(top->Handle()), RECT{0, 0, c.right, 120}));
    EXPECT_TRUE(Same(BoundsIn(client->Handle()), RECT{0, 120, c.right, c.bottom}));
  };
  expectShared();
  SetWindowPos(host.hwnd, nullptr, 0, 0, 380, 290, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  {
    SCOPED_TRACE("after the parent's resize");
    expectShared();
  }
  top.reset();
  Pump();
  EXPECT_TRUE(Same(BoundsIn(client->Handle()), host.Client())) << "the room of the one gone";
  SetWindowPos(host.hwnd, nullptr, 0, 0, 420, 320, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_TRUE(Same(BoundsIn(client->Handle()), host.Client())) << "after another resize";
}

// A control of width x height, aligned and then given its window on parent.
std::unique_ptr<PESGraph> Aligned(HWND parent, TAlign align, int width = 200, int height = 120) {
  auto g = std::make_unique<PESGraph>(RecordingEngine::Api());
  g->SetBounds(30, 40, width, height);
  g->Align(align);
  g->Parent(parent);
  Pump();
  return g;
}

bool Fills(const PESGraph& g, const OwnHost& host) { return Same(BoundsIn(g.Handle()), host.Client()); }

// Where each control is expected in a client area c; a control without a
// place is expected hidden.
struct Placed {
  const PESGraph* control;
  RECT (*place)(const RECT& c);
};

void ExpectPlaces(const OwnHost& host, std::initializer_list<Placed> placed) {
  const RECT c = host.Client();
  int n = 0;
  for (const Placed& p : placed) {
    SCOPED_TRACE("control " + std::to_string(n++));
    if (!p.place) {
      EXPECT_FALSE(IsWindowVisible(p.control->Handle()));
      continue;
    }
    EXPECT_TRUE(IsWindowVisible(p.control->Handle()));
    const RECT want = p.place(c), got = BoundsIn(p.control->Handle());
    EXPECT_TRUE(Same(got, want)) << "at " << got.left << "," << got.top << "," << got.right << "," << got.bottom
                                 << ", expected " << want.left << "," << want.top << "," << want.right << ","
                                 << want.bottom;
  }
}

// A hidden aligned control takes no room, also when the parent is resized;
// shown again it takes its place back, before the controls of its
// alignment that were below it. Among the top ones, the nearer the top goes
// first.
TEST(GraphFramework, AHiddenAlignedControlTakesNoRoomAndShownAgainTakesItsPlaceBack) {
  OwnHost host;
  RecordingEngine engine;
  auto top1 = Aligned(host.hwnd, TAlign::Top, 200, 120);
  auto top2 = Aligned(host.hwnd, TAlign::Top, 200, 60);
  auto client = Aligned(host.hwnd, TAlign::Client);
  using P = RECT (*)(const RECT&);
  const P at0h120 = [](const RECT& c) { return RECT{0, 0, c.right, 120}; };
  const P at0h60 = [](const RECT& c) { return RECT{0, 0, c.right, 60}; };
  const P at120h60 = [](const RECT& c) { return RECT{0, 120, c.right, 180}; };
  const P at60h120 = [](const RECT& c) { return RECT{0, 60, c.right, 180}; };
  const P clientFrom180 = [](const RECT& c) { return RECT{0, 180, c.right, c.bottom}; };
  const P clientFrom120 = [](const RECT& c) { return RECT{0, 120, c.right, c.bottom}; };
  const P clientFrom60 = [](const RECT& c) { return RECT{0, 60, c.right, c.bottom}; };
  const P clientFrom0 = [](const RECT& c) { return RECT{0, 0, c.right, c.bottom}; };
  struct Step {
    const char* what;
    std::function<void()> act;
    P top1, top2, client;
  };
  const Step steps[] = {
      {"as made", [] {}, at0h120, at120h60, clientFrom180},
      {"first top hidden", [&] { top1->Visible(false); }, nullptr, at0h60, clientFrom60},
      {"parent resized", [&] { host.Resize(380, 290); }, nullptr, at0h60, clientFrom60},
      {"first top shown", [&] { top1->Visible(true); }, at0h120, at120h60, clientFrom180},
      {"second top hidden", [&] { top2->Visible(false); }, at0h120, nullptr, clientFrom120},
      {"parent resized back", [&] { host.Resize(420, 320); }, at0h120, nullptr, clientFrom120},
      {"second top shown", [&] { top2->Visible(true); }, at0h120, at120h60, clientFrom180},
      {"both tops hidden",
       [&] {
         top1->Visible(false);
         top2->Visible(false);
       },
       nullptr, nullptr, clientFrom0},
      {"second top shown alone", [&] { top2->Visible(true); }, nullptr, at0h60, clientFrom60},
      {"first top shown again", [&] { top1->Visible(true); }, at0h120, at120h60, clientFrom180},
      {"hidden twice, shown once",
       [&] {
         top1->Visible(false);
         top1->Visible(false);
         top1->Visible(true);
       },
       at0h120, at120h60, clientFrom180},
      {"second top moved to the top", [&] { top2->Top(0); }, at60h120, at0h60, clientFrom180},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    Pump();
    ExpectPlaces(host, {{top1.get(), s.top1}, {top2.get(), s.top2}, {client.get(), s.client}});
  }
}

// Sizing or moving an aligned control lays its parent out again: the others
// give or take the room, and the control keeps only the size across its
// edge.
TEST(GraphFramework, SizingAnAlignedControlLaysItsParentOutAgain) {
  OwnHost host(500, 400);
  RecordingEngine engine;
  auto top = Aligned(host.hwnd, TAlign::Top, 200, 120);
  auto bottom = Aligned(host.hwnd, TAlign::Bottom, 200, 60);
  auto left = Aligned(host.hwnd, TAlign::Left, 100, 120);
  auto client = Aligned(host.hwnd, TAlign::Client);
  using P = RECT (*)(const RECT&);
  struct Step {
    const char* what;
    std::function<void()> act;
    P top, bottom, left, client;
  };
  const Step steps[] = {
      {"as made", [] {}, [](const RECT& c) { return RECT{0, 0, c.right, 120}; },
       [](const RECT& c) { return RECT{0, c.bottom - 60, c.right, c.bottom}; },
       [](const RECT& c) { return RECT{0, 120, 100, c.bottom - 60}; },
       [](const RECT& c) { return RECT{100, 120, c.right, c.bottom - 60}; }},
      {"top made taller", [&] { top->Height(150); }, [](const RECT& c) { return RECT{0, 0, c.right, 150}; },
       [](const RECT& c) { return RECT{0, c.bottom - 60, c.right, c.bottom}; },
       [](const RECT& c) { return RECT{0, 150, 100, c.bottom - 60}; },
       [](const RECT& c) { return RECT{100, 150, c.right, c.bottom - 60}; }},
      {"bottom moved and sized", [&] { bottom->SetBounds(5, 5, 10, 80); },
       [](const RECT& c) { return RECT{0, 0, c.right, 150}; },
       [](const RECT& c) { return RECT{0, c.bottom - 80, c.right, c.bottom}; },
       [](const RECT& c) { return RECT{0, 150, 100, c.bottom - 80}; },
       [](const RECT& c) { return RECT{100, 150, c.right, c.bottom - 80}; }},
      {"left made wider", [&] { left->Width(140); }, [](const RECT& c) { return RECT{0, 0, c.right, 150}; },
       [](const RECT& c) { return RECT{0, c.bottom - 80, c.right, c.bottom}; },
       [](const RECT& c) { return RECT{0, 150, 140, c.bottom - 80}; },
       [](const RECT& c) { return RECT{140, 150, c.right, c.bottom - 80}; }},
      {"top narrowed, client sized: both stretched back",
       [&] {
         top->Width(80);
         client->SetBounds(0, 0, 60, 60);
       },
       [](const RECT& c) { return RECT{0, 0, c.right, 150}; },
       [](const RECT& c) { return RECT{0, c.bottom - 80, c.right, c.bottom}; },
       [](const RECT& c) { return RECT{0, 150, 140, c.bottom - 80}; },
       [](const RECT& c) { return RECT{140, 150, c.right, c.bottom - 80}; }},
      {"top made shorter", [&] { top->Height(90); }, [](const RECT& c) { return RECT{0, 0, c.right, 90}; },
       [](const RECT& c) { return RECT{0, c.bottom - 80, c.right, c.bottom}; },
       [](const RECT& c) { return RECT{0, 90, 140, c.bottom - 80}; },
       [](const RECT& c) { return RECT{140, 90, c.right, c.bottom - 80}; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    Pump();
    ExpectPlaces(host, {{top.get(), s.top}, {bottom.get(), s.bottom}, {left.get(), s.left}, {client.get(), s.client}});
  }
}

// Aligning a control anew lays its parent out again; turned between a top or
// bottom edge and a side it keeps its thickness (its height becomes its width
// and back), and aligned to none it stays where it was.
TEST(GraphFramework, AligningAControlAnewLaysItsParentOutAgain) {
  OwnHost host;
  RecordingEngine engine;
  auto g = Aligned(host.hwnd, TAlign::Top, 200, 120);
  auto other = Aligned(host.hwnd, TAlign::Top, 200, 60);
  auto client = Aligned(host.hwnd, TAlign::Client);
  using P = RECT (*)(const RECT&);
  const P otherFirst = [](const RECT& c) { return RECT{0, 0, c.right, 60}; };
  struct Step {
    TAlign align;
    P g, other, client;
  };
  const Step steps[] = {
      {TAlign::Top, [](const RECT& c) { return RECT{0, 0, c.right, 120}; },
       [](const RECT& c) { return RECT{0, 120, c.right, 180}; },
       [](const RECT& c) { return RECT{0, 180, c.right, c.bottom}; }},
      {TAlign::Left, [](const RECT& c) { return RECT{0, 60, 120, c.bottom}; }, otherFirst,
       [](const RECT& c) { return RECT{120, 60, c.right, c.bottom}; }},
      {TAlign::Bottom, [](const RECT& c) { return RECT{0, c.bottom - 120, c.right, c.bottom}; }, otherFirst,
       [](const RECT& c) { return RECT{0, 60, c.right, c.bottom - 120}; }},
      {TAlign::Right, [](const RECT& c) { return RECT{c.right - 120, 60, c.right, c.bottom}; }, otherFirst,
       [](const RECT& c) { return RECT{0, 60, c.right - 120, c.bottom}; }},
      // Its top edge is below the other's now: it goes second.
      {TAlign::Top, [](const RECT& c) { return RECT{0, 60, c.right, 180}; }, otherFirst,
       [](const RECT& c) { return RECT{0, 180, c.right, c.bottom}; }},
      {TAlign::None, [](const RECT& c) { return RECT{0, 60, c.right, 180}; }, otherFirst,
       [](const RECT& c) { return RECT{0, 60, c.right, c.bottom}; }},
      {TAlign::Client, [](const RECT& c) { return RECT{0, 60, c.right, c.bottom}; }, otherFirst,
       [](const RECT& c) { return RECT{0, 60, c.right, c.bottom}; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.align));
    g->Align(s.align);
    Pump();
    ExpectPlaces(host, {{g.get(), s.g}, {other.get(), s.other}, {client.get(), s.client}});
  }
}

// A control whose window goes leaves its parent's list at once, so a window
// made again under another parent is in that parent's list only; once the
// control is destroyed neither parent's layout reaches it.
TEST(GraphFramework, AControlLeavesItsParentsListWhenItsWindowGoes) {
  OwnHost first, second;
  RecordingEngine engine;
  auto moving = Aligned(first.hwnd, TAlign::Top);
  auto client = Aligned(first.hwnd, TAlign::Client);
  auto topOf = [](const OwnHost& h) { return RECT{0, 0, h.Client().right, 120}; };
  ASSERT_TRUE(Same(BoundsIn(moving->Handle()), topOf(first)));

  DestroyWindow(moving->Handle());
  Pump();
  EXPECT_EQ(moving->Handle(), nullptr);
  EXPECT_TRUE(Fills(*client, first)) << "the room of the window gone";

  moving->Parent(second.hwnd);
  Pump();
  ASSERT_NE(moving->Handle(), nullptr);
  EXPECT_EQ(GetParent(moving->Handle()), second.hwnd);
  EXPECT_TRUE(Same(BoundsIn(moving->Handle()), topOf(second)));
  first.Resize(380, 290);
  EXPECT_TRUE(Fills(*client, first)) << "the old parent's resize";
  EXPECT_TRUE(Same(BoundsIn(moving->Handle()), topOf(second))) << "the old parent's resize leaves it alone";
  second.Resize(360, 280);
  EXPECT_TRUE(Same(BoundsIn(moving->Handle()), topOf(second))) << "it follows its new parent";

  moving.reset();
  Pump();
  first.Resize(420, 320);
  second.Resize(400, 300);
  EXPECT_TRUE(Fills(*client, first)) << "after the control was destroyed";
}

// The parent's hook goes with the last aligned control that leaves it, by
// any road, and comes back with the next one.
TEST(GraphFramework, TheParentsHookGoesWithItsLastAlignedControl) {
  struct Case {
    const char* road;
    void (*leave)(std::unique_ptr<PESGraph>& g);
  };
  const Case cases[] = {
      {"aligned to none", [](std::unique_ptr<PESGraph>& g) { g->Align(TAlign::None); }},
      {"its window destroyed", [](std::unique_ptr<PESGraph>& g) { DestroyWindow(g->Handle()); }},
      {"destroyed", [](std::unique_ptr<PESGraph>& g) { g.reset(); }},
  };
  OwnHost host;
  RecordingEngine engine;
  const LONG_PTR ownProc = GetWindowLongPtrW(host.hwnd, GWLP_WNDPROC);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    auto a = Aligned(host.hwnd, TAlign::Top);
    auto b = Aligned(host.hwnd, TAlign::Client);
    EXPECT_NE(GetWindowLongPtrW(host.hwnd, GWLP_WNDPROC), ownProc) << "hooked";
    c.leave(a);
    Pump();
    EXPECT_NE(GetWindowLongPtrW(host.hwnd, GWLP_WNDPROC), ownProc) << "still hooked for the other";
    EXPECT_TRUE(Fills(*b, host)) << "the other takes the room";
    host.Resize(380, 290);
    EXPECT_TRUE(Fills(*b, host)) << "and follows the parent";
    c.leave(b);
    Pump();
    EXPECT_EQ(GetWindowLongPtrW(host.hwnd, GWLP_WNDPROC), ownProc) << "unhooked with the last";
    host.Resize(420, 320);
  }
}

// A parent destroyed before its aligned controls takes them out of its list
// with their windows; destroying the controls afterwards touches nothing.
TEST(GraphFramework, AParentDestroyedBeforeItsAlignedControls) {
  RecordingEngine engine;
  auto host = std::make_unique<OwnHost>();
  auto top = Aligned(host->hwnd, TAlign::Top);
  auto client = Aligned(host->hwnd, TAlign::Client);
  host.reset();
  EXPECT_EQ(top->Handle(), nullptr);
  EXPECT_EQ(client->Handle(), nullptr);
  top->Visible(false);
  top->Height(80);
  client->Align(TAlign::None);
  top.reset();
  client.reset();
  Pump();
  // A window made now, maybe under the same handle, has no list of controls.
  OwnHost next;
  auto g = Aligned(next.hwnd, TAlign::Client);
  EXPECT_TRUE(Fills(*g, next));
}

// Host code on one message of a window, run after the window's own handling
// (once, or each time), as a host's subclass of the window would run it.
class OnMessage {
 public:
  static constexpr int kEachTime = -1;
  OnMessage(HWND w, UINT msg, std::function<void()> run, int times = 1)
      : hwnd_(w), msg_(msg), run_(std::move(run)), left_(times) {
    SetWindowSubclass(hwnd_, &Proc, Id(), reinterpret_cast<DWORD_PTR>(this));
  }
  ~OnMessage() {
    if (hwnd_) RemoveWindowSubclass(hwnd_, &Proc, Id());
  }
  OnMessage(const OnMessage&) = delete;
  OnMessage& operator=(const OnMessage&) = delete;
  bool Ran() const { return left_ == 0; }

 private:
  UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<OnMessage*>(ref);
    const LRESULT r = DefSubclassProc(w, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      RemoveWindowSubclass(w, &Proc, self->Id());
      self->hwnd_ = nullptr;
    } else if (msg == self->msg_ && self->left_ != 0) {
      // A copy: the host code may drop this handler.
      const std::function<void()> run = self->run_;
      if (self->left_ > 0) --self->left_;
      run();
    }
    return r;
  }
  HWND hwnd_;
  UINT msg_;
  std::function<void()> run_;
  int left_;
};

// What host code does while a layout moves the controls (each control's
// resize runs the host's code) is laid out after it, also when it is done to
// the control being placed: nothing keeps a place it no longer has.
TEST(GraphFramework, HostCodeRunByALayoutIsLaidOutAfterIt) {
  OwnHost host;
  RecordingEngine engine;
  using P = RECT (*)(const RECT&);
  const P top0 = [](const RECT& c) { return RECT{0, 0, c.right, 120}; };
  const P fill = [](const RECT& c) { return RECT{0, 0, c.right, c.bottom}; };
  struct Case {
    const char* what;
    bool topHiddenFirst;
    bool onTop;  // the handler is on the top control's resize, else on the client's
    void (*handler)(PESGraph& top);
    bool showTop;  // what starts the layout: showing the top control, else the parent's resize
    P top, client;
  };
  const Case cases[] = {
      {"the top hides itself", false, true, [](PESGraph& t) { t.Visible(false); }, false, nullptr, fill},
      {"the top aligns itself to the bottom", false, true, [](PESGraph& t) { t.Align(TAlign::Bottom); }, false,
       [](const RECT& c) { return RECT{0, c.bottom - 120, c.right, c.bottom}; },
       [](const RECT& c) { return RECT{0, 0, c.right, c.bottom - 120}; }},
      {"the top moves itself down", false, true, [](PESGraph& t) { t.Top(150); }, false, top0,
       [](const RECT& c) { return RECT{0, 120, c.right, c.bottom}; }},
      {"the client hides the top", false, false, [](PESGraph& t) { t.Visible(false); }, false, nullptr, fill},
      {"the top shown, the client hides it", true, false, [](PESGraph& t) { t.Visible(false); }, true, nullptr,
       fill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Resize(420, 320);
    auto top = Aligned(host.hwnd, TAlign::Top, 200, 120);
    auto client = Aligned(host.hwnd, TAlign::Client);
    if (c.topHiddenFirst) top->Visible(false);
    Pump();
    PESGraph& t = *top;
    OnMessage on((c.onTop ? top : client)->Handle(), WM_SIZE, [&t, &c] { c.handler(t); });
    if (c.showTop)
      top->Visible(true);
    else
      host.Resize(380, 290);
    Pump();
    ASSERT_TRUE(on.Ran());
    ExpectPlaces(host, {{top.get(), c.top}, {client.get(), c.client}});
    EXPECT_EQ(top->Visible(), c.top != nullptr);
  }
}

// Host code run by a control's resize sees the control's new bounds, and a
// layout it starts keeps them.
TEST(GraphFramework, HostCodeRunByAResizeSeesTheNewBounds) {
  OwnHost host;
  RecordingEngine engine;
  auto left = Aligned(host.hwnd, TAlign::Left, 100, 120);
  auto right = Aligned(host.hwnd, TAlign::Right, 60, 120);
  auto client = Aligned(host.hwnd, TAlign::Client);
  right->Visible(false);
  Pump();
  int seen = 0;
  PESGraph& l = *left;
  PESGraph& r = *right;
  OnMessage on(left->Handle(), WM_SIZE, [&] {
    seen = l.Width();
    r.Visible(true);
  });
  left->Width(140);
  Pump();
  ASSERT_TRUE(on.Ran());
  EXPECT_EQ(seen, 140);
  EXPECT_EQ(left->Width(), 140);
  ExpectPlaces(host, {{left.get(), [](const RECT& c) { return RECT{0, 0, 140, c.bottom}; }},
                      {right.get(), [](const RECT& c) { return RECT{c.right - 60, 0, c.right, c.bottom}; }},
                      {client.get(), [](const RECT& c) { return RECT{140, 0, c.right - 60, c.bottom}; }}});
}

// Host code run by showing or hiding a control (WM_SHOWWINDOW comes before
// the window changes) may ask for the other state: the last state asked for
// wins, and the layout follows it.
TEST(GraphFramework, TheLastVisibilityAskedForWins) {
  OwnHost host;
  RecordingEngine engine;
  using P = RECT (*)(const RECT&);
  struct Case {
    const char* what;
    bool askedFirst, askedThen;
    P top, client;
  };
  const Case cases[] = {
      {"hidden, shown again as it hides", false, true, [](const RECT& c) { return RECT{0, 0, c.right, 120}; },
       [](const RECT& c) { return RECT{0, 120, c.right, c.bottom}; }},
      {"shown, hidden again as it shows", true, false, nullptr,
       [](const RECT& c) { return RECT{0, 0, c.right, c.bottom}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto top = Aligned(host.hwnd, TAlign::Top, 200, 120);
    auto client = Aligned(host.hwnd, TAlign::Client);
    top->Visible(!c.askedFirst);
    Pump();
    PESGraph& t = *top;
    const bool then = c.askedThen;
    OnMessage on(top->Handle(), WM_SHOWWINDOW, [&t, then] { t.Visible(then); });
    top->Visible(c.askedFirst);
    Pump();
    ASSERT_TRUE(on.Ran());
    EXPECT_EQ(top->Visible(), c.askedThen);
    ExpectPlaces(host, {{top.get(), c.top}, {client.get(), c.client}});
  }
}

// Host code that asks for a layout again and again, more times than one
// layout runs in a row (here: it makes the top control taller while the
// client one is taller than 60), is laid out to the end, later from the
// message loop.
TEST(GraphFramework, ALayoutAskedForAgainAndAgainSettles) {
  OwnHost host;
  RecordingEngine engine;
  auto top = Aligned(host.hwnd, TAlign::Top, 200, 120);
  auto client = Aligned(host.hwnd, TAlign::Client);
  PESGraph& t = *top;
  PESGraph& cl = *client;
  OnMessage grow(
      client->Handle(), WM_SIZE, [&] { if (cl.Height() > 60) t.Height(t.Height() + 10); }, OnMessage::kEachTime);
  host.Resize(380, 290);
  const RECT c = host.Client();
  ASSERT_GT(c.bottom, 120 + 60 + 30) << "room for three turns and more";
  EXPECT_LE(client->Height(), 60);
  EXPECT_TRUE(Same(BoundsIn(top->Handle()), RECT{0, 0, c.right, top->Height()}));
  EXPECT_TRUE(Same(BoundsIn(client->Handle()), RECT{0, top->Height(), c.right, c.bottom}));
}

// A control made in storage the test keeps: one made after it was destroyed
// takes its very place, as a freed block handed out again would.
class Slot {
 public:
  Slot() = default;
  ~Slot() { Drop(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  PESGraph& Make() {
    Drop();
    graph_ = new (storage_) PESGraph(RecordingEngine::Api());
    return *graph_;
  }
  void Drop() {
    if (PESGraph* g = std::exchange(graph_, nullptr)) g->~PESGraph();
  }
  PESGraph* operator->() const { return graph_; }

 private:
  alignas(PESGraph) unsigned char storage_[sizeof(PESGraph)];
  PESGraph* graph_ = nullptr;
};

// Host code run by a call on a control (its own resize, or a layout's move
// of another control) may destroy it and make another in its place; the
// call then leaves the new one alone.
TEST(GraphFramework, AControlDestroyedByHostCodeItRunsIsNotTouchedAfterwards) {
  OwnHost host;
  RecordingEngine engine;
  struct Case {
    const char* what;
    bool onTop;        // the handler is on the top control's resize, else on the client's
    bool windowFirst;  // else the act makes it
    bool hiddenFirst;
    bool nextWindow;   // the one made in its place gets a window (and its tip)
    void (*act)(Slot& top, OwnHost& host);
  };
  const Case cases[] = {
      {"its height set", true, true, false, false, [](Slot& t, OwnHost&) { t->Height(150); }},
      {"aligned to a side", true, true, false, false, [](Slot& t, OwnHost&) { t->Align(TAlign::Left); }},
      {"placed by its parent's layout", true, true, false, false, [](Slot&, OwnHost& h) { h.Resize(380, 290); }},
      {"shown", false, true, true, true, [](Slot& t, OwnHost&) { t->Visible(true); }},
      {"given its window", false, false, false, true, [](Slot& t, OwnHost& h) { t->Parent(h.hwnd); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.Resize(420, 320);
    Slot top;
    PESGraph& first = top.Make();
    first.SetBounds(30, 40, 200, 120);
    first.Align(TAlign::Top);
    if (c.windowFirst) first.Parent(host.hwnd);
    if (c.hiddenFirst) first.Visible(false);
    auto client = Aligned(host.hwnd, TAlign::Client);
    Pump();
    // The one made in its place is hidden, not aligned, and shows a tip.
    int tipUpdates = 0;
    std::unique_ptr<OnMessage> tipWatch;
    OnMessage on((c.onTop ? first.Handle() : client->Handle()), WM_SIZE, [&] {
      PESGraph& next = top.Make();
      next.SetBounds(5, 6, 70, 80);
      next.Visible(false);
      next.Hint(L"next");
      next.ShowHint(true);
      if (!c.nextWindow) return;
      next.Parent(host.hwnd);
      if (HWND tip = TipOf(next.Handle()))
        tipWatch = std::make_unique<OnMessage>(tip, TTM_UPDATETIPTEXTW, [&tipUpdates] { ++tipUpdates; });
    });
    c.act(top, host);
    Pump();
    ASSERT_TRUE(on.Ran());
    const RECT asked{5, 6, 75, 86};
    EXPECT_TRUE(Same(RECT{top->Left(), top->Top(), top->Left() + top->Width(), top->Top() + top->Height()}, asked));
    EXPECT_FALSE(top->Visible());
    if (c.nextWindow) {
      ASSERT_NE(top->Handle(), nullptr);
      EXPECT_TRUE(Same(BoundsIn(top->Handle()), asked));
      EXPECT_FALSE(IsWindowVisible(top->Handle()));
      EXPECT_TRUE(tipWatch) << "its tip shows";
      EXPECT_EQ(tipUpdates, 0) << "its tip left alone";
    } else {
      EXPECT_EQ(top->Handle(), nullptr);
    }
    EXPECT_TRUE(Fills(*client, host));
  }
}

// A control whose window goes while it is moved (its own host code destroys
// the window or the parent) keeps the bounds it was given, as a control
// without a window does, and is made again with them.
TEST(GraphFramework, AControlWhoseWindowGoesWhileItIsMovedKeepsItsBounds) {
  RecordingEngine engine;
  struct Case {
    const char* what;
    bool parentGoes;  // else only the control's window
  };
  for (const Case& c : {Case{"the parent destroyed", true}, Case{"its window destroyed", false}}) {
    SCOPED_TRACE(c.what);
    auto host = std::make_unique<OwnHost>();
    auto top = Aligned(host->hwnd, TAlign::Top, 200, 120);
    auto client = Aligned(host->hwnd, TAlign::Client);
    const HWND gone = c.parentGoes ? host->hwnd : top->Handle();
    OnMessage on(top->Handle(), WM_SIZE, [gone] { DestroyWindow(gone); });
    host->Resize(380, 290);
    ASSERT_TRUE(on.Ran());
    EXPECT_EQ(top->Handle(), nullptr);
    EXPECT_EQ(top->Height(), 120);
    if (c.parentGoes) {
      host->hwnd = nullptr;
    } else {
      EXPECT_TRUE(Fills(*client, *host)) << "the room of the window gone";
    }
    OwnHost next;
    top->Parent(next.hwnd);
    Pump();
    EXPECT_TRUE(Same(BoundsIn(top->Handle()), RECT{0, 0, next.Client().right, 120}));
  }
}

// A host that puts its own window procedure over the parent's after the
// controls were aligned keeps it when the last of them leaves: the parent's
// hook then stays, idle, until the parent goes.
WNDPROC g_procBelow = nullptr;
int g_hostSaw = 0;
constexpr UINT kHostMessage = WM_APP + 17;
LRESULT CALLBACK HostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kHostMessage) ++g_hostSaw;
  return CallWindowProcW(g_procBelow, w, msg, wp, lp);
}

TEST(GraphFramework, TheParentsHookLeavesAProcedurePutOverItAlone) {
  OwnHost host;
  RecordingEngine engine;
  auto g = Aligned(host.hwnd, TAlign::Client);
  g_hostSaw = 0;
  g_procBelow = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(host.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostProc)));
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"aligned to none", [&] { g->Align(TAlign::None); }},
      {"aligned again", [&] { g->Align(TAlign::Client); }},
      {"its window destroyed", [&] { DestroyWindow(g->Handle()); }},
      {"made again", [&] { g->Parent(host.hwnd); }},
      {"destroyed", [&] { g.reset(); }},
  };
  int sent = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    Pump();
    EXPECT_EQ(GetWindowLongPtrW(host.hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&HostProc));
    SendMessageW(host.hwnd, kHostMessage, 0, 0);
    EXPECT_EQ(g_hostSaw, ++sent);
    if (g && g->Handle() && g->Align() == TAlign::Client) {
      host.Resize(380 - 10 * sent, 290);
      EXPECT_TRUE(Fills(*g, host)) << "the layout still follows the parent";
    }
  }
  SetWindowLongPtrW(host.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_procBelow));
}


// A hostile host, led by a seed: it shows, hides, sizes, moves and aligns
// controls, destroys their windows and makes them again under either of two
// parents, destroys controls and makes new ones, resizes parents and makes
// them again; and it puts host code on a control's or a parent's messages
// that does one of these while a layout or a call runs.
class HostileHost {
 public:
  // Its parents are made in top.
  HostileHost(unsigned seed, HWND top) : rng_(seed), top_(top) {
    for (int p = 0; p < 2; ++p) MakeParent(p);
  }
  ~HostileHost() {
    handlers_.clear();
    for (auto& g : controls_) g.reset();
    for (HWND p : parents_) DestroyWindow(p);
    Pump();
  }
  HostileHost(const HostileHost&) = delete;
  HostileHost& operator=(const HostileHost&) = delete;
  void Step() {
    Act(0, -1);
    Pump();
    std::erase_if(handlers_, [](const std::unique_ptr<OnMessage>& h) { return h->Ran(); });
  }
  // The visible aligned controls of each parent tile it without overlap (the
  // client ones share the rest), each window shows as its control asks, and
  // each control's bounds are its window's.
  void Check() const {
    for (HWND parent : parents_) {
      RECT c{};
      GetClientRect(parent, &c);
      std::vector<RECT> taken;
      long area = 0;
      bool client = false;
      for (const auto& g : controls_) {
        if (!g || !g->Handle()) continue;
        ASSERT_EQ((GetWindowLongPtrW(g->Handle(), GWL_STYLE) & WS_VISIBLE) != 0, g->Visible());
        const RECT b = BoundsIn(g->Handle());
        ASSERT_TRUE(Same(b, RECT{g->Left(), g->Top(), g->Left() + g->Width(), g->Top() + g->Height()}));
        if (GetParent(g->Handle()) != parent || !g->Visible() || g->Align() == TAlign::None) continue;
        if (g->Align() == TAlign::Client && std::exchange(client, true)) continue;
        for (const RECT& t : taken) {
          RECT x{};
          ASSERT_FALSE(IntersectRect(&x, &t, &b)) << b.left << "," << b.top << "," << b.right << "," << b.bottom
                                                  << " over " << t.left << "," << t.top << "," << t.right << ","
                                                  << t.bottom;
        }
        taken.push_back(b);
        area += (b.right - b.left) * (b.bottom - b.top);
      }
      if (client) {
        ASSERT_EQ(area, long{c.right} * c.bottom) << "the client controls take the rest";
      }
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  int Thickness() { return 50 + Pick(10); }
  void MakeParent(int p) {
    parents_[p] = CreateWindowExW(0, L"GraphTestHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 600 * p, 0, 580,
                                  470, top_, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  void SetThickness(PESGraph& g) {
    if (g.Align() == TAlign::Left || g.Align() == TAlign::Right)
      g.Width(Thickness());
    else
      g.Height(Thickness());
  }
  // Host code acts on the control whose message runs it, or on any other.
  void Act(int depth, int focus) {
    const int i = focus >= 0 && Pick(4) ? focus : Pick(static_cast<int>(controls_.size()));
    auto& g = controls_[i];
    if (!g) {
      g = std::make_unique<PESGraph>(RecordingEngine::Api());
      g->SetBounds(10, 10, Thickness(), Thickness());
      g->Align(static_cast<TAlign>(Pick(6)));
      g->Parent(parents_[Pick(2)]);
      return;
    }
    switch (Pick(12)) {
      case 0:
      case 11:
        g->Visible(!g->Visible());
        break;
      case 1:
        g->Align(static_cast<TAlign>(Pick(6)));
        if (g) SetThickness(*g);
        break;
      case 2:
        if (g->Handle())
          DestroyWindow(g->Handle());
        else
          g->Parent(parents_[Pick(2)]);
        break;
      case 3:
        g.reset();
        break;
      case 4:
        SetWindowPos(parents_[Pick(2)], nullptr, 0, 0, 560 + Pick(40), 450 + Pick(40), SWP_NOMOVE | SWP_NOZORDER);
        break;
      case 5:
        SetThickness(*g);
        break;
      case 6:
        g->Top(Pick(200));
        break;
      case 7: {
        if (Pick(4)) break;
        const int p = Pick(2);
        DestroyWindow(parents_[p]);
        MakeParent(p);
        break;
      }
      default: {  // 8 to 10
        if (depth >= 2 || !g->Handle() || handlers_.size() >= 4) break;
        const int on = Pick(4);
        const HWND w = on == 3 ? parents_[Pick(2)] : g->Handle();
        const UINT msg = on == 0 ? WM_MOVE : on == 1 ? WM_SHOWWINDOW : WM_SIZE;
        handlers_.push_back(std::make_unique<OnMessage>(w, msg, [this, depth, i] { Act(depth + 1, i); }));
        break;
      }
    }
  }

  std::mt19937 rng_;
  HWND top_;
  std::array<HWND, 2> parents_{};
  std::array<std::unique_ptr<PESGraph>, 5> controls_;
  std::vector<std::unique_ptr<OnMessage>> handlers_;
};

// Whatever such a host does, and whatever its code does while a layout or a
// call runs, the layout holds after each step.
TEST(GraphFramework, AHostileHostsStepsKeepTheLayout) {
  RecordingEngine engine;
  OwnHost top(1200, 560);
  for (unsigned seed = 1; seed <= 24; ++seed) {
    HostileHost host(seed, top.hwnd);
    for (int step = 0; step < 150; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      host.Step();
      host.Check();
      if (HasFatalFailure()) return;
    }
  }
}

TEST(GraphFramework, HelpContextIsTheWindowsContextHelpId) {
  ControlRig rig(false, false);
  rig.graph->HelpContext(4711);
  rig.MakeWindow();
  EXPECT_EQ(GetWindowContextHelpId(rig.graph->Handle()), 4711u);
  rig.graph->HelpContext(12);
  EXPECT_EQ(GetWindowContextHelpId(rig.graph->Handle()), 12u);
  EXPECT_EQ(rig.graph->HelpContext(), 12);
}

TEST(GraphFramework, ShowHintShowsTheHintAsATip) {
  ControlRig rig;
  PESGraph& g = *rig.graph;
  g.Hint(L"Live values");
  EXPECT_EQ(TipOf(g.Handle()), nullptr) << "ParentShowHint: a plain parent shows no hints";
  g.ShowHint(true);
  EXPECT_FALSE(g.ParentShowHint());
  std::wstring text;
  ASSERT_NE(TipOf(g.Handle(), &text), nullptr);
  EXPECT_EQ(text, L"Live values");
  g.Hint(L"Channel A");
  TipOf(g.Handle(), &text);
  EXPECT_EQ(text, L"Channel A");
  g.Hint(L"");
  EXPECT_EQ(TipOf(g.Handle()), nullptr) << "no tip without a text";
  g.Hint(L"Channel A");
  g.ParentShowHint(true);
  EXPECT_FALSE(g.ShowHint());
  EXPECT_EQ(TipOf(g.Handle()), nullptr);
}

TEST(GraphFramework, TabOrderIsThePlaceAmongTheParentsWindows) {
  OwnHost host;
  for (int i = 0; i < 2; ++i)
    CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30 * i, 40, 20, host.hwnd, nullptr,
                    nullptr, nullptr);
  ControlRig rig(false, false);
  rig.host = host.hwnd;
  rig.graph->TabOrder(1);  // before the window: taken when it is made
  EXPECT_EQ(rig.graph->TabOrder(), 1);
  rig.MakeWindow();
  EXPECT_EQ(rig.graph->TabOrder(), 1);
  EXPECT_EQ(GetWindow(GetWindow(host.hwnd, GW_CHILD), GW_HWNDNEXT), rig.graph->Handle());
  rig.graph->TabOrder(0);
  EXPECT_EQ(GetWindow(host.hwnd, GW_CHILD), rig.graph->Handle());
  rig.graph->TabOrder(7);  // past the end: last
  EXPECT_EQ(rig.graph->TabOrder(), 2);
  EXPECT_EQ(GetWindow(rig.graph->Handle(), GW_HWNDNEXT), nullptr);
}

}  // namespace
}  // namespace pel::graph::test
