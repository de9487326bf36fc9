// Input the control forwards to the engine window, hot-spot clicks, engine
// notifications, scrolling, repaint requests and the focus ring.
#include <windowsx.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "graphengine/EngineIds.h"
#include "tests/graph/ControlRig.h"

namespace pel::graph::test {
namespace {

using ::testing::ElementsAre;

// Builds the "message wParam lParam" decimal string that the recording engine keeps for each
// message it receives, so expectations compare like for like. LPARAM goes through long long so it
// prints as a signed number. For example, WM_KEYDOWN (256) with VK_LEFT (37) and 1 gives "256 37
// 1".
std::string Msg(UINT m, WPARAM wp, LPARAM lp) {
  return std::to_string(m) + ' ' + std::to_string(wp) + ' ' + std::to_string(static_cast<long long>(lp));
}

// ---- forwarding ----

struct ForwardCase {
  // Also supplies the generated test name, through the lambda at the end of the instantiation.
  const char* name;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  std::vector<std::string> runTime;   // what reaches the engine window outside design mode
  std::vector<std::string> designing; // and in design mode
};

// An empty fixture. Each case runs once with the control outside design mode and once in design
// mode.
class GraphForwarding : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(GraphForwarding, ReachesTheEngineWindowAsTheModeAllows) {
  const ForwardCase& c = GetParam();
  // Each mode gets a fresh rig, so nothing from the first pass, such as capture or a remembered
  // mouse position, leaks into the second.
  for (bool designing : {false, true}) {
    SCOPED_TRACE(designing ? "designing" : "run time");
    ControlRig rig(designing);
    // Drops whatever the rig's set-up sent to the engine, so only the message under test is
    // compared.
    rig.engine.Clear();
    rig.Send(c.msg, c.wp, c.lp);
    // An empty expected list means the control kept the message to itself in that mode.
    EXPECT_EQ(rig.engine.messages, designing ? c.designing : c.runTime);
    // A button message can leave the control holding the mouse capture. Releasing it here keeps
    // the next pass, and later tests, from starting captured.
    ReleaseCapture();
  }
}

// x = 30 goes in the low word and y = 40 in the high word, which is why hot-spot and framework
// events below print "30 40".
const LPARAM kAt = MAKELPARAM(30, 40);
// The cases fix these rules: in design mode, only the wheel and the control's own scroll bars
// reach the engine. A right press goes nowhere, and a right release arrives as a right press. The
// wheel is forwarded with lParam 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, GraphForwarding,
    ::testing::Values(
        ForwardCase{"MouseMove", WM_MOUSEMOVE, 0, kAt, {Msg(WM_MOUSEMOVE, 0, kAt)}, {}},
        ForwardCase{"LeftUp", WM_LBUTTONUP, 0, kAt, {Msg(WM_LBUTTONUP, 0, kAt)}, {}},
        ForwardCase{"RightDownGoesNowhere", WM_RBUTTONDOWN, MK_RBUTTON, kAt, {}, {}},
        ForwardCase{"RightUpArrivesAsRightDown", WM_RBUTTONUP, 0, kAt, {Msg(WM_RBUTTONDOWN, 0, kAt)}, {}},
        ForwardCase{"KeyDown", WM_KEYDOWN, VK_LEFT, 1, {Msg(WM_KEYDOWN, VK_LEFT, 1)}, {}},
        ForwardCase{"KeyUp", WM_KEYUP, 'A', 7, {Msg(WM_KEYUP, 'A', 7)}, {}},
        // The recording engine's window hands the wheel back to its parent,
        // the control: it still reaches the engine once.
        ForwardCase{"WheelWithoutPosition", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), kAt,
                    {Msg(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0)}, {Msg(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0)}},
        ForwardCase{"OwnScrollBar", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9), 0,
                    {Msg(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9), 0)}, {Msg(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9), 0)}},
        ForwardCase{"OwnHorzScrollBar", WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0,
                    {Msg(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0)}, {Msg(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Traced: the second send repeats the first exactly and is dropped. The third differs only in
// wParam and the fourth only in x, so the engine gets three moves.
TEST(GraphInput, AMouseMoveReachesTheEngineOnlyWhenItsParametersChange) {
  ControlRig rig;
  int moves = 0;
  // Counts every OnMouseMove event, to show that the filtering applies only to what the engine
  // receives.
  rig.graph->OnMouseMove([&](PESGraph&, unsigned, int, int) { ++moves; });
  rig.engine.Clear();
  rig.Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  rig.Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  rig.Send(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(5, 5));
  rig.Send(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(6, 5));
  EXPECT_THAT(rig.engine.messages, ElementsAre(Msg(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)),
                                               Msg(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(5, 5)),
                                               Msg(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(6, 5))));
  EXPECT_EQ(moves, 4);  // the control's own event sees every move
}

// The handler gets the key code by reference and zeroes it. The engine still receives the
// key-down, with wParam 0 and the original lParam 3.
TEST(GraphInput, AKeyAHandlerClearedGoesOnAsZero) {
  ControlRig rig;
  rig.graph->OnKeyDown([](PESGraph&, WORD& key, unsigned) { key = 0; });
  rig.engine.Clear();
  rig.Send(WM_KEYDOWN, VK_RIGHT, 3);
  EXPECT_THAT(rig.engine.messages, ElementsAre(Msg(WM_KEYDOWN, 0, 3)));
}

// The braces destroy the run-time rig before the design rig is built, so only one control exists
// at a time.
TEST(GraphInput, DialogCodeAsksForAllKeysOutsideDesignModeOnly) {
  LRESULT plain = 0;
  {
    ControlRig run(false);
    EXPECT_EQ(run.Send(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTALLKEYS);
    // The default window procedure's answer, taken on a live control, is what design mode must
    // return unchanged.
    plain = DefWindowProcW(run.graph->Handle(), WM_GETDLGCODE, 0, 0);
  }
  ControlRig design(true);
  EXPECT_EQ(design.Send(WM_GETDLGCODE), plain);
}

// Returning 1 from WM_ERASEBKGND tells Windows the background is already handled. The DC exists
// only to give the message a valid wParam and is released afterwards.
TEST(GraphInput, TheBackgroundIsNeverErased) {
  ControlRig rig;
  HDC dc = GetDC(rig.graph->Handle());
  EXPECT_EQ(rig.Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)), 1);
  ReleaseDC(rig.graph->Handle(), dc);
}

// ---- hot spots ----

void SetHotSpot(RecordingEngine& e, int type, int first, int second) {
  // Stores the record as raw bytes under id::HotSpot. Resizing and then copying replaces any
  // earlier record, so a loop that calls this again sees only the latest type.
  HotSpotRecord r{1, 2, 3, 4, type, first, second};
  auto& b = e.blobs[id::HotSpot];
  b.resize(sizeof r);
  std::memcpy(b.data(), &r, sizeof r);
}

struct HotSpotCase {
  int type, first, second;
  std::string event;        // with DblClick 0
  std::vector<std::string> reads;  // engine reads besides the hot-spot record
};

class GraphHotSpots : public ::testing::TestWithParam<HotSpotCase> {};

TEST_P(GraphHotSpots, AClickRaisesTheEventOfItsTypeInsteadOfTheFrameworkOnes) {
  const HotSpotCase& c = GetParam();
  ControlRig rig;
  rig.HookEvents();
  SetHotSpot(rig.engine, c.type, c.first, c.second);
  // The type-3 case expects "GraphHotSpot 0 2 1.5 -2.25", so the values of this record show up in
  // that event.
  GraphHotSpotRecord g{2, 0, 1.5, -2.25};
  rig.engine.blobs[id::GraphHotSpot].assign(reinterpret_cast<unsigned char*>(&g), reinterpret_cast<unsigned char*>(&g) + sizeof g);
  MousePointRecord pt{11, 22};
  rig.engine.blobs[id::MousePoint].assign(reinterpret_cast<unsigned char*>(&pt), reinterpret_cast<unsigned char*>(&pt) + sizeof pt);
  // Keyed by the case's second value, so the grid-number cases (second = 6) read 0.75 through
  // "vgetcell win 3123 6".
  rig.engine.gridNumbers[c.second] = 0.75;
  rig.engine.Clear();
  rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
  rig.Send(WM_LBUTTONUP, 0, kAt);
  EXPECT_THAT(rig.events, ElementsAre(c.event, "MouseUp 0 30 40"));  // and no Click
  ASSERT_GE(rig.engine.messages.size(), 1u);
  EXPECT_EQ(rig.engine.messages[0], Msg(WM_LBUTTONDOWN, MK_LBUTTON, kAt));  // forwarded before the record is read
  std::vector<std::string> reads;
  // Keeps only "vget" and "conv" calls, leaving out "vget win 2610", which no case lists among its
  // expected reads.
  for (const auto& call : rig.engine.calls)
    if ((call.rfind("vget", 0) == 0 && call != "vget win 2610") || call.rfind("conv", 0) == 0) reads.push_back(call);
  EXPECT_EQ(reads, c.reads);
}

// Traced from the cases: types 19 to 22 all raise GridNumber with axis codes 1, 2, 0 and 3. Types
// 23 to 42 raise TableAnnotation with type minus 23 as the first number, so 42 gives 19. Type 43,
// in the next test, has no event.
INSTANTIATE_TEST_SUITE_P(
    Types, GraphHotSpots,
    ::testing::Values(
        HotSpotCase{1, 4, 0, "SubsetHotSpot 0 4", {}},
        HotSpotCase{3, 0, 0, "GraphHotSpot 0 2 1.5 -2.25", {"vget win 3023"}},
        HotSpotCase{5, 2, 17, "DataHotSpot 0 2 17", {}},
        HotSpotCase{6, 8, 0, "GraphAnnotHotSpot 0 8", {}},
        HotSpotCase{7, 8, 0, "XAxisAnnotHotSpot 0 8", {}},
        HotSpotCase{8, 8, 0, "YAxisAnnotHotSpot 0 8", {}},
        HotSpotCase{9, 8, 0, "HorzLineAnnotHotSpot 0 8", {}},
        HotSpotCase{10, 8, 0, "VertLineAnnotHotSpot 0 8", {}},
        HotSpotCase{11, 0, 0, "MainTitle 0", {}},
        HotSpotCase{12, 0, 0, "SubTitle 0", {}},
        HotSpotCase{13, 3, 1, "MultiSubTitle 0 3 1", {}},
        HotSpotCase{14, 3, 2, "MultiBottomTitle 0 3 2", {}},
        HotSpotCase{15, 1, 1, "YAxisLabel 0 1 1", {}},
        HotSpotCase{16, 1, 0, "XAxisLabel 0 1", {}},
        HotSpotCase{17, 2, 1, "YAxis 0 2 1 66", {"vget win 2637", "conv win 2 11 22 1 0 0"}},
        HotSpotCase{18, 1, 0, "XAxis 0 1 22", {"vget win 2637", "conv win 0 11 22 0 1 0"}},
        HotSpotCase{19, 1, 6, "GridNumber 0 1 1 0.75", {"vgetcell win 3123 6"}},
        HotSpotCase{20, 1, 6, "GridNumber 0 2 1 0.75", {"vgetcell win 3123 6"}},
        HotSpotCase{21, 0, 6, "GridNumber 0 0 0 0.75", {"vgetcell win 3123 6"}},
        HotSpotCase{22, 2, 6, "GridNumber 0 3 2 0.75", {"vgetcell win 3123 6"}},
        HotSpotCase{23, 5, 6, "TableAnnotation 0 0 5 6", {}},
        HotSpotCase{42, 5, 6, "TableAnnotation 0 19 5 6", {}}),
    [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// Types 0, 2, 4, 43 and -1 have no event. Type 5 held together with Shift, Ctrl, the right button
// or the middle button falls back to the framework as well.
TEST(GraphHotSpot, TypesWithoutAnEventAndHeldKeysGoThroughTheFramework) {
  struct Case {
    int type;
    WPARAM wp;
  };
  for (const Case& c : {Case{0, MK_LBUTTON}, Case{2, MK_LBUTTON}, Case{4, MK_LBUTTON}, Case{43, MK_LBUTTON},
                        Case{-1, MK_LBUTTON}, Case{5, MK_LBUTTON | MK_SHIFT}, Case{5, MK_LBUTTON | MK_CONTROL},
                        Case{5, MK_LBUTTON | MK_RBUTTON}, Case{5, MK_LBUTTON | MK_MBUTTON}}) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " wParam " + std::to_string(c.wp));
    ControlRig rig;
    rig.HookEvents();
    SetHotSpot(rig.engine, c.type, 1, 2);
    rig.Send(WM_LBUTTONDOWN, c.wp, kAt);
    rig.Send(WM_LBUTTONUP, 0, kAt);
    EXPECT_THAT(rig.events, ElementsAre("MouseDown 0 30 40", "Click", "MouseUp 0 30 40"));
    // The press reaches the engine first whichever path the click then takes.
    EXPECT_EQ(rig.engine.messages.front(), Msg(WM_LBUTTONDOWN, c.wp, kAt));
  }
}

// Only Click and MouseDown are hooked. A hot-spot type whose event has no handler is consumed:
// neither framework event fires.
TEST(GraphHotSpot, AHotSpotWithoutHandlerIsSwallowed) {
  ControlRig rig;
  std::vector<std::string> ev;
  rig.graph->OnClick([&](PESGraph&) { ev.push_back("Click"); });
  rig.graph->OnMouseDown([&](PESGraph&, TMouseButton, unsigned, int, int) { ev.push_back("MouseDown"); });
  for (int type : {1, 3, 5, 11, 17, 18, 19, 30}) {
    SetHotSpot(rig.engine, type, 0, 0);
    rig.engine.Clear();
    rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
    rig.Send(WM_LBUTTONUP, 0, kAt);
    // The axis types 17 and 18 skip the coordinate conversion when nobody listens.
    if (type == 17 || type == 18) {
      EXPECT_TRUE(rig.engine.Matching("conv").empty());
    }
  }
  EXPECT_TRUE(ev.empty());
}

// A press whose capture is lost before its release (another window takes
// the mouse, a cancelled mode) is no click: the next click on a hot spot
// raises only its hot-spot event.
TEST(GraphHotSpot, APressWhoseCaptureIsLostIsNoClick) {
  struct Case {
    const char* what;
    void (*lose)(ControlRig& rig);
  };
  const Case cases[] = {
      {"another window takes the capture",
       [](ControlRig& rig) {
         // Giving the capture to the host takes it from the control, just as another window taking
         // the mouse would.
         SetCapture(rig.host);
         ReleaseCapture();
       }},
      {"capture changed",
       [](ControlRig& rig) { rig.Send(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(rig.host)); }},
      {"cancelled mode", [](ControlRig& rig) { rig.Send(WM_CANCELMODE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlRig rig;
    rig.HookEvents();
    SetHotSpot(rig.engine, 0, 0, 0);  // the press lands on no hot spot
    rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
    // The press on no hot spot has captured the mouse for the control.
    ASSERT_EQ(GetCapture(), rig.graph->Handle());
    c.lose(rig);
    SetHotSpot(rig.engine, 5, 2, 17);
    rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
    rig.Send(WM_LBUTTONUP, 0, kAt);
    // Only the first press raises MouseDown. The second press, on a data hot spot, raises
    // DataHotSpot in its place, and no Click follows.
    EXPECT_THAT(rig.events, ElementsAre("MouseDown 0 30 40", "DataHotSpot 0 2 17", "MouseUp 0 30 40"));
    ReleaseCapture();
  }
  // A right click while the left button is held keeps the capture and the press.
  ControlRig rig;
  rig.HookEvents();
  SetHotSpot(rig.engine, 0, 0, 0);
  rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
  // A right press while the left button is held still raises its own MouseDown/MouseUp pair.
  rig.Send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, kAt);
  rig.Send(WM_RBUTTONUP, MK_LBUTTON, kAt);
  EXPECT_EQ(GetCapture(), rig.graph->Handle());
  rig.Send(WM_LBUTTONUP, 0, kAt);
  // The Click from the left press comes after the right button's events and before the left
  // MouseUp.
  EXPECT_THAT(rig.events,
              ElementsAre("MouseDown 0 30 40", "MouseDown 1 30 40", "MouseUp 1 30 40", "Click", "MouseUp 0 30 40"));
  // Releasing the left button also releases the capture.
  EXPECT_EQ(GetCapture(), nullptr);
}

// The down, up, double-click, up sequence raises MainTitle with 0 and then with 1. No MouseDown or
// DblClick fires, while each release still raises MouseUp.
TEST(GraphHotSpot, ADoubleClickOnATitleRaisesItTwiceAndNoDblClick) {
  ControlRig rig;
  rig.HookEvents();
  SetHotSpot(rig.engine, 11, 0, 0);
  rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
  rig.Send(WM_LBUTTONUP, 0, kAt);
  rig.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, kAt);
  rig.Send(WM_LBUTTONUP, 0, kAt);
  EXPECT_THAT(rig.events, ElementsAre("MainTitle 0", "MouseUp 0 30 40", "MainTitle 1", "MouseUp 0 30 40"));
}

// No release comes between the press and the double-click. The double-click still reports the
// indexes 1 and 9, now with the double-click flag 1.
TEST(GraphHotSpot, ADoubleClickOnADataPointCarriesItsIndexes) {
  ControlRig rig;
  rig.HookEvents();
  SetHotSpot(rig.engine, 5, 1, 9);
  rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
  rig.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, kAt);
  EXPECT_THAT(rig.events, ElementsAre("DataHotSpot 0 1 9", "DataHotSpot 1 1 9"));
}

// In design mode, the press is not forwarded and the hot-spot record is not read.
TEST(GraphHotSpot, InDesignModeOnlyTheFrameworkSeesTheClick) {
  ControlRig rig(true);
  rig.HookEvents();
  SetHotSpot(rig.engine, 5, 1, 9);
  rig.engine.Clear();
  rig.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAt);
  rig.Send(WM_LBUTTONUP, 0, kAt);
  EXPECT_TRUE(rig.engine.messages.empty());
  EXPECT_TRUE(rig.engine.Matching("vget").empty());
  EXPECT_THAT(rig.events, ElementsAre("MouseDown 0 30 40", "Click", "MouseUp 0 30 40"));
}

