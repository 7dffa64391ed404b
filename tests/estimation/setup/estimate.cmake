# Estimate definitions: the record, bootstrap count and week rule (core), the window, the
# bootstrap dialog and the run command (gui).
vostra_add_test(tst_estimate_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_estimate_core.cpp ${CMAKE_CURRENT_LIST_DIR}/EstimateTestKit.h
  LIBS estimate_core test_support)
vostra_add_test(tst_estimate_gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_estimate_gui.cpp ${CMAKE_CURRENT_LIST_DIR}/EstimateTestKit.h
  LIBS estimate_gui test_support)
# The window's pictures are written beside the build for people to look at.
target_compile_definitions(tst_estimate_gui PRIVATE VOSTRA_BUILD_DIR="${CMAKE_BINARY_DIR}")
