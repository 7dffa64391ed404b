# The weekly fishery regulations (openings): the record editor and the period arithmetic (core, no
# widgets) and the data-entry window with its entry (gui).
add_library(openings_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/OpeningPeriod.h ${CMAKE_CURRENT_LIST_DIR}/OpeningPeriod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpeningRegulation.h ${CMAKE_CURRENT_LIST_DIR}/OpeningRegulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CEditor_Openings.h ${CMAKE_CURRENT_LIST_DIR}/CEditor_Openings.cpp)
target_include_directories(openings_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(openings_core PUBLIC shell_core)

add_library(openings_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frmFisheryOpenings2002.h ${CMAKE_CURRENT_LIST_DIR}/frmFisheryOpenings2002.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmFisheryOpenings2002.ui
  ${CMAKE_CURRENT_LIST_DIR}/basFisheryOpenings.h ${CMAKE_CURRENT_LIST_DIR}/basFisheryOpenings.cpp)
target_include_directories(openings_gui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# catch_gui lends the explorer link that every data-entry window opens the explorer through.
target_link_libraries(openings_gui PUBLIC openings_core catch_gui reflists shell_gui platform_forms)
