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
# (tests/capas/espacios_prueba.py checks it and can add it), so the compiler
# itself keeps two files' helpers apart: one file can neither call nor hide a
# name of its batch-mate's.
#
#   david_lotes(<target> <batch size> FUENTES <files...> [SOLOS <files...>])
# Files under SOLOS (their own main(), or options of their own) are compiled
# alone. A changed list regenerates only the batches that changed.
# -DDAVID_LOTES=OFF compiles every file alone.
function(david_lotes objetivo tamano)
  cmake_parse_arguments(PARSE_ARGV 2 L "" "" "FUENTES;SOLOS")
  if(NOT DAVID_LOTES)
    target_sources(${objetivo} PRIVATE ${L_FUENTES})
    return()
  endif()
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
  # Each batched file also compiles alone, with the flags of the program's
  # libraries (where its include paths and definitions come from), in a
  # target that no build makes unless asked for
  # (<target>_por_archivo): so compile_commands.json has every file's own
  # entry for editors and code tools, and building that target shows that
  # every file still compiles by itself.
  set(en_lotes ${L_FUENTES})
  if(L_SOLOS)
    list(REMOVE_ITEM en_lotes ${L_SOLOS})
  endif()
  add_library(${objetivo}_por_archivo OBJECT EXCLUDE_FROM_ALL ${en_lotes})
  target_link_libraries(${objetivo}_por_archivo PRIVATE $<TARGET_PROPERTY:${objetivo},LINK_LIBRARIES>)
endfunction()
