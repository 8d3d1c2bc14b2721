# Sourced by the build scripts: the compiler cache keys files by paths relative
# to the project's root and ignores the build folder's own path, so a fresh
# clone in another folder (as CI makes) is served by the cache that the
# developer's builds filled.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$(pwd -P)"
  export CCACHE_NOHASHDIR=1
fi
