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

# The core in batches as well. Its files keep their helpers in unnamed
# namespaces, so which files may share a batch is worked out from what each
# file defines for itself and what the others call (cmake/lotes_nucleo.py).
# The split is made when CMake configures; before the core compiles, the build
# checks it still holds for today's sources and, when it does not, stops and
# configures again. Files with options of their own, or that Qt's moc reads,
# are compiled alone. Without Python every file is compiled alone.
#
#   david_lotes_nucleo(<target> <batch size> RAIZ <folder> FUENTES <files...>)
function(david_lotes_nucleo objetivo tamano)
  cmake_parse_arguments(PARSE_ARGV 2 L "" "RAIZ" "FUENTES")
  get_filename_component(L_RAIZ "${L_RAIZ}" ABSOLUTE)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  set(relativas "")
  foreach(fuente IN LISTS L_FUENTES)
    file(RELATIVE_PATH relativa ${L_RAIZ} ${fuente})
    get_source_file_property(definiciones ${fuente} COMPILE_DEFINITIONS)
    get_source_file_property(opciones ${fuente} COMPILE_OPTIONS)
    if(definiciones OR opciones)
      continue()
    endif()
    list(APPEND relativas ${relativa})
  endforeach()
  set(guion ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lotes_nucleo.py)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${guion} ${L_RAIZ} ${tamano} ${relativas}
    OUTPUT_VARIABLE reparto RESULT_VARIABLE codigo)
  if(NOT codigo EQUAL 0)
    message(FATAL_ERROR "cmake/lotes_nucleo.py no pudo repartir el núcleo en lotes")
  endif()
  set(lista ${CMAKE_CURRENT_BINARY_DIR}/lotes/${objetivo}.txt)
  file(CONFIGURE OUTPUT ${lista} CONTENT "${reparto}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lista} ${guion})
  string(REPLACE "\n" ";" lineas "${reparto}")
  foreach(linea IN LISTS lineas)
    if(linea STREQUAL "" OR linea MATCHES "^SOLO ")
      continue()
    endif()
    string(REGEX MATCH "^[^ ]+" nombre "${linea}")
    string(REGEX REPLACE "^[^ ]+ " "" miembros "${linea}")
    string(REPLACE "," ";" miembros "${miembros}")
    set(contenido "")
    foreach(relativa IN LISTS miembros)
      string(APPEND contenido "#include \"${relativa}\"\n")
      set_source_files_properties(${L_RAIZ}/${relativa} PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
    set(salida ${CMAKE_CURRENT_BINARY_DIR}/lotes/${objetivo}_${nombre}.cpp)
    file(CONFIGURE OUTPUT ${salida}
      CONTENT "// A batch of ${objetivo}'s files, compiled as one (cmake/lotes.cmake).\n${contenido}"
      @ONLY)
    target_sources(${objetivo} PRIVATE ${salida})
  endforeach()
  target_compile_options(${objetivo} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # The check before each build of the core whose sources changed.
  file(GLOB_RECURSE cabeceras CONFIGURE_DEPENDS ${L_RAIZ}/*.hpp ${L_RAIZ}/*.h)
  set(marca ${CMAKE_CURRENT_BINARY_DIR}/lotes/${objetivo}.comprobado)
  add_custom_command(OUTPUT ${marca}
    COMMAND ${Python3_EXECUTABLE} ${guion} ${L_RAIZ} ${tamano} --igual-que ${lista} ${relativas}
    COMMAND ${CMAKE_COMMAND} -E touch ${marca}
    DEPENDS ${guion} ${L_FUENTES} ${cabeceras}
    COMMENT "Comprobando los lotes de ${objetivo}"
    VERBATIM)
  add_custom_target(${objetivo}_lotes DEPENDS ${marca})
  add_dependencies(${objetivo} ${objetivo}_lotes)
endfunction()
