// Drags the host starts on a graph: OnDragOver asked as the drag moves over
// another graph (its Accept decides the cursor, which is that graph's
// DragCursor), OnDragDrop on the release where accepted, OnEndDrag to the
// source with the target or none; a lost capture and controls that go
// mid-drag. The mouse is driven by messages to the source, which holds it.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/graph/ControlRig.h"

namespace pel::graph::test {
namespace {

using Events = std::vector<std::string>;

const char* StateName(TDragState s) {
  switch (s) {
    case TDragState::Enter: return "Enter";
    case TDragState::Leave: return "Leave";
    case TDragState::Move: return "Move";
  }
  return "?";
}

// Two graphs side by side in a host of their own, on top of this thread's
// windows: A at x 0 to 150, B at x 200 to 350, both 100 high.
struct DragRig {
  DragRig() : host(MakeHostWindow(420, 320)) {
    SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    a = Make(0);
    b = Make(200);
  }
  ~DragRig() {
    a.reset();
    b.reset();
    DestroyWindow(host);
    Pump();
  }
  std::unique_ptr<PESGraph> Make(int left) {
    auto g = std::make_unique<PESGraph>(RecordingEngine::Api());
    g->SetBounds(left, 0, 150, 100);
    g->Parent(host);
    Pump();
    return g;
  }
  // Names by address, also for a control that is going.
  std::string Name(const pel::DragControl* c) const {
    auto it = names.find(c);
    return c ? (it == names.end() ? "?" : it->second) : "none";
  }
  // Records the drag events of g; OnDragOver answers with *accept.
  void Hook(PESGraph& g, const std::string& name, const bool* accept) {
    names[&g] = name;
    g.OnDragOver([this, name, accept](PESGraph&, pel::DragControl* source, int x, int y, TDragState s, bool& ok) {
      EXPECT_TRUE(ok) << "Accept comes in true";
      ok = *accept;
      events.push_back(ControlRig::Text((name + " DragOver").c_str(), Name(source), x, y, StateName(s)));
    });
    g.OnDragDrop([this, name](PESGraph&, pel::DragControl* source, int x, int y) {
      events.push_back(ControlRig::Text((name + " DragDrop").c_str(), Name(source), x, y));
    });
    g.OnEndDrag([this, name](PESGraph&, pel::DragControl* target, int x, int y) {
      events.push_back(ControlRig::Text((name + " EndDrag").c_str(), Name(target), x, y));
    });
  }
  // Mouse messages in A's client coordinates, where A holds the mouse.
  void MoveOnA(int x, int y) { SendMessageW(a->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void ReleaseOnA(int x, int y) { SendMessageW(a->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  Events Take() {
    Events e;
    e.swap(events);
    return e;
  }

  HWND host;
  RecordingEngine engine;
  std::unique_ptr<PESGraph> a, b;
  std::map<const pel::DragControl*, std::string> names;
  Events events;
};

HCURSOR Shared(LPCSTR id) { return LoadCursorA(nullptr, id); }

TEST(GraphDrag, OverAnAcceptingGraphItsDragCursorShowsAndTheReleaseDropsThere) {
  DragRig rig;
  bool bAccepts = true;
  rig.Hook(*rig.b, "B", &bAccepts);
  rig.Hook(*rig.a, "A", &bAccepts);
  rig.a->OnDragOver(nullptr);  // A takes no drop
  rig.b->DragCursor(-21);      // hand point
  rig.a->DragCursor(-3);       // the source's own is not the one shown over B

  EXPECT_FALSE(rig.a->Dragging());
  ASSERT_TRUE(rig.a->BeginDrag());
  EXPECT_TRUE(rig.a->Dragging());
  EXPECT_FALSE(rig.b->BeginDrag()) << "one drag at a time";
  EXPECT_EQ(GetCapture(), rig.a->Handle());

  rig.MoveOnA(60, 40);  // over A, which has no OnDragOver
  EXPECT_EQ(rig.Take(), Events{});
  EXPECT_EQ(GetCursor(), Shared(IDC_NO));
  rig.MoveOnA(250, 40);  // B at 50, 40
  EXPECT_EQ(rig.Take(), Events{"B DragOver A 50 40 Enter"});
  EXPECT_EQ(GetCursor(), Shared(IDC_HAND));
  rig.MoveOnA(260, 45);
  EXPECT_EQ(rig.Take(), Events{"B DragOver A 60 45 Move"});
  EXPECT_EQ(GetCursor(), Shared(IDC_HAND));
  rig.MoveOnA(175, 45);  // the host between them
  EXPECT_EQ(rig.Take(), Events{"B DragOver A -25 45 Leave"});
  EXPECT_EQ(GetCursor(), Shared(IDC_NO));

  rig.MoveOnA(270, 50);
  rig.ReleaseOnA(271, 52);
  EXPECT_EQ(rig.Take(), (Events{"B DragOver A 70 50 Enter", "B DragOver A 71 52 Leave", "B DragDrop A 71 52",
                                "A EndDrag B 71 52"}));
  EXPECT_FALSE(rig.a->Dragging());
  EXPECT_NE(GetCapture(), rig.a->Handle());
  rig.MoveOnA(280, 50);  // the drag is over: nothing more
  EXPECT_EQ(rig.Take(), Events{});
}

TEST(GraphDrag, ARefusalShowsNoDropAndTheDragEndsNowhere) {
  DragRig rig;
  bool bAccepts = false;
  rig.Hook(*rig.b, "B", &bAccepts);
  rig.Hook(*rig.a, "A", &bAccepts);
  rig.b->DragCursor(-21);
  ASSERT_TRUE(rig.a->BeginDrag());
  rig.MoveOnA(250, 40);
  EXPECT_EQ(GetCursor(), Shared(IDC_NO));
  bAccepts = true;  // the answer of each move counts
  rig.MoveOnA(251, 40);
  EXPECT_EQ(GetCursor(), Shared(IDC_HAND));
  bAccepts = false;
  rig.MoveOnA(252, 40);
  EXPECT_EQ(GetCursor(), Shared(IDC_NO));
  rig.ReleaseOnA(252, 40);
  EXPECT_EQ(rig.Take(), (Events{"B DragOver A 50 40 Enter", "B DragOver A 51 40 Move", "B DragOver A 52 40 Move",
                                "B DragOver A 52 40 Leave", "A EndDrag none 0 0"}));

  // Without an OnDragOver a graph takes no drop; a release off any graph
  // ends nowhere too.
  rig.b->OnDragOver(nullptr);
  ASSERT_TRUE(rig.a->BeginDrag());
  rig.MoveOnA(250, 40);
  EXPECT_EQ(GetCursor(), Shared(IDC_NO));
  rig.ReleaseOnA(250, 40);
  ASSERT_TRUE(rig.a->BeginDrag());
  rig.ReleaseOnA(175, 40);
  EXPECT_EQ(rig.Take(), (Events{"A EndDrag none 0 0", "A EndDrag none 0 0"}));
}

TEST(GraphDrag, StartedFromOnMouseDownTheReleaseDropsAndIsNoClick) {
  DragRig rig;
  bool accepts = true;
  rig.Hook(*rig.a, "A", &accepts);
  rig.Hook(*rig.b, "B", &accepts);
  rig.a->OnMouseDown([](PESGraph& g, TMouseButton, unsigned, int, int) { g.BeginDrag(); });
  rig.a->OnClick([&rig](PESGraph&) { rig.events.push_back("A Click"); });
  SendMessageW(rig.a->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  ASSERT_TRUE(rig.a->Dragging());
  rig.MoveOnA(30, 20);  // a drop on the source itself
  rig.ReleaseOnA(30, 20);
  EXPECT_EQ(rig.Take(), (Events{"A DragOver A 30 20 Enter", "A DragOver A 30 20 Leave", "A DragDrop A 30 20",
                                "A EndDrag A 30 20"}));
  // A press that starts no drag is a click again.
  rig.a->OnMouseDown(nullptr);
  SendMessageW(rig.a->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  SendMessageW(rig.a->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(rig.Take(), Events{"A Click"});
}

TEST(GraphDrag, ALostCaptureOrAGoingControlEndsTheDragCleanly) {
  DragRig rig;
  bool accepts = true;
  rig.Hook(*rig.a, "A", &accepts);
  rig.Hook(*rig.b, "B", &accepts);
  // Another window takes the mouse: the drag ends where it was, nowhere.
  ASSERT_TRUE(rig.a->BeginDrag());
  rig.MoveOnA(250, 40);
  SetCapture(rig.host);
  ReleaseCapture();
  EXPECT_FALSE(rig.a->Dragging());
  EXPECT_EQ(rig.Take(), (Events{"B DragOver A 50 40 Enter", "B DragOver A 50 40 Leave", "A EndDrag none 0 0"}));

  // The target goes mid-drag: it is called no more, and nothing is dropped.
  ASSERT_TRUE(rig.a->BeginDrag());
  rig.MoveOnA(250, 40);
  rig.b.reset();
  rig.MoveOnA(251, 40);  // where B was
  rig.ReleaseOnA(251, 40);
  EXPECT_EQ(rig.Take(), (Events{"B DragOver A 50 40 Enter", "A EndDrag none 0 0"}));

  // The source goes mid-drag: the graph under the cursor hears Leave, the
  // source nothing more, and the next drag can start.
  rig.b = rig.Make(200);
  rig.Hook(*rig.b, "B", &accepts);
  ASSERT_TRUE(rig.a->BeginDrag());
  rig.MoveOnA(250, 40);
  rig.a.reset();
  EXPECT_EQ(rig.Take(), (Events{"B DragOver A 50 40 Enter", "B DragOver A 50 40 Leave"}));
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_TRUE(rig.b->BeginDrag());
  SendMessageW(rig.b->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(rig.Take(), Events{"B EndDrag none 0 0"});
}

}  // namespace
}  // namespace pel::graph::test
