# Sourced by tests/e2e/lib.sh: the real program started with the fault library in it
# (tests/faults: faults-launch.exe loads faults.dll before the program's own code runs), and what
# the library's log says. Uses lib.sh's session and waits.
#
# KDL_FAULTS_LAUNCH  faults-launch.exe (default build/windows/tests/faults/faults-launch.exe)
# KDL_PROGRAM_DEBUG  the program's debug information, for naming call sites
#                    (default build/windows/ProjectKDL2.debug)

: "${KDL_FAULTS_LAUNCH:=$e2e_root/build/windows/tests/faults/faults-launch.exe}"
: "${KDL_PROGRAM_DEBUG:=$e2e_root/build/windows/ProjectKDL2.debug}"
FAULTS_LOG=""
faults_runs=0

# faults_winpath PATH — the Windows name of a Unix path (drive Z: is the Unix root).
faults_winpath() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# faults_start_program EXE DIR LINE... — starts EXE as e2e_start_program does (DIR empty: a fresh
# folder), with the library in it and LINEs as its case (see tests/faults/FaultsDll.cpp:
# "landmark F SITE N", "fault F SITE N once|lasting", "record"). Sets FAULTS_LOG to the library's
# log; E2E_PID is the launcher's, whose exit code is the program's.
faults_start_program() {
  local exe=$1 dir=${2:-}
  shift 2
  [ -n "$e2e_state" ] || e2e_fail "faults_start_program before e2e_start_session"
  [ -f "$KDL_FAULTS_LAUNCH" ] || e2e_fail "no fault launcher at $KDL_FAULTS_LAUNCH"
  faults_runs=$((faults_runs + 1))
  local case=$e2e_state/faults$faults_runs.case
  FAULTS_LOG=$e2e_state/faults$faults_runs.log
  : >"$FAULTS_LOG"
  { printf '%s\n' "$@"; printf 'log %s\n' "$(faults_winpath "$FAULTS_LOG")"; } >"$case"
  e2e_start_program "$KDL_FAULTS_LAUNCH" "$dir" "$(faults_winpath "$case")" "$(faults_winpath "$exe")"
  e2e_until 60 "the fault library in the program" grep -q '^base' "$FAULTS_LOG"
}

# faults_failures [FUNCTION] — how many calls the library made fail so far (of FUNCTION only).
faults_failures() {
  awk -F'\t' -v f="${1:-}" '$1 == "call" && $7 == "failed" && (f == "" || $2 == f) { n++ } END { print n + 0 }' "$FAULTS_LOG"
}

# faults_wait_failure FUNCTION [TIMEOUT] — until the library has made a call of FUNCTION fail.
faults_wait_failure() {
  e2e_until "${2:-20}" "a failed call of $1" faults_failed_yet "$1"
}
faults_failed_yet() { (($(faults_failures "$1") > 0)); }

# faults_site_names < SITES — for each site on standard input (an offset into the program, as the
# log gives it, one a line), a line SITE<TAB>"function at file:line", the functions it is inlined
# into following " < ". One pass over the debug information for all of them: a record's thousands
# of sites cost what one costs.
faults_site_names() {
  local base sites
  base=$(x86_64-w64-mingw32-objdump -p "$KDL_PROGRAM_DEBUG" | awk '$1 == "ImageBase" { print $2 }')
  [ -n "$base" ] || { echo "faults: no image base in $KDL_PROGRAM_DEBUG" >&2; return 1; }
  sites=$(mktemp) || return 1
  grep . >"$sites"
  # The return address less one: the call instruction itself. addr2line answers in the order
  # asked, each answer opening with its address.
  local s
  while IFS= read -r s; do printf '0x%x\n' $((16#$base + s - 1)); done <"$sites" |
    x86_64-w64-mingw32-addr2line -a -f -C -i -p -e "$KDL_PROGRAM_DEBUG" |
    awk -v sites="$sites" '
      /^0x[0-9a-f]*: / { flush(); getline site <sites; name = substr($0, index($0, ": ") + 2); next }
      { sub(/^ \(inlined by\) /, ""); name = name " < " $0 }
      function flush() { if (site != "") print site "\t" name }
      END { flush() }' | sed 's| at \./| at |g'
  local code=${PIPESTATUS[1]}
  rm -f "$sites"
  return "$code"
}
