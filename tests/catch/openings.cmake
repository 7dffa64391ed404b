# The weekly fishery regulations: record editor and period arithmetic (core), the window (gui).
vostra_add_test(tst_openings_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_openings_core.cpp
                LIBS openings_core test_support)
vostra_add_test(tst_openings_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_openings_gui.cpp
                LIBS openings_gui test_support)
# The window's picture is written beside the build for people to look at.
target_compile_definitions(tst_openings_gui PRIVATE VOSTRA_BUILD_DIR="${CMAKE_BINARY_DIR}")
