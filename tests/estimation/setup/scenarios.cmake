# The scenario kinds and the CPUE estimator definitions: records and writes (core), editors (gui).
vostra_add_test(tst_scenarios_core
                SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_scenarios_core.cpp ${CMAKE_CURRENT_LIST_DIR}/ScenariosTestKit.h
                LIBS scenarios_core test_support)
target_compile_definitions(tst_scenarios_core PRIVATE SCENARIOS_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")

foreach(t tst_scenarios_gui tst_cpue_estimators_gui)
  vostra_add_test(${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp ${CMAKE_CURRENT_LIST_DIR}/ScenariosTestKit.h
                  LIBS scenarios_gui test_support)
  target_compile_definitions(${t} PRIVATE SCENARIOS_TEST_DIR="${CMAKE_CURRENT_LIST_DIR}")
  # The tests reach the windows' controls through their generated forms.
  set_target_properties(${t} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/Source/estimation/setup)
endforeach()
