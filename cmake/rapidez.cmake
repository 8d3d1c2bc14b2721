# Build speed. A cold build on a two-core machine has to fit, with the tests,
# well inside CI's time.
#
# Precompiled headers were tried and left out: the heavy headers (the JSON
# library, Qt, QCoro, GoogleTest) make a 100-185 MB precompiled header, and on
# the virtual machines we build on loading it costs about as much processor
# time as parsing the headers (1.19x the time over a sample of the core's
# files, 3x for a small one; measured again with each core file compiled on
# its own: 0.96x over 29 files, a small file still 3x). Most of a core file's
# time goes into optimising the templates it instantiates, which a
# precompiled header does not save.

# 1. The compiler cache, in its default (direct) mode. Not in depend mode:
#    there it no longer keys a file that uses __FILE__ by its path, so a clone
#    in another folder got objects naming the first clone's files, and the
#    panic report, which names a line only in our own sources, named none.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# 2. A faster linker where Debian has one (mold, else lld); the system's
#    linker otherwise.
if(NOT CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(DAVID_MOLD mold)
  find_program(DAVID_LLD ld.lld)
  if(DAVID_MOLD)
    add_link_options(-fuse-ld=mold)
  elseif(DAVID_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# 3. The test build (scripts/compilar.sh, which the test run and CI use)
#    compiles the program's own code at -O1 in place of -O2: the optimiser's
#    work on the templates every file instantiates (the JSON library, QCoro,
#    Qt) is most of a file's time, and -O1 takes a sixth less of it (measured
#    over 14 core files: 289 s at -O2, 243 s at -O1). What a streamer runs
#    (scripts/arrancar.sh, any plain configure) keeps -O2.
option(DAVID_O1_PRUEBAS "Compile the program's code at -O1 instead of -O2 (the test build)" OFF)
if(DAVID_O1_PRUEBAS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(REPLACE "-O2" "-O1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
endif()

# 4. Light debug information (-g1): functions and line tables, which is all
#    the panic report reads (it names the file, line and inlined callers the
#    same as with full information), without the local variables that take a
#    third of an optimised file's compile time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("$<$<CONFIG:RelWithDebInfo>:-g1>")
endif()
