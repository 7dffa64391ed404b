# Fails when a C++ file of the project is not formatted as .clang-format says.
#   cmake -DCLANG_FORMAT=<path> -DSOURCE_DIR=<repository> -P check-format.cmake
# `make format` formats every file.
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format was not found; scripts/install-deps.sh installs it")
endif()
set(files)
foreach(dir Source Tabulo tests bench tools)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.h")
  list(APPEND files ${found})
endforeach()
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${errors}")
  set(unformatted)
  foreach(line ${lines})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "" file "${line}")
    list(APPEND unformatted "${file}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  string(REPLACE ";" "\n  " unformatted "${unformatted}")
  message(FATAL_ERROR "Not formatted (run `make format`):\n  ${unformatted}")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted as .clang-format says")