// ---- notifications ----

LPARAM EngineLp(const ControlRig& rig) { return reinterpret_cast<LPARAM>(rig.engine.window); }

// The same notification code with the host's handle as lParam raises nothing. Only a WM_COMMAND
// whose lParam is the engine window counts.
TEST(GraphNotify, EachCodeRaisesItsEventOnlyFromTheEngine) {
  struct Case {
    WORD code;
    const char* event;
  };
  for (const Case& c : {Case{3981, "PreHScroll"}, Case{3982, "PreVScroll"}, Case{3966, "ZoomIn"},
                        Case{3967, "ZoomOut"}, Case{3953, "CursorMoved"}, Case{3973, "PreCursorMove"},
                        Case{3974, "CustomizeDlg"}, Case{3975, "PopupMenu"}, Case{3961, "ParamUpdate"}}) {
    SCOPED_TRACE(c.event);
    ControlRig rig;
    rig.HookEvents();
    // The notification code travels in the high word of wParam.
    rig.Send(WM_COMMAND, MAKEWPARAM(0, c.code), reinterpret_cast<LPARAM>(rig.host));
    EXPECT_TRUE(rig.events.empty());
    rig.Send(WM_COMMAND, MAKEWPARAM(0, c.code), EngineLp(rig));
    EXPECT_EQ(rig.events, std::vector<std::string>{c.event});
  }
}

