# arv_library(<name> [DEPENDS <libs>...] [PRIVATE_DEPENDS <libs>...])
# One static library per subsystem folder, built from every source file in it.
function(arv_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# arv_test_program(<library>): one GoogleTest program per library, from tests/<folder>/*.cpp.
function(arv_test_program library)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${library}_tests ${sources})
  target_link_libraries(${library}_tests PRIVATE ${library} arv_testsupport ${ARGN})
  add_dependencies(${library}_tests arv_resources)
  gtest_discover_tests(${library}_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
