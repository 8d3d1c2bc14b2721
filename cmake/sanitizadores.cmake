# The sanitizer build (scripts/sanitizadores.sh, in build-san/): the program's
# code, the fakes and the tests compiled and linked with the address and
# undefined-behaviour sanitizers. Undefined behaviour ends the process as an
# address fault does, so a test that meets either fails. A null reference is
# reported and then ends the process too (the run sets halt_on_error): only
# so can a report be suppressed, and Qt's own headers bind one whenever a
# private signal (QTimer::timeout) reaches a slot that takes its arguments
# (scripts/sanitizadores_ub.supp). Only that script sets this option; every
# other build leaves it off.
option(DAVID_SANITIZADORES "Build with the address and undefined-behaviour sanitizers (scripts/sanitizadores.sh)" OFF)
if(DAVID_SANITIZADORES)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize-recover=null -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