// The event reports the two numbers the control reads from the engine when this code arrives.
TEST(GraphNotify, CustomMenuReadsItsIndexes) {
  ControlRig rig;
  rig.HookEvents();
  rig.engine.numbers[id::CustomMenuIndex] = 3;
  rig.engine.numbers[id::CustomSubmenuIndex] = 1;
  rig.Send(WM_COMMAND, MAKEWPARAM(0, 3980), EngineLp(rig));
  EXPECT_THAT(rig.events, ElementsAre("CustomMenu 3 1"));
}

TEST(GraphNotify, CustomGridNumbersShowWhatTheHandlerWrote) {
  ControlRig rig;
  rig.engine.Clear();
  rig.Send(WM_COMMAND, MAKEWPARAM(0, 3979), EngineLp(rig));
  EXPECT_TRUE(rig.engine.Matching("vget").empty());  // no handler: nothing read

  CustomGridNumberRecord in{};
  in.axisType = 1;
  in.axisIndex = 2;
  in.number = 12.5;
  for (auto& ch : in.text) ch = u'x';  // no NUL anywhere
  rig.engine.blobs[id::CustomGridNumber].assign(reinterpret_cast<unsigned char*>(&in),
                                                reinterpret_cast<unsigned char*>(&in) + sizeof in);
  std::wstring seen;
  // The handler sees 99 characters although the record's text has no terminator. What it writes
  // into text is what the control stores back.
  rig.graph->OnCustomGridnumbers([&](PESGraph&, int type, int index, double n, wchar_t* text) {
    seen = std::to_wstring(type) + L' ' + std::to_wstring(index) + L' ' + std::to_wstring(n) + L' ' +
           std::to_wstring(std::wcslen(text));
    std::wcscpy(text, L"12.5 s");
  });
  rig.engine.Clear();
  rig.Send(WM_COMMAND, MAKEWPARAM(0, 3979), EngineLp(rig));
  // std::to_wstring prints 12.5 as "12.500000".
  EXPECT_EQ(seen, L"1 2 12.500000 99");
  // One read of the record, then one write back after the handler returns.
  EXPECT_THAT(rig.engine.calls, ElementsAre("vget win 3162", "vset win 3162 1"));
  CustomGridNumberRecord out{};
  std::memcpy(&out, rig.engine.blobs[id::CustomGridNumber].data(), sizeof out);
  EXPECT_EQ(std::u16string(out.text), u"12.5 s");
  // The number goes back unchanged. Only the text carries the handler's change.
  EXPECT_EQ(out.number, 12.5);
}

