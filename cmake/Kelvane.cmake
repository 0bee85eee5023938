# Sources are globbed, so a new file re-runs the configure step; moc must then
# look at the sources again, which it skips while its timestamp is current.
function(kelvane_refresh_autogen target)
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
endfunction()

# Precompiled headers: a handful of heavy, stable headers, never a module's
# umbrella header (every file includes what it uses, so a build with
# KELVANE_PCH=OFF passes too; kelvane_check_headers keeps the headers so).
# Three flavours: without widgets, with widgets, and for test programs.
set(_pch_base <vector> <algorithm> <cmath> <functional> <memory>
  <QObject> <QString> <QStringList> <QByteArray> <QVector> <QList> <QHash> <QMap>
  <QVariant> <QDateTime> <QDebug> <QJsonObject> <QJsonArray> <QJsonDocument>
  <QMutex> <QReadWriteLock> <QPointer> <QTimer> <QColor>)
set(_pch_gui ${_pch_base} <QWidget> <QPainter> <QFont> <QFontMetrics> <QPen> <QBrush>
  <QMouseEvent> <QLabel> <QPushButton> <QBoxLayout>)
set(_pch_test ${_pch_gui} <QTest> <QSignalSpy>)

function(_kelvane_pch_target name qt)
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
  target_link_libraries(${name} PRIVATE ${qt})
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()
if(KELVANE_PCH)
  _kelvane_pch_target(kelvane_pch_base "Qt5::Core;Qt5::Gui" ${_pch_base})
  _kelvane_pch_target(kelvane_pch_gui "Qt5::Core;Qt5::Gui;Qt5::Widgets" ${_pch_gui})
  # Same Qt modules as every test program: QTest's headers look at which are in.
  _kelvane_pch_target(kelvane_pch_test
    "Qt5::Core;Qt5::Gui;Qt5::Widgets;Qt5::Network;Qt5::WebSockets;Qt5::Sql;Qt5::Test" ${_pch_test})
endif()

# Uses one of the shared precompiled headers (base, gui or test) when they are on.
function(kelvane_use_pch target flavour)
  if(KELVANE_PCH)
    target_precompile_headers(${target} REUSE_FROM kelvane_pch_${flavour})
  endif()
endfunction()

