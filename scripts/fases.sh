# Sourced by the scripts that run in phases: `fase <name> <command...>` runs
# a phase, keeping its time and its exit code (which it returns); at the
# script's exit the time of each phase is printed.
FASES=()
fase() {
  local nombre=$1 inicio=$SECONDS codigo=0
  shift
  "$@" || codigo=$?
  FASES+=("$(printf '%-10s %5d s%s' "$nombre" $((SECONDS - inicio)) "$([ "$codigo" -eq 0 ] || echo "  (falló: $codigo)")")")
  return "$codigo"
}
resumen() {
  echo "--- tiempo por fase"
  local f
  for f in "${FASES[@]}"; do echo "$f"; done
  printf '%-10s %5d s\n' total "$SECONDS"
}
trap resumen EXIT
