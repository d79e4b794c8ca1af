# Libraries needed only once an image, a PDF or a package is worked on are bound on their
# first call instead of at start: loading them (and the ~90 libraries behind them) would
# otherwise come before the window shows. The program links stubs generated from the
# functions they export (lazylink/generate.py) in their place. Where stubs cannot be made
# (another processor, no Python or nm), they are linked as usual; so they are in the
# sanitizer build, whose leak checker fails on libraries loaded at run time and whose
# virtual-call checks need the libraries' type information at link time.
enable_language(ASM)

# quorvane_lazy_link(NAME <name> LIBRARIES <shared libraries...> [TARGETS <imported targets...>]
#                    [VTABLES <mangled classes...>])
# Makes the stubs of LIBRARIES as the library quorvane_lazylink_<name>, and puts it in their
# place in the TARGETS' link interfaces. Makes nothing where stubs cannot be made.
function(quorvane_lazy_link)
  cmake_parse_arguments(ARG "" "NAME" "TARGETS;LIBRARIES;VTABLES" ${ARGN})
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$" OR NOT Python3_Interpreter_FOUND
     OR NOT CMAKE_NM OR NOT CMAKE_OBJDUMP OR QUORVANE_SANITIZE)
    message(STATUS "Lazy binding unavailable here: ${ARG_LIBRARIES} are linked as usual")
    return()
  endif()
  set(args)
  set(depends)
  set(sonames)
  foreach(library IN LISTS ARG_LIBRARIES)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    if(NOT dynamic MATCHES "SONAME +([^\n]+)")
      message(FATAL_ERROR "${library} has no SONAME")
    endif()
    file(REAL_PATH ${library} real)
    list(APPEND args "${CMAKE_MATCH_1}=${real}")
    list(APPEND sonames ${CMAKE_MATCH_1})
    list(APPEND depends ${real})
  endforeach()
  foreach(class IN LISTS ARG_VTABLES)
    list(APPEND args --vtable ${class})
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/lazylink/${ARG_NAME})
  set(generator ${PROJECT_SOURCE_DIR}/cmake/lazylink/generate.py)
  add_custom_command(OUTPUT ${dir}/stubs.s ${dir}/table.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E env NM=${CMAKE_NM} ${Python3_EXECUTABLE} ${generator} ${ARG_NAME} ${dir}/stubs.s ${dir}/table.cpp ${args}
    DEPENDS ${generator} ${depends}
    COMMENT "Lazy stubs of ${ARG_LIBRARIES}" VERBATIM)
  if(NOT TARGET quorvane_lazylink)
    add_library(quorvane_lazylink STATIC ${PROJECT_SOURCE_DIR}/cmake/lazylink/LazyLinkResolve.cpp)
    target_include_directories(quorvane_lazylink PUBLIC ${PROJECT_SOURCE_DIR}/cmake/lazylink)
    target_link_libraries(quorvane_lazylink PRIVATE ${CMAKE_DL_LIBS})
  endif()
  set(stubs quorvane_lazylink_${ARG_NAME})
  add_library(${stubs} STATIC ${dir}/stubs.s ${dir}/table.cpp)
  target_link_libraries(${stubs} PRIVATE quorvane_lazylink)
  # The libraries' names, for the tests that make one of them missing.
  set_target_properties(${stubs} PROPERTIES QUORVANE_SONAMES "${sonames}")
  foreach(target IN LISTS ARG_TARGETS)
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    list(REMOVE_ITEM links ${ARG_LIBRARIES})
    list(APPEND links ${stubs})
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${links}")
  endforeach()
endfunction()
