# Adds every direct sub-folder of DIR that holds a CMakeLists.txt.
function(tessaly_add_subdirs DIR)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${DIR} ${DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY ${DIR}/${_child} AND EXISTS ${DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${DIR}/${_child})
    endif()
  endforeach()
endfunction()

# Marks a library that must link no window code (Qt Widgets, PrintSupport).
function(tessaly_headless TARGET)
  set_property(GLOBAL APPEND PROPERTY TESSALY_HEADLESS_TARGETS ${TARGET})
endfunction()

# Marks a library that must never reach the program's state (the window
# thread's data: gd(), the connection list, Conf.ini): it may not link
# tessaly_program_state (checked at configure time), and its sources may not
# include the state's headers (they refuse to compile there).
function(tessaly_keeps_off_program_state TARGET)
  set_property(GLOBAL APPEND PROPERTY TESSALY_OFF_STATE_TARGETS ${TARGET})
  target_compile_definitions(${TARGET} PRIVATE TESSALY_NO_PROGRAM_STATE)
endfunction()

function(_tessaly_collect_links TARGET OUT_VAR)
  set(_seen ${${OUT_VAR}})
  if(NOT TARGET ${TARGET})
    set(${OUT_VAR} ${_seen} PARENT_SCOPE)
    return()
  endif()
  get_target_property(_aliased ${TARGET} ALIASED_TARGET)
  if(_aliased)
    set(TARGET ${_aliased})
  endif()
  get_target_property(_type ${TARGET} TYPE)
  set(_libs "")
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_l1 ${TARGET} LINK_LIBRARIES)
    if(_l1)
      list(APPEND _libs ${_l1})
    endif()
  endif()
  get_target_property(_l2 ${TARGET} INTERFACE_LINK_LIBRARIES)
  if(_l2)
    list(APPEND _libs ${_l2})
  endif()
  foreach(_lib IN LISTS _libs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lib "${_lib}")
    if(_lib MATCHES "^\\$<")
      continue()
    endif()
    if(NOT _lib IN_LIST _seen)
      list(APPEND _seen ${_lib})
      _tessaly_collect_links(${_lib} _seen)
    endif()
  endforeach()
  set(${OUT_VAR} ${_seen} PARENT_SCOPE)
endfunction()

function(tessaly_check_headless_targets)
  get_property(_targets GLOBAL PROPERTY TESSALY_HEADLESS_TARGETS)
  foreach(_t IN LISTS _targets)
    set(_all "")
    _tessaly_collect_links(${_t} _all)
    foreach(_lib IN LISTS _all)
      if(_lib MATCHES "Widgets|PrintSupport|QCustomPlot")
        message(FATAL_ERROR "Library ${_t} must not link window code, but reaches ${_lib}")
      endif()
    endforeach()
  endforeach()
  get_property(_off GLOBAL PROPERTY TESSALY_OFF_STATE_TARGETS)
  foreach(_t IN LISTS _off)
    set(_all "")
    _tessaly_collect_links(${_t} _all)
    if("tessaly_program_state" IN_LIST _all)
      message(FATAL_ERROR "Library ${_t} must not reach the program's state, but links tessaly_program_state")
    endif()
  endforeach()
endfunction()

# Test code is built with AddressSanitizer alone: the code under test keeps
# both sanitizers (and the test programs link both runtimes), while the
# undefined-behaviour checks of the tests' own assertions cost about a third
# of their build.
function(_tessaly_test_build_options TARGET)
  # The tests' own code is built without optimisation: about half the sanitizer
  # builds' time is spent on it, while the code under test keeps -O1.
  target_compile_options(${TARGET} PRIVATE $<$<CONFIG:Asan>:-fno-sanitize=undefined -O0> $<$<CONFIG:Tsan>:-O0>)
endfunction()

