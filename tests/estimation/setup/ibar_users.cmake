# The Ibar scenarios and the estimation users: records and writes (core), the two editors with the
# mail link, and the estimate window's view buttons with the main window's entries (gui).
vostra_add_test(tst_ibar_users_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ibar_users_core.cpp ${CMAKE_CURRENT_LIST_DIR}/IbarUsersTestKit.h
  LIBS ibar_users_core test_support)
target_compile_definitions(tst_ibar_users_core PRIVATE SCENARIOS_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")

foreach(t tst_ibar_scenarios_gui tst_users_gui tst_estimate_view_buttons tst_setup_windows)
  vostra_add_test(${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/IbarUsersTestKit.h
                  LIBS ibar_users_gui test_support)
  target_compile_definitions(${t} PRIVATE SCENARIOS_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}"
                             VOSTRA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  # The tests reach the windows' controls through their generated forms.
  set_target_properties(${t} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/Source/estimation/setup)
endforeach()
