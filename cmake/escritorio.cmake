# The desktop program `david`: the Widgets/WebEngine shell around david_nucleo,
# with the front end built by Vite and embedded into the binary.

find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets WebChannel)
find_program(DAVID_NPM npm REQUIRED)
find_program(DAVID_NODE node REQUIRED)

set(DAVID_FRONTEND ${CMAKE_SOURCE_DIR}/frontend)
set(DAVID_FRONTEND_DIST ${CMAKE_BINARY_DIR}/frontend/dist)
set(DAVID_GENERADO ${CMAKE_BINARY_DIR}/generado)
file(MAKE_DIRECTORY ${DAVID_GENERADO} ${CMAKE_BINARY_DIR}/frontend)

# 1. The front end's packages, exactly as package-lock.json pins them. Runs again
#    only when the lock changes; afterwards the build needs no network.
add_custom_command(
  OUTPUT ${DAVID_FRONTEND}/node_modules/.package-lock.json
  COMMAND ${DAVID_NPM} ci --no-audit --no-fund --loglevel=error
  DEPENDS ${DAVID_FRONTEND}/package.json ${DAVID_FRONTEND}/package-lock.json
  WORKING_DIRECTORY ${DAVID_FRONTEND}
  COMMENT "Front end: npm ci"
  VERBATIM)

# 2. Type check and Vite build into the build folder.
file(GLOB_RECURSE DAVID_FRONTEND_FUENTES CONFIGURE_DEPENDS
  ${DAVID_FRONTEND}/src/*  ${DAVID_FRONTEND}/public/*)
set(DAVID_FRONTEND_SELLO ${CMAKE_BINARY_DIR}/frontend/dist.sello)
add_custom_command(
  OUTPUT ${DAVID_FRONTEND_SELLO}
  COMMAND ${DAVID_NODE} node_modules/typescript/bin/tsc --noEmit -p tsconfig.json
  COMMAND ${DAVID_NODE} node_modules/vite/bin/vite.js build --logLevel warn --outDir ${DAVID_FRONTEND_DIST} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E touch ${DAVID_FRONTEND_SELLO}
  DEPENDS ${DAVID_FRONTEND}/node_modules/.package-lock.json ${DAVID_FRONTEND_FUENTES}
          ${DAVID_FRONTEND}/index.html ${DAVID_FRONTEND}/vite.config.ts ${DAVID_FRONTEND}/tsconfig.json
  WORKING_DIRECTORY ${DAVID_FRONTEND}
  COMMENT "Front end: tsc + vite build"
  VERBATIM)

# 3. The embedding tool, built for the host, and the table it writes.
add_executable(incrustar_frontend ${CMAKE_SOURCE_DIR}/cmake/incrustar_frontend.cpp)
target_link_libraries(incrustar_frontend PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)
set(DAVID_ACTIVOS_CPP ${DAVID_GENERADO}/activos_incrustados.cpp)
add_custom_command(
  OUTPUT ${DAVID_ACTIVOS_CPP}
  COMMAND incrustar_frontend ${DAVID_FRONTEND_DIST} ${DAVID_ACTIVOS_CPP}
  DEPENDS incrustar_frontend ${DAVID_FRONTEND_SELLO}
  COMMENT "Front end: embedding dist/"
  VERBATIM)
add_library(david_activos STATIC ${DAVID_ACTIVOS_CPP})
target_link_libraries(david_activos PUBLIC david_nucleo)

# 4. The program.
file(GLOB_RECURSE ESCRITORIO_FUENTES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER ESCRITORIO_FUENTES INCLUDE REGEX "/escritorio/[^/]*\\.cpp$")
add_executable(david ${CMAKE_SOURCE_DIR}/src/main.cpp ${ESCRITORIO_FUENTES})
qt_add_resources(david puente
  PREFIX /puente
  BASE ${CMAKE_SOURCE_DIR}/src/lib/escritorio/puente
  FILES
    ${CMAKE_SOURCE_DIR}/src/lib/escritorio/puente/puerta.js
    ${CMAKE_SOURCE_DIR}/src/lib/escritorio/puente/nucleo.js
    ${CMAKE_SOURCE_DIR}/src/lib/escritorio/puente/notificacion.js
    ${CMAKE_SOURCE_DIR}/src/lib/escritorio/puente/abridor.js
    ${CMAKE_SOURCE_DIR}/src/lib/escritorio/puente/proceso.js
    ${CMAKE_SOURCE_DIR}/src/lib/escritorio/puente/actualizador.js)
target_link_libraries(david PRIVATE david_nucleo david_activos
  Qt6::Widgets Qt6::WebEngineWidgets Qt6::WebChannel)
