# The sanitizer build (scripts/sanitizadores.sh, in build-san/): the program's
# code, the fakes and the tests compiled and linked with the address and
# undefined-behaviour sanitizers. Undefined behaviour ends the process as an
# address fault does (no recovery), so a test that meets either fails. Only
# that script sets this option; every other build leaves it off.
option(DAVID_SANITIZADORES "Build with the address and undefined-behaviour sanitizers (scripts/sanitizadores.sh)" OFF)
if(DAVID_SANITIZADORES)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