# kelvane_check_headers(<target> <files...> [LINK <items...>])
# Every header among <files> must compile on its own, without the
# precompiled header: one small object per header (a source that includes
# only that header), compiled at -O0 with the include folders, definitions
# and options of <target> (plus the LINK items' usage requirements). A header
# that leans on what the precompiled header or an earlier include brought in
# fails the build here. The objects are never linked. Headers marked
# HEADER_FILE_ONLY (built elsewhere or on another system) are left out.
function(kelvane_check_headers target)
  cmake_parse_arguments(KH "" "" "LINK" ${ARGN})
  set(_out)
  foreach(h ${KH_UNPARSED_ARGUMENTS})
    if(NOT h MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(h ${h} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_source_file_property(_elsewhere ${h} HEADER_FILE_ONLY)
    if(_elsewhere)
      continue()
    endif()
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${h})
    string(MAKE_C_IDENTIFIER ${_rel} _id)
    # Written only when it changes, so a new configure compiles nothing again.
    set(_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_headers/${_id}.cpp)
    set(_text "#include \"${_rel}\"\n")
    set(_old "")
    if(EXISTS ${_cpp})
      file(READ ${_cpp} _old)
    endif()
    if(NOT _old STREQUAL _text)
      file(WRITE ${_cpp} ${_text})
    endif()
    list(APPEND _out ${_cpp})
  endforeach()
  if(NOT _out)
    return()
  endif()
  set(_check ${target}_headers)
  add_library(${_check} OBJECT ${_out})
  set_target_properties(${_check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${_check} PRIVATE ${CMAKE_SOURCE_DIR} $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${_check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${_check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS> -O0 -g0)
  if(KH_LINK)
    target_link_libraries(${_check} PRIVATE ${KH_LINK})
  endif()
endfunction()

# The current source folder and every folder among <files> that holds a
# header, so that headers in sub-folders are found by name.
function(_kelvane_header_dirs out)
  set(_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(f ${ARGN})
    if(f MATCHES "\\.h$")
      get_filename_component(_d ${f} DIRECTORY)
      list(APPEND _dirs ${_d})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  set(${out} ${_dirs} PARENT_SCOPE)
endfunction()

# kelvane_library(<name> [WIDGETS] [DEPS <targets...>] [QT <modules...>]
#                 [PRIVATE_QT <modules...>])
# One static library from the sources in the current folder and its
# sub-folders. A folder without sources yet becomes an interface library so
# that dependants still link.
#   WIDGETS     the library paints or shows widgets (links Widgets publicly).
#   DEPS        kelvane libraries below this one (public: headers use them).
#   QT          Qt modules its headers need (public), Core always.
#   PRIVATE_QT  Qt modules only its sources use.
function(kelvane_library name)
  cmake_parse_arguments(KL "WIDGETS" "" "DEPS;QT;PRIVATE_QT" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  set(_has_cpp FALSE)
  foreach(f ${_src})
    if(f MATCHES "\\.(cpp|qrc)$")
      set(_has_cpp TRUE)
    endif()
  endforeach()
  set(_qt Qt5::Core)
  foreach(m ${KL_QT})
    list(APPEND _qt Qt5::${m})
  endforeach()
  if(KL_WIDGETS)
    list(APPEND _qt Qt5::Gui Qt5::Widgets)
  endif()
  set(_qt_private)
  foreach(m ${KL_PRIVATE_QT})
    list(APPEND _qt_private Qt5::${m})
  endforeach()
  if(_has_cpp)
    kelvane_refresh_autogen(${name})
    add_library(${name} STATIC ${_src})
    # Sub-folders group a library's files; their headers are found by name.
    _kelvane_header_dirs(_dirs ${_src})
    target_include_directories(${name} PUBLIC ${_dirs})
    target_link_libraries(${name} PUBLIC ${KL_DEPS} ${_qt} PRIVATE ${_qt_private})
    if(KL_WIDGETS)
      kelvane_use_pch(${name} gui)
    else()
      kelvane_use_pch(${name} base)
    endif()
    kelvane_check_headers(${name} ${_src})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${KL_DEPS} ${_qt})
  endif()
endfunction()

# kelvane_test(<library> [SUBFOLDERS] [extra link targets...]) builds
# tests/<folder>/*.cpp into test_<library>; with SUBFOLDERS also the files of
# its sub-folders, whose headers are then found by name. After each build the
# program lists its test classes (KELVANE_TEST(Class)) and CTest gets one
# entry per class, so a class added to an existing file runs after an
# incremental build.
function(kelvane_test lib)
  cmake_parse_arguments(KT "SUBFOLDERS" "" "" ${ARGN})
  if(KT_SUBFOLDERS)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT _src)
    return()
  endif()
  set(_exe test_${lib})
  kelvane_refresh_autogen(${_exe})
  add_executable(${_exe} ${_src})
  if(KT_SUBFOLDERS)
    _kelvane_header_dirs(_dirs ${_src})
    target_include_directories(${_exe} PRIVATE ${_dirs})
  endif()
  target_link_libraries(${_exe} PRIVATE ${lib} kelvane_testmain kelvane_peers Qt5::Test ${KT_UNPARSED_ARGUMENTS})
  kelvane_use_pch(${_exe} test)
  kelvane_check_headers(${_exe} ${_src})
  kelvane_test_list(${_exe} ${lib})
endfunction()

# After each build of the test program <exe> its test classes are listed and
# CTest gets one entry <name>.<Class> per class.
function(kelvane_test_list exe name)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${exe}_classes.cmake)
  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${exe}> -D LIB=${name} -D OUT=${_list}
            -D ENV=${KELVANE_TEST_ENV} -D TIMEOUT=${KELVANE_TEST_TIMEOUT} -P ${CMAKE_SOURCE_DIR}/cmake/KelvaneTestList.cmake
    VERBATIM)
  # Until the program is built its list does not exist, and CTest would stop
  # on the missing file instead of running the programs that are built. One
  # entry stands in for the whole program and fails as not built.
  if(NOT EXISTS ${_list})
    file(WRITE ${_list} "add_test([=[${name}.not_built]=] [==[${CMAKE_CURRENT_BINARY_DIR}/${exe}]==])\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_list})
endfunction()
