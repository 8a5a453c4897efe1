# arv_library(<name> [NO_WINDOWS] [DEPENDS <libs>...] [PRIVATE_DEPENDS <libs>...] [EXCLUDE <files>...])
# One static library per subsystem folder, built from every source file in it and in its
# subfolders but the EXCLUDE ones (relative to the folder). Its files are compiled a few at a time
# as one unit (ARV_UNITY_BUILD): most of a file's time goes to parsing the Qt, standard and
# program headers it shares with its neighbours, which a batch parses once. File-local names
# (anonymous namespace, static) must therefore differ between the files of a library, and a file
# that defines a macro or a pragma for itself ends it again. DEPENDS names exactly the libraries
# whose headers its files include; the layer check below holds the includes to that list.
# NO_WINDOWS: the library has no windows; it links neither Qt Widgets nor a library that has
# windows, and none of its files includes a Qt Widgets header.
function(arv_library name)
  cmake_parse_arguments(ARG "NO_WINDOWS" "" "DEPENDS;PRIVATE_DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${ARV_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${ARV_UNITY_BATCH})
  if(ARV_UNITY_BUILD)
    # GCC takes the files of a batch for headers of the batch's own file, and warns of a class
    # from a header whose members have a file-local type; here the class is the file's own.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  set_property(TARGET ${name} PROPERTY ARV_NO_WINDOWS ${ARG_NO_WINDOWS})
  set_property(GLOBAL APPEND PROPERTY ARV_LIBRARIES ${name})
endfunction()

# Writes the table of every library's folder, whether it has windows, and the program's own
# libraries it links, and checks the sources against it (cmake/CheckLayers.cmake): now, in every
# build whose sources changed since the last check, and in every test run (ARV_LAYER_CHECK).
function(arv_check_layers)
  get_target_property(widgets Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER widgets INCLUDE REGEX "/QtWidgets$")
  if(NOT widgets)
    message(FATAL_ERROR "The folder of the Qt Widgets headers was not found.")
  endif()
  get_property(libraries GLOBAL PROPERTY ARV_LIBRARIES)
  set(table "")
  foreach(lib IN LISTS libraries)
    get_target_property(links ${lib} LINK_LIBRARIES)
    get_target_property(no_windows ${lib} ARV_NO_WINDOWS)
    set(kind windows)
    if(no_windows)
      set(kind nowindows)
      if(Qt6::Widgets IN_LIST links)
        message(FATAL_ERROR "${lib} has no windows but links Qt6::Widgets.")
      endif()
    endif()
    set(deps "")
    foreach(link IN LISTS links)
      if(link MATCHES "^arv_(.+)$")
        list(APPEND deps ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(REGEX REPLACE "^arv_" "" folder ${lib})
    string(APPEND table "${folder} ${kind} ${deps}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${table}")
  set(check ${CMAKE_COMMAND} -DTABLE=${PROJECT_BINARY_DIR}/layers.txt -DSOURCES=${PROJECT_SOURCE_DIR}/src
            -DWIDGETS=${widgets} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set_property(GLOBAL PROPERTY ARV_LAYER_CHECK ${check})
  execute_process(COMMAND ${check} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The includes of src/ do not match the libraries' dependencies (see above).")
  endif()
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/layers.checked
                     COMMAND ${check}
                     COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/layers.checked
                     DEPENDS ${checked} ${PROJECT_BINARY_DIR}/layers.txt ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
                     COMMENT "Checking the includes of src/ against the libraries' dependencies"
                     VERBATIM)
  add_custom_target(arv_layers ALL DEPENDS ${PROJECT_BINARY_DIR}/layers.checked)
endfunction()

# arv_test_program(<library>): one GoogleTest program per library, from tests/<folder>/ and
# its subfolders. Its files are compiled a few at a time as one unit (ARV_UNITY_TESTS): a test
# file spends most of its time parsing GoogleTest, Qt and the program's headers, which a batch
# parses once. File-local names must therefore differ between the files of a folder.
# ctest runs the program once per few test suites (ARV_TESTS_PER_ENTRY): starting a process that
# loads Qt, the codec and the sound libraries (over 170 shared libraries) costs about half a CPU
# second, more than most tests take. The tests named by arv_tests_serial and arv_tests_apart run
# in processes of their own.
function(arv_test_program library)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${library}_tests ${sources})
  set_target_properties(${library}_tests PROPERTIES UNITY_BUILD ${ARV_UNITY_TESTS}
                        UNITY_BUILD_BATCH_SIZE ${ARV_UNITY_TEST_BATCH})
  if(ARV_UNITY_TESTS)
    # As for the libraries (arv_library): a fixture of a file's own is no header's class.
    target_compile_options(${library}_tests PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_link_libraries(${library}_tests PRIVATE ${library} arv_testsupport ${ARGN})
  add_dependencies(${library}_tests arv_resources)
  # Once the folder's lists of tests that run on their own are complete (a deferred call reads
  # its arguments when it runs, so the name goes in as text).
  cmake_language(EVAL CODE "cmake_language(DEFER CALL arv_register_test_suites [[${library}_tests]])")
endfunction()

# Writes the file through which ctest lists the program's tests as it starts (cmake/ArvTestSuites.cmake),
# so the entries always match the program that was built.
function(arv_register_test_suites target)
  get_directory_property(serial ARV_SERIAL_TESTS)
  get_directory_property(apart ARV_APART_TESTS)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${file} CONTENT
       "include([==[${PROJECT_SOURCE_DIR}/cmake/ArvTestSuites.cmake]==])
arv_add_test_suites([==[$<TARGET_FILE:${target}>]==] [==[${CMAKE_COMMAND}]==] [==[${serial}]==] [==[${apart}]==]
                    ${ARV_TESTS_PER_ENTRY})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# A test's name as the lists below give it: a value-parameterised test may carry its value as
# ctest once listed it ("Suite/Test.Name/Case  # GetParam() = Case"), which is not part of it.
function(arv_test_name out test)
  string(REGEX REPLACE "  #.*$" "" test "${test}")
  set(${out} "${test}" PARENT_SCOPE)
endfunction()

# arv_tests_apart(<lock> <test>...): the named tests of this folder's test program never run at
# the same time as each other.
function(arv_tests_apart lock)
  foreach(test IN LISTS ARGN)
    arv_test_name(test "${test}")
    set_property(DIRECTORY APPEND PROPERTY ARV_APART_TESTS "${lock}|${test}")
  endforeach()
endfunction()

# arv_tests_alone(<test>...): the named tests of this folder's test program each run in a process
# of their own, beside any other: they need what the process reads once before its first test.
function(arv_tests_alone)
  foreach(test IN LISTS ARGN)
    arv_test_name(test "${test}")
    set_property(DIRECTORY APPEND PROPERTY ARV_APART_TESTS "|${test}")
  endforeach()
endfunction()

# arv_tests_serial(<test>...): the named tests of this folder's test program run with no other
# test beside them: they need an idle core.
function(arv_tests_serial)
  foreach(test IN LISTS ARGN)
    arv_test_name(test "${test}")
    set_property(DIRECTORY APPEND PROPERTY ARV_SERIAL_TESTS "${test}")
  endforeach()
endfunction()
