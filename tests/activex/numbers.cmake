if(PEL_WINDOWS)
  # Numbers of a host through the control to an Aster on the pair 55<->56
  # (shared with the reconnect test under the pair's lock).
  pel_test(activex_numbers_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PelmoraXNumbersTest.cpp
    LIBS pel_activex_client pel_sim_interface pel_platform_win
    FIXTURES compair_55_56
    LOCKS compair_55_56 pelmorax_registration registry_vb_settings serialcomm)
  add_dependencies(activex_numbers_tests PelmoraX)
endif()