TEST(GraphNotify, ParamUpdateMirrorsTheEngineScrollBars) {
  ControlRig rig;
  const HWND control = rig.graph->Handle();
  SetScrollRange(rig.engine.window, SB_VERT, 1, 20, FALSE);
  SetScrollPos(rig.engine.window, SB_VERT, 7, FALSE);
  SetScrollRange(rig.engine.window, SB_HORZ, 0, 30, FALSE);
  // Gives the control a horizontal bar of its own, so the mirroring can be seen to clear it.
  SetScrollRange(control, SB_HORZ, 0, 5, FALSE);
  rig.Send(WM_COMMAND, MAKEWPARAM(0, 3961), EngineLp(rig));
  int lo = -1, hi = -1;
  GetScrollRange(control, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 20);
  EXPECT_EQ(GetScrollPos(control, SB_VERT), 7);
  GetScrollRange(control, SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi - lo, 0);  // a range from 0 leaves no bar

  // A vertical range starting at 0 clears the control's bar, while the 1 to 20 range above was
  // copied together with position 7.
  SetScrollRange(rig.engine.window, SB_VERT, 0, 20, FALSE);
  rig.Send(WM_COMMAND, MAKEWPARAM(0, 3961), EngineLp(rig));
  GetScrollRange(control, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi - lo, 0);
}

