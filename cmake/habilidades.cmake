# The program's own skill documents (datos/habilidades/NN-name.md, NN giving
# their fixed order) compiled into the core as raw string literals, so that
# they travel inside the program and a changed document rebuilds it.
# DAVID_RAIZ: the project's root, for a project of its own (the fuzz targets)
# that builds from these sources.
if(NOT DEFINED DAVID_RAIZ)
  set(DAVID_RAIZ ${CMAKE_SOURCE_DIR})
endif()
file(GLOB DAVID_HABILIDADES CONFIGURE_DEPENDS ${DAVID_RAIZ}/datos/habilidades/*.md)
list(SORT DAVID_HABILIDADES)
set(_habilidades "// Generated from datos/habilidades/*.md: edit those.\n")
foreach(_archivo IN LISTS DAVID_HABILIDADES)
  file(READ ${_archivo} _documento)
  string(APPEND _habilidades "R\"david_md(${_documento})david_md\",\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generado/agente/habilidades_incluidas.inc CONTENT "${_habilidades}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DAVID_HABILIDADES})
