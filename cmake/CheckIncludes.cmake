# The native folders' lines, held by a look at their quoted includes (cmake -P, one ctest test):
# src/core includes only src/core; src/host only src/core and src/host; src/platform only its
# own headers, src/core and src/host (it reaches the program through the host interface);
# and only the start-up (src/app) and the desktop tests include the platform. A line breaks
# when a file includes a header the folder is not to use; the test names each one.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "run as cmake -DROOT=<source folder> -P CheckIncludes.cmake")
endif()

set(broken "")

# Every quoted include of the sources in `folder` must start with one of `allowed`, or (with
# `own`) name a header of the folder itself (beside the source or at the folder's top).
function(check folder own)
  set(allowed ${ARGN})
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    get_filename_component(source_folder "${source}" DIRECTORY)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
      set(fine FALSE)
      if(own AND (EXISTS "${source_folder}/${header}" OR EXISTS "${ROOT}/${folder}/${header}"))
        set(fine TRUE)
      endif()
      foreach(prefix IN LISTS allowed)
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(fine TRUE)
        endif()
      endforeach()
      if(NOT fine)
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        list(APPEND broken "${shown} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
  set(broken "${broken}" PARENT_SCOPE)
endfunction()

check(src/core FALSE core/)
check(src/host FALSE core/ host/)
check(src/platform TRUE core/ host/)

# Nothing but the start-up includes the platform.
foreach(folder IN ITEMS src/core src/host src/main src/settings src/db src/project src/update src/step_export)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"platform/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      list(APPEND broken "${shown} includes the platform: ${line}")
    endforeach()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Includes across the folders' lines:\n  ${text}")
endif()
message(STATUS "The native folders include only what their lines allow")
