# Estimate definitions: the record, bootstrap count and week rule (core), the window, the
# bootstrap dialog and the run command (gui).
vostra_add_test(tst_estimate_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_estimate_core.cpp ${CMAKE_CURRENT_LIST_DIR}/EstimateTestKit.h
  LIBS estimate_core test_support)
vostra_add_test(tst_estimate_gui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_estimate_gui.cpp ${CMAKE_CURRENT_LIST_DIR}/EstimateTestKit.h
  LIBS estimate_gui test_support)
