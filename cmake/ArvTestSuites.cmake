# Read by ctest as it starts (see arv_register_test_suites in ArvLibrary.cmake): lists a test
# program's tests and adds one entry per few test suites ("Suite.*:Other.*", neighbours in the
# program's list, gathered until they hold at least <batch> tests, all run in one process), and one
# entry per test that runs on its own: serial (nothing beside it), apart (never beside the other
# tests of its lock) or alone (in a process of its own, beside any other). A test named in those
# lists that the program does not have becomes a failing entry, so a renamed test cannot slip back
# into its suite unnoticed.
#
# Inside a process, a test that hangs ends it with its name after five minutes (HangWatch in
# tests/support); ctest's own time-out for an entry only catches a process that hangs between
# its tests or at its end.

cmake_policy(VERSION 3.25)

# One entry: the suites, each "Suite.*", run in one process but for the tests that run on their own
# (except); the entry is named by its filter's suites, so that its name runs it again.
function(arv_add_suites_entry program suites except count)
  list(JOIN suites ":" name)
  set(filter "${name}")
  if(except)
    list(JOIN except ":" except)
    string(APPEND filter "-${except}")
  endif()
  math(EXPR timeout "300 * ${count}")
  add_test("${name}" "${program}" "--gtest_filter=${filter}")
  # ctest starts the costliest entries first; without the times of an earlier run, an entry's
  # number of tests is the best guess, and the long ones no longer end the run alone.
  set_tests_properties("${name}" PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout}
                       COST ${count})
endfunction()

function(arv_add_test_suites program cmake serial apart batch)
  get_filename_component(name "${program}" NAME)
  if(NOT EXISTS "${program}")
    add_test("${name}_NOT_BUILT" "${cmake}" -E echo "${program} is not built")
    set_tests_properties("${name}_NOT_BUILT" PROPERTIES WILL_FAIL TRUE)
    return()
  endif()
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${program}" --gtest_list_tests OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE failed TIMEOUT 120)
  if(failed)
    add_test("${name}_NOT_LISTED" "${cmake}" -E echo "${program} --gtest_list_tests: ${failed} ${errors}")
    set_tests_properties("${name}_NOT_LISTED" PROPERTIES WILL_FAIL TRUE)
    return()
  endif()

  find_program(nice nice)
  set(alone "")
  foreach(entry IN LISTS apart)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 lock)
    list(GET entry 1 test)
    if(lock)
      set("lock_of_${test}" "${lock}")
    endif()
    list(APPEND alone "${test}")
  endforeach()
  foreach(test IN LISTS serial)
    set("serial_${test}" TRUE)
    list(APPEND alone "${test}")
  endforeach()
  list(REMOVE_DUPLICATES alone)

  # The listing: "Suite." lines, each followed by its tests indented by two blanks; either may
  # end in a comment with the type or value parameter.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set("tests_of_${suite}" "")
    elseif(line MATCHES "^  (.+)$")
      list(APPEND "tests_of_${suite}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(found "")
  set(entry "")
  set(except "")
  set(entry_count 0)
  foreach(suite IN LISTS suites)
    set(own "")
    set(count 0)
    foreach(test IN LISTS "tests_of_${suite}")
      set(full "${suite}.${test}")
      if(full IN_LIST alone)
        list(APPEND own "${full}")
      else()
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    if(count GREATER 0)
      list(APPEND entry "${suite}.*")
      list(APPEND except ${own})
      math(EXPR entry_count "${entry_count} + ${count}")
      if(entry_count GREATER_EQUAL batch)
        arv_add_suites_entry("${program}" "${entry}" "${except}" ${entry_count})
        set(entry "")
        set(except "")
        set(entry_count 0)
      endif()
    endif()
    foreach(full IN LISTS own)
      list(APPEND found "${full}")
      if("${serial_${full}}" AND nice)
        # A test that needs an idle core gets it before other work on the machine, where the
        # machine allows (nice runs it as it is where it may not raise its priority).
        add_test("${full}" "${nice}" -n -10 "${program}" "--gtest_filter=${full}")
      else()
        add_test("${full}" "${program}" "--gtest_filter=${full}")
      endif()
      set_tests_properties("${full}" PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
      if(DEFINED "lock_of_${full}")
        set_tests_properties("${full}" PROPERTIES RESOURCE_LOCK "${lock_of_${full}}")
      endif()
      if("${serial_${full}}")
        set_tests_properties("${full}" PROPERTIES RUN_SERIAL TRUE)
      endif()
    endforeach()
  endforeach()
  if(entry)
    arv_add_suites_entry("${program}" "${entry}" "${except}" ${entry_count})
  endif()

  foreach(test IN LISTS alone)
    if(NOT test IN_LIST found)
      add_test("${test}_NOT_FOUND" "${cmake}" -E echo "${name} has no test ${test} to run on its own")
      set_tests_properties("${test}_NOT_FOUND" PROPERTIES WILL_FAIL TRUE)
    endif()
  endforeach()
endfunction()