# One precompiled header shared by every test executable of its kind. Its host
# defines only macros that every user defines alike (GCC refuses a header
# built with a macro the user lacks or defines otherwise).
function(_tessaly_test_pch_host NAME LIBS HEADER)
  if(TARGET ${NAME})
    return()
  endif()
  add_library(${NAME} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/pch_host.cpp)
  target_link_libraries(${NAME} PRIVATE ${LIBS})
  _tessaly_test_build_options(${NAME})
  target_precompile_headers(${NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/${HEADER})
endfunction()

# tessaly_add_test(NAME n LABEL l SOURCES ... LIBS ... [GUI])
# One GoogleTest executable, one ctest test carrying the label.
function(tessaly_add_test)
  cmake_parse_arguments(T "GUI" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE tessaly_test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE tessaly_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  _tessaly_test_build_options(${T_NAME})
  if(TESSALY_PCH)
    if(T_GUI)
      _tessaly_test_pch_host(tessaly_test_pch_gui "GTest::gtest;GTest::gmock;Qt6::Widgets" test_pch_gui.h)
      target_precompile_headers(${T_NAME} REUSE_FROM tessaly_test_pch_gui)
    else()
      _tessaly_test_pch_host(tessaly_test_pch_core "GTest::gtest;GTest::gmock;Qt6::Core" test_pch_core.h)
      target_precompile_headers(${T_NAME} REUSE_FROM tessaly_test_pch_core)
    endif()
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    TESSALY_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TESSALY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One ctest test per program, its cases in one process: a process per case
  # paid the sanitizers' start-up and exit a thousand times over. Fixtures
  # reset what they change, so the cases do not depend on running alone;
  # "--gtest_filter" still runs any of them alone.
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  foreach(_long IN LISTS TESSALY_LONG_TESTS)
    if(_long MATCHES "^${T_NAME}:([0-9]+)$")
      set_tests_properties(${T_NAME} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # TZ names the zone (the machine's own unless set): with TZ unset the C
  # library reads /etc/localtime again at every local-time conversion, a file
  # system call each, millions in the suite.
  if(DEFINED ENV{TZ} AND NOT "$ENV{TZ}" STREQUAL "")
    set(_tz "$ENV{TZ}")
  else()
    set(_tz ":/etc/localtime")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT 1200
    ENVIRONMENT "TZ=${_tz};QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TESSALY_TEST_PYTHON=/usr/bin/python3")
endfunction()

# tessaly_logic_and_windows(LOGIC name WINDOWS name [LOGIC_LIBS ...] [WINDOW_LIBS ...])
# The two targets of a folder that holds windows. Files named Frm* or Dlg_*
# (the windows) go to the window target, every other source of the folder to
# the logic target, which must link no window code (checked at configure time).
# The window target links the logic. A target without sources yet is an
# interface library, so other targets can already link it.
function(tessaly_logic_and_windows)
  cmake_parse_arguments(F "" "LOGIC;WINDOWS" "LOGIC_LIBS;WINDOW_LIBS" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB _all CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  file(GLOB _windows CONFIGURE_DEPENDS ${_dir}/Frm*.cpp ${_dir}/Frm*.h ${_dir}/Dlg_*.cpp ${_dir}/Dlg_*.h)
  set(_logic ${_all})
  if(_windows)
    list(REMOVE_ITEM _logic ${_windows})
  endif()
  _tessaly_folder_target(${F_LOGIC} "${_logic}" "${F_LOGIC_LIBS}")
  tessaly_headless(${F_LOGIC})
  _tessaly_folder_target(${F_WINDOWS} "${_windows}" "${F_LOGIC};${F_WINDOW_LIBS}")
endfunction()

function(_tessaly_folder_target NAME SOURCES LIBS)
  if(SOURCES)
    add_library(${NAME} STATIC ${SOURCES})
    target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR}/supervision)
    target_link_libraries(${NAME} PUBLIC ${LIBS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${CMAKE_SOURCE_DIR}/supervision)
    target_link_libraries(${NAME} INTERFACE ${LIBS})
  endif()
endfunction()

# Every target defined in DIR and the folders below it.
function(_tessaly_targets_below DIR OUT_VAR)
  get_property(_t DIRECTORY ${DIR} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subs DIRECTORY ${DIR} PROPERTY SUBDIRECTORIES)
  foreach(_s IN LISTS _subs)
    _tessaly_targets_below(${_s} _more)
    list(APPEND _t ${_more})
  endforeach()
  set(${OUT_VAR} ${_t} PARENT_SCOPE)
endfunction()

# Qt and the standard library make up most of what a library source parses:
# every static library of ours reuses one precompiled header, the window
# libraries one that adds Qt Widgets. Not in the fuzzing build.
# A host defines only the macros every user of it defines alike.
function(tessaly_library_pch)
  if(NOT TESSALY_PCH)
    return()
  endif()
  foreach(_kind core gui)
    set(_host tessaly_lib_pch_${_kind})
    add_library(${_host} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/pch_host.cpp)
    set_target_properties(${_host} PROPERTIES AUTOMOC OFF)
    if(_kind STREQUAL "gui")
      target_link_libraries(${_host} PRIVATE Qt6::Widgets)
    else()
      target_link_libraries(${_host} PRIVATE Qt6::Core)
    endif()
    set_target_properties(${_host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(${_host} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/lib_pch_${_kind}.h)
  endforeach()
  _tessaly_targets_below(${CMAKE_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_dir ${_t} SOURCE_DIR)
    # The test folders' libraries are built with the tests' own options.
    if(NOT _type STREQUAL "STATIC_LIBRARY" OR _dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      continue()
    endif()
    get_target_property(_sources ${_t} SOURCES)
    list(FILTER _sources INCLUDE REGEX "\\.cpp$")
    if(NOT _sources)
      continue()
    endif()
    set(_links "")
    _tessaly_collect_links(${_t} _links)
    if("Qt6::Widgets" IN_LIST _links)
      target_precompile_headers(${_t} REUSE_FROM tessaly_lib_pch_gui)
    elseif("Qt6::Core" IN_LIST _links)
      target_precompile_headers(${_t} REUSE_FROM tessaly_lib_pch_core)
    endif()
  endforeach()
endfunction()
