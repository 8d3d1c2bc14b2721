# Test programs compiled in batches: one compiler run takes several test files,
# so the heavy headers every test file includes (GoogleTest, the JSON library,
# Qt, QCoro) are parsed and their templates instantiated once per batch instead
# of once per file. That halves the tests' compile time on a two-core machine.
#
# CMake's own unity builds would do the same, but they include each file by its
# absolute path, so a clone in another folder (as CI makes) would miss the
# compiler cache on every batch. These batches name their files relative to
# tests/, which is on every test program's include path.
#
# Each batched file keeps its names in a namespace of its own
# (tests/capas/espacios_prueba.py checks it and can add it), so two files'
# helpers of the same name never meet.
#
#   david_lotes(<target> <batch size> FUENTES <files...> [SOLOS <files...>])
# Files under SOLOS (their own main(), or options of their own) are compiled
# alone. A changed list regenerates only the batches that changed.
function(david_lotes objetivo tamano)
  cmake_parse_arguments(PARSE_ARGV 2 L "" "" "FUENTES;SOLOS")
  set(raiz ${CMAKE_SOURCE_DIR}/tests)
  list(SORT L_FUENTES)
  # Batches are made per top folder (unidad/obs, unidad/agente…): a file added
  # or removed moves only its own folder's batches, and the others keep their
  # cached objects.
  set(carpetas "")
  foreach(fuente IN LISTS L_FUENTES)
    if(fuente IN_LIST L_SOLOS)
      target_sources(${objetivo} PRIVATE ${fuente})
      continue()
    endif()
    file(RELATIVE_PATH relativa ${raiz} ${fuente})
    get_filename_component(carpeta "${relativa}" DIRECTORY)
    string(REGEX MATCH "^[^/]*(/[^/]+)?" carpeta "${carpeta}")
    if(carpeta STREQUAL "")
      set(carpeta raiz)
    endif()
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" carpeta "${carpeta}")
    if(NOT carpeta IN_LIST carpetas)
      list(APPEND carpetas ${carpeta})
      set(de_${carpeta} "")
    endif()
    list(APPEND de_${carpeta} ${relativa})
  endforeach()
  foreach(carpeta IN LISTS carpetas)
    set(numero 0)
    set(cuenta 0)
    set(contenido "")
    set(restantes ${de_${carpeta}})
    list(LENGTH restantes total)
    foreach(relativa IN LISTS restantes)
      string(APPEND contenido "#include \"${relativa}\"\n")
      math(EXPR cuenta "${cuenta} + 1")
      math(EXPR total "${total} - 1")
      if(cuenta EQUAL tamano OR total EQUAL 0)
        math(EXPR numero "${numero} + 1")
        set(salida ${CMAKE_CURRENT_BINARY_DIR}/lotes/${objetivo}_${carpeta}_${numero}.cpp)
        file(CONFIGURE OUTPUT ${salida}
          CONTENT "// A batch of ${objetivo}'s test files, compiled as one (cmake/lotes.cmake).\n${contenido}"
          @ONLY)
        target_sources(${objetivo} PRIVATE ${salida})
        set(contenido "")
        set(cuenta 0)
      endif()
    endforeach()
  endforeach()
  # GCC takes an included .cpp for a header and warns about every type of its
  # unnamed namespace that a coroutine frame holds.
  target_compile_options(${objetivo} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # The files themselves stay in the target for editors, compiled only through
  # their batch.
  set(en_lotes ${L_FUENTES})
  if(L_SOLOS)
    list(REMOVE_ITEM en_lotes ${L_SOLOS})
  endif()
  set_source_files_properties(${en_lotes} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${objetivo} PRIVATE ${en_lotes})
endfunction()
