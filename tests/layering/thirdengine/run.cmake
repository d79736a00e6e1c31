cmake_minimum_required(VERSION 3.25)
# A third engine builds by its folder, one line in the picker's list and
# one in CMakeLists.txt's, with no other file touched: the sources are
# copied to WORK, the refusing engine beside this file is added so, and the
# record-set library, the layering check and a probe program on it are
# built and the probe run. Run with -DSOURCE=<source tree> -DWORK=<folder>.
set(_tree ${WORK}/tree)
# Copied afresh with their times, so that a second run rebuilds only what changed.
foreach(_part src tools data)
  file(REMOVE_RECURSE ${_tree}/${_part})
  file(COPY ${SOURCE}/${_part} DESTINATION ${_tree})
endforeach()
file(COPY ${SOURCE}/packaging/icons DESTINATION ${_tree}/packaging)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/refusing DESTINATION ${_tree}/src/platform/db)

# Writes `text` to `file` only when it differs, keeping its time otherwise.
function(write_if_changed file text)
  file(WRITE ${file}.new "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file}.new ${file})
  file(REMOVE ${file}.new)
endfunction()

# `file` of the sources with one line added after the one line `anchor`
# matches (or before it, with `before`).
function(add_one_line source target anchor line where)
  file(READ ${source} _text)
  string(REGEX MATCHALL "${anchor}" _found "${_text}")
  list(LENGTH _found _count)
  if(NOT _count EQUAL 1)
    message(FATAL_ERROR "${source}: ${_count} lines match \"${anchor}\", not one")
  endif()
  if(where STREQUAL "before")
    string(REGEX REPLACE "(${anchor})" "${line}\n\\1" _text "${_text}")
  else()
    string(REGEX REPLACE "(${anchor})" "\\1\n${line}" _text "${_text}")
  endif()
  write_if_changed(${target} "${_text}")
endfunction()
add_one_line(${SOURCE}/src/platform/db/engines.cpp ${_tree}/src/platform/db/engines.cpp
             " *room\\(sqlite\\)" "    room(refusing) \\\\" before)
add_one_line(${SOURCE}/CMakeLists.txt ${_tree}/CMakeLists.txt "set\\(FZ_DB_ROOMS" "  refusing" after)

set(_build ${WORK}/build)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${_tree} -B ${_build} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DFISCORA_WERROR=ON -DFISCORA_TESTS=OFF -DFISCORA_BENCH=OFF
          -DCMAKE_PROJECT_INCLUDE=${CMAKE_CURRENT_LIST_DIR}/probe.cmake
          -DFZ_PROBE=${CMAKE_CURRENT_LIST_DIR}/probe.cpp
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The tree with a third engine does not configure:\n${_out}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${_build} --target fz_layers fz_db third_engine_probe
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The tree with a third engine does not build:\n${_out}")
endif()
execute_process(COMMAND ${_build}/third_engine_probe RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The third engine's probe failed:\n${_out}")
endif()
