# Runs `npm test` in the front end once its packages are installed as
# package-lock.json pins them (the build's `npm ci` writes the stamp below).
set(SELLO ${FRONTEND}/node_modules/.package-lock.json)
if(NOT EXISTS ${SELLO} OR ${FRONTEND}/package-lock.json IS_NEWER_THAN ${SELLO})
  message(FATAL_ERROR "frontend/node_modules is missing or older than package-lock.json: build first (bash scripts/compilar.sh runs npm ci)")
endif()
execute_process(COMMAND ${NPM} test WORKING_DIRECTORY ${FRONTEND} RESULT_VARIABLE resultado)
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "npm test failed (${resultado})")
endif()
