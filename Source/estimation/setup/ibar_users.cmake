# The Ibar scenarios and the estimation users: their reads and writes (core, no widgets), their
# editors with the users' mail link, and what the estimate window's "..." buttons open (gui).
add_library(ibar_users_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IbarScenarioStore.h ${CMAKE_CURRENT_LIST_DIR}/IbarScenarioStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EstimationUserStore.h ${CMAKE_CURRENT_LIST_DIR}/EstimationUserStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneMask.h ${CMAKE_CURRENT_LIST_DIR}/PhoneMask.cpp)
target_include_directories(ibar_users_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ibar_users_core PUBLIC estimate_core scenarios_core)

add_library(ibar_users_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frmIbarScenarios.h ${CMAKE_CURRENT_LIST_DIR}/frmIbarScenarios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmIbarScenarios.ui
  ${CMAKE_CURRENT_LIST_DIR}/basIbarScenarios.h ${CMAKE_CURRENT_LIST_DIR}/basIbarScenarios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MailLink.h ${CMAKE_CURRENT_LIST_DIR}/MailLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmUserID.h ${CMAKE_CURRENT_LIST_DIR}/frmUserID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmUserID.ui
  ${CMAKE_CURRENT_LIST_DIR}/basUserID.h ${CMAKE_CURRENT_LIST_DIR}/basUserID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EstimateViewEditors.h ${CMAKE_CURRENT_LIST_DIR}/EstimateViewEditors.cpp)
target_include_directories(ibar_users_gui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The scenario editor and the estimate window's button hook come from their own libraries.
target_link_libraries(ibar_users_gui PUBLIC ibar_users_core scenarios_gui estimate_gui shell_gui reflists
                      platform_forms)