// ---- scrolling reported by the engine ----

TEST(GraphScroll, TheEngineScrollingMovesTheBarAndRaisesTheEventButNotAtTheEnd) {
  ControlRig rig;
  rig.HookEvents();
  const HWND control = rig.graph->Handle();
  SetScrollRange(control, SB_VERT, 0, 50, FALSE);
  SetScrollRange(control, SB_HORZ, 0, 50, FALSE);
  rig.engine.Clear();
  // Scroll messages whose lParam is the engine window are reports from the engine, not the
  // control's own bars.
  rig.Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), EngineLp(rig));
  rig.Send(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 3), EngineLp(rig));
  rig.Send(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 40), EngineLp(rig));
  // The event carries the scroll code and the position: SB_THUMBPOSITION is 4 and SB_LINEDOWN is
  // 1. SB_ENDSCROLL raises nothing and leaves the bar at 12, not 40.
  EXPECT_THAT(rig.events, ElementsAre("VertScroll 4 12", "HorzScroll 1 3"));
  EXPECT_EQ(GetScrollPos(control, SB_VERT), 12);
  EXPECT_EQ(GetScrollPos(control, SB_HORZ), 3);
  EXPECT_TRUE(rig.engine.messages.empty());  // nothing goes back to the engine
}

// ---- repaint requests and focus ----

