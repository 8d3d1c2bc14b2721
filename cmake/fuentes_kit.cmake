# The kit's fonts (datos/fuentes_kit/<id>.woff, made by scripts/fuentes_kit.py
# from Debian's free fonts) compiled into the core as byte arrays: a kit page
# embeds them, and the program never fetches a font.
if(NOT DEFINED DAVID_RAIZ)
  set(DAVID_RAIZ ${CMAKE_SOURCE_DIR})
endif()
set(_ids_fuentes teko saira-black saira-bold russo orbitron audiowide exo2 exo2-cursiva
    rajdhani-bold rajdhani-semibold sharetech lilita fredoka mrdafoe)
set(_texto_fuentes "// Generated from datos/fuentes_kit/*.woff: run scripts/fuentes_kit.py to change them.\n")
foreach(_id IN LISTS _ids_fuentes)
  set(_archivo ${DAVID_RAIZ}/datos/fuentes_kit/${_id}.woff)
  file(READ ${_archivo} _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REPLACE "-" "_" _nombre "${_id}")
  string(APPEND _texto_fuentes "alignas(4) const unsigned char woff_${_nombre}[] = {${_bytes}};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_archivo})
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generado/estudio/a_medida/fuentes_kit.inc CONTENT "${_texto_fuentes}")
