# The design pages' behaviour script (src/estudio/disenos/comportamiento.js)
# compiled into the core as a raw string literal: it stays a plain script file
# that the front end's tests can run, and a changed script rebuilds the core.
if(NOT DEFINED DAVID_RAIZ)
  set(DAVID_RAIZ ${CMAKE_SOURCE_DIR})
endif()
set(_guion ${DAVID_RAIZ}/src/estudio/disenos/comportamiento.js)
file(READ ${_guion} _texto_guion)
string(FIND "${_texto_guion}" ")david_js\"" _cierre_guion)
if(NOT _cierre_guion EQUAL -1)
  message(FATAL_ERROR "comportamiento.js holds the raw string's closing sequence")
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generado/estudio/disenos/comportamiento.inc
  CONTENT "// Generated from src/estudio/disenos/comportamiento.js: edit that.\nR\"david_js(${_texto_guion})david_js\"\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_guion})
