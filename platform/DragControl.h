#pragma once
// Drag and drop between the controls of one thread, started by the host on
// a control (its BeginDrag, typically from OnMouseDown). The source's window
// takes the mouse meanwhile:
// - each move asks the control under the cursor, among this thread's
//   windows, whether it takes a drop (DragOver: Enter when the drag comes
//   over it, Move while it stays there, Leave when it goes or the drag ends
//   over it) and shows that control's drag cursor while it accepts, else
//   the no-drop cursor;
// - the release drops on that control when it accepted (Leave, then
//   DragDrop), and the source hears where the drag ended: EndDrag with that
//   control, or with none (and the point 0, 0);
// - a lost capture ends the drag as one that went nowhere, at its last
//   position.
// The source's mouse moves and left-button release go to the drag until it
// ends.
//
// A control takes part once its window names it (AttachDragControl), until
// DetachDragControl, which the control runs before it or its window goes: a
// detached control is called no more, and a drag from it ends at once (the
// control under the cursor still hears Leave).
//
// The windows' thread only; one drag at a time on a thread. Every call into
// a control runs host code; the drag may end or the controls go inside it.
#include <windows.h>

namespace pel {

enum class DragState : unsigned char { Enter, Leave, Move };

class DragControl {
 public:
  // Points are in the client coordinates of the control that is called.
  // True accepts a drop here; the answer to Leave is not used.
  virtual bool DragOver(DragControl& source, POINT at, DragState state) = 0;
  virtual void DragDrop(DragControl& source, POINT at) = 0;
  // target: where the drag was dropped, or null.
  virtual void EndDrag(DragControl* target, POINT at) = 0;
  // Shown over this control while it accepts a drag.
  virtual HCURSOR DragCursorHandle() const = 0;

 protected:
  ~DragControl() = default;
};

void AttachDragControl(HWND window, DragControl& control);
void DetachDragControl(HWND window, DragControl& control);

// Starts a drag from the control attached to window. False when none is
// attached there or a drag runs already on this thread.
bool BeginDrag(HWND window);
bool Dragging(const DragControl& control);

}  // namespace pel
