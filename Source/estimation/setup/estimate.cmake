# Estimate definitions: the record and its reads and writes, the bootstrap count, the week rule
# and the link to the engine (estimate_core, no widgets); the estimate window, the bootstrap
# dialog and the run command (estimate_gui).
add_library(estimate_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EstimateDefinition.h
  ${CMAKE_CURRENT_LIST_DIR}/EstimateDefinitionStore.h ${CMAKE_CURRENT_LIST_DIR}/EstimateDefinitionStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BootOptionsResult.h ${CMAKE_CURRENT_LIST_DIR}/BootOptionsResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WeekEndingRule.h ${CMAKE_CURRENT_LIST_DIR}/WeekEndingRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EstimationRunLink.h ${CMAKE_CURRENT_LIST_DIR}/EstimationRunLink.cpp)
target_include_directories(estimate_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(estimate_core PUBLIC common)

add_library(estimate_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frmEstimateID.h ${CMAKE_CURRENT_LIST_DIR}/frmEstimateID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmEstimateID.ui ${CMAKE_CURRENT_LIST_DIR}/frmEstimateID_Run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basEstimateID.h ${CMAKE_CURRENT_LIST_DIR}/basEstimateID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmBootOptions.h ${CMAKE_CURRENT_LIST_DIR}/frmBootOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmBootOptions.ui
  ${CMAKE_CURRENT_LIST_DIR}/basBootOptions.h ${CMAKE_CURRENT_LIST_DIR}/basBootOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EstimateViewButtons.h ${CMAKE_CURRENT_LIST_DIR}/EstimateViewButtons.cpp)
target_include_directories(estimate_gui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# reflists lends the modal driver through which tests work the dialogs.
# The set-up editors' shared support reads the window's lists.
target_link_libraries(estimate_gui PUBLIC estimate_core scenarios_gui shell_gui reflists platform_forms)
