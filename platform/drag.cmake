# Drag and drop between controls that the host starts (the graph control's
# framework part).
pel_windows_library(pel_platform_drag
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DragControl.cpp
  LIBS user32 comctl32)
