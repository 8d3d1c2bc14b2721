# Build speed. A cold build on a two-core machine has to fit, with the tests,
# well inside CI's time; most of a file's compile time goes into parsing the
# same heavy headers (the JSON library, Qt, QCoro, GoogleTest) again and again,
# and the many test programs spend their link time in the system linker.

# 1. The compiler cache. Files that use a precompiled header are cached only
#    when ccache may ignore the header's time stamps and the macros defined
#    before it; GCC then has to leave a mark of the header in its preprocessed
#    output (-fpch-preprocess) so that the cache key still covers its contents.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    ${CCACHE_PROGRAM})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  endif()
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

# 3. Precompiled headers: one per set of compile flags. The program's own code
#    and the test code build with different optimisation, so each gets its own
#    and the targets of the same kind reuse it.
#    CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them (to check that
#    every file still includes what it uses).
set(DAVID_PCH_NUCLEO
  <algorithm> <array> <chrono> <cstdint> <filesystem> <functional> <map> <memory>
  <optional> <string> <string_view> <utility> <variant> <vector>
  <nlohmann/json.hpp>
  <QByteArray> <QObject> <QString> <QTimer> <QCoroTask>)
set(DAVID_PCH_PRUEBAS ${DAVID_PCH_NUCLEO} <gtest/gtest.h> <gmock/gmock.h>)
