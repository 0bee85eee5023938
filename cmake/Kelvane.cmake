# Sources are globbed, so a new file re-runs the configure step; moc must then
# look at the sources again, which it skips while its timestamp is current.
function(kelvane_refresh_autogen target)
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
endfunction()

# kelvane_library(<name> [DEPS <targets...>])
# One static library from the sources in the current folder. A folder without
# sources yet becomes an interface library so that dependants still link.
#   WIDGETS: the library paints or shows widgets (selects the widget PCH).
function(kelvane_library name)
  cmake_parse_arguments(KL "WIDGETS" "" "DEPS" ${ARGN})
  set(_pch kelvane_pch_base)
  if(KL_WIDGETS)
    set(_pch kelvane_pch_gui)
  endif()
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  set(_has_cpp FALSE)
  foreach(f ${_src})
    if(f MATCHES "\\.(cpp|qrc)$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  if(_has_cpp)
    kelvane_refresh_autogen(${name})
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${KL_DEPS} Qt5::Core Qt5::Gui Qt5::Network Qt5::Sql)
    if(KL_WIDGETS)
      target_link_libraries(${name} PUBLIC Qt5::Widgets)
    endif()
    target_precompile_headers(${name} REUSE_FROM ${_pch})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${KL_DEPS})
  endif()
endfunction()

# Two precompiled headers: one for libraries without widgets, one for the rest.
set(_pch_common <vector> <algorithm> <cmath> <functional> <memory>
  <QtCore/QtCore> <QtGui/QColor> <QtGui/QFont> <QtNetwork/QtNetwork> <QtSql/QtSql>)
add_library(kelvane_pch_base STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(kelvane_pch_base PRIVATE Qt5::Core Qt5::Gui Qt5::Network Qt5::Sql)
target_precompile_headers(kelvane_pch_base PRIVATE ${_pch_common})
add_library(kelvane_pch_gui STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
target_link_libraries(kelvane_pch_gui PRIVATE Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Sql)
target_precompile_headers(kelvane_pch_gui PRIVATE ${_pch_common} <QtGui/QtGui> <QtWidgets/QtWidgets>)

# kelvane_test(<library>) builds tests/<folder>/*.cpp into test_<library> and
# registers one CTest entry per test class (found by KELVANE_TEST(Class)).
function(kelvane_test lib)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  set(_exe test_${lib})
  kelvane_refresh_autogen(${_exe})
  add_executable(${_exe} ${_src})
  target_link_libraries(${_exe} PRIVATE ${lib} kelvane_testmain kelvane_peers Qt5::Test ${ARGN})
  target_precompile_headers(${_exe} REUSE_FROM kelvane_pch_gui)
  foreach(f ${_src})
    file(STRINGS ${f} _lines REGEX "^KELVANE_TEST\\([A-Za-z0-9_]+\\)")
    foreach(l ${_lines})
      string(REGEX REPLACE "^KELVANE_TEST\\(([A-Za-z0-9_]+)\\).*" "\\1" _cls "${l}")
      add_test(NAME ${lib}.${_cls} COMMAND ${_exe} ${_cls})
      set_tests_properties(${lib}.${_cls} PROPERTIES TIMEOUT 120 LABELS ${lib})
    endforeach()
  endforeach()
endfunction()
