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

# Test code itself needs no full debug information: line tables keep the
# sanitizers' stack traces readable, and the code under test keeps the build
# type's flags.
function(_tessaly_test_build_options TARGET)
  target_compile_options(${TARGET} PRIVATE $<$<CONFIG:Asan,Tsan>:-g1>)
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
# One GoogleTest executable; each test case becomes a ctest test carrying the label.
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
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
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
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS "${T_LABEL}"
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TESSALY_TEST_PYTHON=/usr/bin/python3")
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
