# quorvane_library(<name> LIBS <deps...>): one static library per source folder;
# every .cpp under the folder belongs to it, so adding a file needs no CMake edit.
function(quorvane_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(quorvane_${name} STATIC ${srcs})
  target_include_directories(quorvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quorvane_${name} PUBLIC ${ARG_LIBS})
endfunction()

# quorvane_test(<subsystem> LIBS <deps...> [GUI]): one test executable per subsystem,
# made of every .cpp in tests/<subsystem>; each GoogleTest case is its own CTest test.
function(quorvane_test sub)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  string(REPLACE "/" "_" tname "${sub}")
  set(exe quorvane_${tname}_tests)
  add_executable(${exe} ${srcs})
  if(ARG_GUI)
    target_link_libraries(${exe} PRIVATE quorvane_test_main_gui)
  else()
    target_link_libraries(${exe} PRIVATE quorvane_test_main)
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(quorvane_tests ${exe})
  # Sanitizer options and the leak suppressions come from the shared test main.
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
