cmake_minimum_required(VERSION 3.25)
# Fails when a source file includes a header from a folder that its own
# folder may not use. Run with -DSRC=<src folder> -DTABLE=<layers.cmake>.
# Every regular file under src/ is read, whatever its extension, and belongs
# to the deepest folder of the table that holds it (reports/file, not reports).
# Both include forms are read: an angle include whose path starts with a
# folder of src/ is a project include; other angle includes (system, Qt) are not.
# Besides the folders it may use, a folder may have single headers allowed
# (FZ_HEADERS_<folder>), and a file folders of its own (FZ_FILE_ALLOWED_<file>).
include(${TABLE})
set(_roots "")
foreach(_dir ${FZ_LAYER_DIRS})
  string(REGEX REPLACE "/.*" "" _root "${_dir}")
  list(APPEND _roots ${_root})
endforeach()
list(REMOVE_DUPLICATES _roots)

# The folder of the table that owns `rel` (a path under src/); empty for none.
function(fz_owner rel out)
  set(_best "")
  set(_bestLength 0)
  foreach(_dir ${FZ_LAYER_DIRS})
    string(LENGTH "${_dir}/" _length)
    string(SUBSTRING "${rel}" 0 ${_length} _head)
    if(_head STREQUAL "${_dir}/" AND _length GREATER _bestLength)
      set(_best "${_dir}")
      set(_bestLength ${_length})
    endif()
  endforeach()
  set(${out} "${_best}" PARENT_SCOPE)
endfunction()

set(_bad "")
file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE ${SRC} ${SRC}/*)
list(SORT _files)
foreach(_rel ${_files})
  fz_owner("${_rel}" _dir)
  if(_dir STREQUAL "")
    # Its includes could not be checked against any folder's allowance.
    string(APPEND _bad "  ${_rel} lies in no folder of the layer table\n")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER ${_dir} _id)
  string(MAKE_C_IDENTIFIER ${_rel} _fileId)
  file(STRINGS ${SRC}/${_rel} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_line ${_lines})
    if(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(_inc "${CMAKE_MATCH_1}")
      set(_shown "\"${_inc}\"")
    elseif(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(_inc "${CMAKE_MATCH_1}")
      set(_shown "<${_inc}>")
      string(REGEX REPLACE "/.*" "" _root "${_inc}")
      if(NOT _inc MATCHES "/" OR NOT _root IN_LIST _roots)
        continue()
      endif()
    else()
      continue()
    endif()
    get_filename_component(_incdir "${_inc}" DIRECTORY)
    # A header of the same folder is included by its bare name; a folder may
    # have headers of others allowed one by one, and a file folders of its own.
    if(_incdir STREQUAL "" OR _incdir IN_LIST FZ_ALLOWED_${_id} OR _inc IN_LIST FZ_HEADERS_${_id}
       OR _incdir IN_LIST FZ_FILE_ALLOWED_${_fileId})
      continue()
    endif()
    set(_also "")
    if(FZ_HEADERS_${_id})
      set(_also " and the headers ${FZ_HEADERS_${_id}}")
    endif()
    string(APPEND _bad "  ${_rel} includes ${_shown}: ${_dir} may use only ${FZ_ALLOWED_${_id}}${_also}\n")
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "Includes across the layers:\n${_bad}")
endif()
