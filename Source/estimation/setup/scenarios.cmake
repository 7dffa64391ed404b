# The three kinds of aggregation scenario and the CPUE estimator definitions: their records and
# writes (core, no widgets) and their editors (gui).
add_library(scenarios_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SetupRefusals.h
  ${CMAKE_CURRENT_LIST_DIR}/ScenarioNames.h ${CMAKE_CURRENT_LIST_DIR}/ScenarioNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScenarioDefinitionRow.h ${CMAKE_CURRENT_LIST_DIR}/ScenarioValue.h
  ${CMAKE_CURRENT_LIST_DIR}/ScenarioSelectionMemory.h ${CMAKE_CURRENT_LIST_DIR}/ScenarioSelectionMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScenarioStore.h ${CMAKE_CURRENT_LIST_DIR}/ScenarioStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpueEstimatorValue.h ${CMAKE_CURRENT_LIST_DIR}/CpueEstimatorValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpueEstimatorStore.h ${CMAKE_CURRENT_LIST_DIR}/CpueEstimatorStore.cpp)
target_include_directories(scenarios_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(scenarios_core PUBLIC common reflists_core)

add_library(scenarios_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SetupEditorSupport.h ${CMAKE_CURRENT_LIST_DIR}/SetupEditorSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmEditScenarios.h ${CMAKE_CURRENT_LIST_DIR}/frmEditScenarios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmEditScenarios.ui
  ${CMAKE_CURRENT_LIST_DIR}/basEditScenarios.h ${CMAKE_CURRENT_LIST_DIR}/basEditScenarios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmEditCpueEstimators.h ${CMAKE_CURRENT_LIST_DIR}/frmEditCpueEstimators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmEditCpueEstimators.ui
  ${CMAKE_CURRENT_LIST_DIR}/basEditCpueEstimators.h ${CMAKE_CURRENT_LIST_DIR}/basEditCpueEstimators.cpp)
target_include_directories(scenarios_gui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# reflists lends the modal driver through which tests work the windows.
target_link_libraries(scenarios_gui PUBLIC scenarios_core shell_gui reflists platform_forms)
