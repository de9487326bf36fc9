# The type library's order over widl's own library: natively, under the
# sanitizers (the Windows trees read the result through oleaut32).
if(NOT PEL_WINDOWS AND PEL_WIDL_TYPELIB)
  pel_test(activex_typelib_order_tests PORTABLE
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TypeLibOrderTest.cpp
    LIBS pel_activex_typelib_order)
  add_dependencies(activex_typelib_order_tests pelmorax_widl_tlb)
  target_compile_definitions(activex_typelib_order_tests PRIVATE PEL_WIDL_TYPELIB="${PEL_WIDL_TYPELIB}")
endif()
