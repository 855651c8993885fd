# One ctest test per source file of a GoogleTest program: each runs every suite of its file
# in one process, so a run starts one process per file instead of one per case. A failing
# case still names itself in the test's output ("[  FAILED  ] Suite.Case").
#
#   ov_add_gtest_groups(<target> PREFIX <name prefix> [ENVIRONMENT <VAR=value>...])
#
# After each link the program lists its cases (--gtest_list_tests with the JSON listing,
# which names each case's file) and this file, run as a script, writes the ctest file that
# declares the groups. ctest reads it through the folder's TEST_INCLUDE_FILES.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  # Script mode: PROGRAM, OUTPUT, PREFIX, WORKING_DIRECTORY and ENVIRONMENT ('|'-separated) come as -D.
  set(listing_file "${OUTPUT}.json")
  execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_output=json:${listing_file}"
                  WORKING_DIRECTORY "${WORKING_DIRECTORY}" RESULT_VARIABLE listed OUTPUT_VARIABLE listed_output
                  ERROR_VARIABLE listed_output TIMEOUT 60)
  if(NOT listed EQUAL 0 OR NOT EXISTS "${listing_file}")
    message(FATAL_ERROR "${PROGRAM} could not list its tests (${listed}):\n${listed_output}")
  endif()
  file(READ "${listing_file}" listing)
  string(JSON suite_count LENGTH "${listing}" testsuites)
  set(groups "")
  if(suite_count GREATER 0)
    math(EXPR last_suite "${suite_count} - 1")
    foreach(index RANGE ${last_suite})
      string(JSON suite GET "${listing}" testsuites ${index} name)
      string(JSON source GET "${listing}" testsuites ${index} testsuite 0 file)
      get_filename_component(group "${source}" NAME_WE)
      string(REGEX REPLACE "_test$" "" group "${group}")
      if(NOT group IN_LIST groups)
        list(APPEND groups "${group}")
        set(filter_${group} "")
      endif()
      # A suite is run once, by the group of the file that holds its first case.
      if(NOT DEFINED group_of_${suite})
        set(group_of_${suite} "${group}")
        string(APPEND filter_${group} "${suite}.*:")
      endif()
    endforeach()
  endif()
  string(REPLACE "|" ";" environment "${ENVIRONMENT}")
  set(text "# Written by GTestGroups.cmake after each link of ${PROGRAM}.\n")
  foreach(group IN LISTS groups)
    string(REGEX REPLACE ":$" "" filter "${filter_${group}}")
    set(name "${PREFIX}${group}")
    string(APPEND text "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
    if(environment)
      string(APPEND text " ENVIRONMENT [==[${environment}]==]")
    endif()
    string(APPEND text ")\n")
  endforeach()
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

set(OV_GTEST_GROUPS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(ov_add_gtest_groups target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "ENVIRONMENT")
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  # A list cannot cross the command line whole: its items travel joined by '|'.
  string(REPLACE ";" "|" environment "${arg_ENVIRONMENT}")
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${target}>" "-DOUTPUT=${ctest_file}" "-DPREFIX=${arg_PREFIX}"
            "-DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}" "-DENVIRONMENT=${environment}"
            -P "${OV_GTEST_GROUPS_SCRIPT}"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()