TEST(GraphRepaint, TheEngineAsksForTheWholeControlOrOneRectangle) {
  ControlRig rig;
  const HWND control = rig.graph->Handle();
  // Validates the control so that the update rectangle afterwards holds only what the message
  // invalidated.
  UpdateWindow(control);
  // lParam 0 invalidates the whole 200 by 120 client area.
  rig.Send(kRepaintMessage, 0, 0);
  RECT r{};
  ASSERT_TRUE(GetUpdateRect(control, &r, FALSE));
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 120);
  UpdateWindow(control);
  // The rectangle is passed as four 32-bit integers: left, top, right, bottom.
  std::int32_t rect[4] = {10, 20, 30, 45};
  rig.Send(kRepaintMessage, 0, reinterpret_cast<LPARAM>(rect));
  ASSERT_TRUE(GetUpdateRect(control, &r, FALSE));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 45);
}

// Points at x 0 and 1, and at the far corner (199, 119), fall inside the update region, while x 2
// and the centre do not. That makes a two-pixel band around the edge of the 200 by 120 client.
TEST(GraphRepaint, AFocusChangeInvalidatesOnlyTheTwoPixelRing) {
  ControlRig rig;
  const HWND control = rig.graph->Handle();
  for (UINT msg : {WM_SETFOCUS, WM_KILLFOCUS}) {
    UpdateWindow(control);
    rig.Send(msg);
    // An empty region that GetUpdateRgn fills with the control's update region.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(control, rgn, FALSE);
    EXPECT_TRUE(PtInRegion(rgn, 0, 0));
    EXPECT_TRUE(PtInRegion(rgn, 1, 60));
    EXPECT_TRUE(PtInRegion(rgn, 199, 119));
    EXPECT_FALSE(PtInRegion(rgn, 2, 60));
    EXPECT_FALSE(PtInRegion(rgn, 100, 60));
    DeleteObject(rgn);
  }
}

TEST(GraphRepaint, ASettingAtRunTimeChangesTheEngineButDoesNotRepaint) {
  ControlRig rig;
  UpdateWindow(rig.graph->Handle());
  rig.engine.Clear();
  rig.graph->Subsets(4);
  rig.graph->PrepareImages(true);
  // Each setter makes exactly one engine call, and PrepareImages(true) passes 1.
  EXPECT_THAT(rig.engine.calls, ElementsAre("nset win 2115 4", "nset win 2155 1"));
  RECT r{};
  // No part of the control is invalid after the two setters.
  EXPECT_FALSE(GetUpdateRect(rig.graph->Handle(), &r, FALSE));
}

}  // namespace
}  // namespace pel::graph::test
