# The component's events and the host's calls around them, over in-process
# fakes. A component reads the settings key when it is built, so it takes
# that key's lock.
pel_test(devicelink_host_events_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostEventsTest.cpp
  LIBS pel_devicelink
  LOCKS registry_vb_settings)
