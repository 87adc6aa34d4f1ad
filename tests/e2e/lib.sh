# Sourced by the e2e test scripts (bash, with or without `set -euo pipefail`): one Wine session on
# a virtual screen of its own, the program under test in it, and ways to look at it from outside
# (tools/probe) and to press its keys and buttons (xdotool).
#
# Timeouts here are in seconds and generous: a wait ends as soon as its condition holds, so a long
# deadline only costs time when the test fails anyway. Nothing here sleeps to let things settle;
# every wait polls for the thing it waits for. Failures end the script through e2e_fail,
# which prints what the screen held at that moment. Call the e2e_start_* functions from the
# script's own shell, not inside $(...): they start processes the script must wait for.
#
# The library owns the EXIT trap: put a script's own clean-up in e2e_at_exit.
#
# KDL_WINE_TEMPLATE  prepared prefix to copy (default build/windows/wine/template)
# KDL_PROBE          probe.exe (default build/windows/tools/probe/probe.exe)
# KDL_KEEP_PREFIX    keep the run's prefix and the program's log for a look afterwards
# KDL_WINE_UNMANAGED 1 by default here (see tools/wine-session); 0 for Wine's usual managed windows
# KDL_DEADLINE       seconds the whole test may take, counted from KDL_TEST_START (when lib.sh was
#                    first sourced in the test): past it the test fails, saying what it was waiting
#                    for, before anything outside it has to stop it
# KDL_FAILED         where a failed test leaves its evidence, a folder each (default
#                    build/windows/failed): the session's files (the program's and Wine's output,
#                    the fault library's log and case, the probe's last answers, a screenshot)
# KDL_TEST_NAME      that folder's name (default: the script's)

e2e_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tools/wine-session
. "$e2e_root/tools/wine-session"

: "${KDL_PROBE:=$e2e_root/build/windows/tools/probe/probe.exe}"
E2E_LOCALE=en_US.UTF-8
E2E_SCREEN=""
E2E_DIR=""
E2E_PID=""
E2E_LOG=""
e2e_state=""
e2e_runner_pid=""
e2e_runs=0
e2e_failing=""
e2e_exit_hooks=()
e2e_keep=""
e2e_watchdog_pid=""
e2e_probe_pid=""
e2e_probe_in=""
e2e_probe_out=""
e2e_probe_asked=0
if [ -z "${KDL_TEST_START:-}" ]; then
  printf -v KDL_TEST_START '%(%s)T' -1
  export KDL_TEST_START
fi

# e2e_start_session [WxHxD] [LOCALE] — fresh prefix, own Xvfb, Wine session; ended at exit.
e2e_start_session() {
  E2E_SCREEN=${1:-1024x768x24}
  E2E_LOCALE=${2:-en_US.UTF-8}
  trap 'e2e_end_session $?' EXIT
  # Without these the EXIT trap would not run when CTest or a user stops the test.
  trap 'exit 130' INT
  trap e2e_stopped TERM
  e2e_state=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX") || exit 1
  e2e_step "a Wine session on a $E2E_SCREEN screen"
  KDL_WINE_LOG=$e2e_state/wine.log KDL_WINE_UNMANAGED=${KDL_WINE_UNMANAGED:-1} \
    wine_session_start "$E2E_SCREEN" "$E2E_LOCALE" || e2e_fail "no Wine session on a $E2E_SCREEN screen"
  echo "e2e: session on display $DISPLAY, screen $E2E_SCREEN, locale $E2E_LOCALE"
  e2e_probe_serve
  [ -z "${KDL_DEADLINE:-}" ] || e2e_watchdog
}

# The session's probe (tools/probe serve): one Wine process that answers every e2e_probe of the
# test, through two FIFOs held open both ways (an open never waits for the other end, and a
# question never waits on a server that has gone: see e2e_probe).
e2e_probe_serve() {
  local dir=$e2e_state/probe
  mkdir -p "$dir" && mkfifo "$dir/in" "$dir/out" || e2e_fail "no FIFOs for the probe"
  exec {e2e_probe_in}<>"$dir/in" {e2e_probe_out}<>"$dir/out"
  env LC_ALL="$E2E_LOCALE" wine "$KDL_PROBE" serve <&"$e2e_probe_in" >&"$e2e_probe_out" 2>>"$dir/errors" \
    {e2e_probe_in}<&- {e2e_probe_out}<&- &
  e2e_probe_pid=$!
}

# e2e_probe_restart — a new server: for the answers that a process takes once, at its start (the
# system dpi, as on Windows), after the test has changed them.
e2e_probe_restart() {
  e2e_probe_stop
  if [ -n "$e2e_probe_pid" ]; then
    kill "$e2e_probe_pid" 2>/dev/null || true
    wait "$e2e_probe_pid" 2>/dev/null || true
  fi
  e2e_probe_pid=""
  rm -rf "$e2e_state/probe"
  e2e_probe_serve
}
e2e_probe_stop() {
  [ -n "$e2e_probe_in" ] || return 0
  exec {e2e_probe_in}>&- {e2e_probe_out}<&-
  e2e_probe_in="" e2e_probe_out=""
}

# e2e_step WHAT — what the test waits for now: what a deadline that runs out names.
e2e_step() {
  [ -z "$e2e_state" ] || printf '%s\n' "$1" >"$e2e_state/step"
}

# The deadline's watch, beside the session's shell: when the test's time runs out it says what the
# test was waiting for, keeps what the screen shows, and stops the shell, whose trap keeps the
# evidence and ends the session. (The shell takes the signal once its current command, a bounded
# wait at most, returns.)
e2e_watchdog() {
  local owner=$BASHPID end=$((KDL_TEST_START + KDL_DEADLINE))
  (
    trap - EXIT INT TERM
    now=0
    while kill -0 "$owner" 2>/dev/null; do
      printf -v now '%(%s)T' -1
      ((now < end)) || break
      # Not holding the test's output open: CTest waits for that to close.
      sleep 1 >/dev/null 2>&1
    done
    kill -0 "$owner" 2>/dev/null || exit 0
    echo "e2e: FAIL: not done within its $KDL_DEADLINE s; waiting for: $(cat "$e2e_state/step" 2>/dev/null || echo nothing yet)" >&2
    : >"$e2e_state/overran"
    import -window root "$e2e_state/overran.png" 2>/dev/null
    e2e_probe windows >"$e2e_state/overran-windows.txt" 2>&1
    kill -TERM "$owner" 2>/dev/null
  ) </dev/null &
  e2e_watchdog_pid=$!
}

# TERM: from the deadline's watch (which has said why) or from outside.
e2e_stopped() {
  [ -f "$e2e_state/overran" ] || echo "e2e: FAIL: stopped from outside; waiting for: $(cat "$e2e_state/step" 2>/dev/null || echo nothing yet)" >&2
  e2e_keep=1
  exit 143
}

# e2e_at_exit COMMAND — runs COMMAND (through eval) when the session ends, before Wine is stopped.
e2e_at_exit() {
  e2e_exit_hooks+=("$1")
}

# e2e_end_session [STATUS] — stops the program, Wine and Xvfb and removes what the session made (the
# trap calls it with the script's exit status, a failure keeping the session's files under
# KDL_FAILED; a script may call it early).
e2e_end_session() {
  local status=${1:-0} hook
  # A probe still starting when the session's server is ended would start a server of its own in
  # the prefix, which then writes there while the prefix is removed: an answer says it is up, and
  # then it ends with the session.
  if [ -n "$e2e_probe_in" ] && [ ! -e "$e2e_state/probe/up" ] && kill -0 "$e2e_probe_pid" 2>/dev/null; then
    e2e_probe dpi >/dev/null 2>&1 || true
  fi
  e2e_probe_stop
  if [ -n "$e2e_watchdog_pid" ]; then
    kill "$e2e_watchdog_pid" 2>/dev/null || true
    wait "$e2e_watchdog_pid" 2>/dev/null || true
    e2e_watchdog_pid=""
  fi
  for hook in "${e2e_exit_hooks[@]}"; do eval "$hook" || true; done
  e2e_exit_hooks=()
  # The probe's server ends at the close of its FIFOs; one still starting (a session ended at once)
  # may never hear of it, and would start a Wine server of its own once the session's is gone.
  if [ -n "$e2e_probe_pid" ]; then
    local waited=0
    while kill -0 "$e2e_probe_pid" 2>/dev/null && ((waited++ < 20)); do sleep 0.1; done
    { kill -KILL "$e2e_probe_pid" && wait "$e2e_probe_pid"; } 2>/dev/null || true
    e2e_probe_pid=""
  fi
  # wineserver -k ends every Wine process of the prefix, the program included; the kill by process
  # id is for a program that Wine failed to end.
  wine_session_stop
  if [ -n "$E2E_PID" ] && [ ! -f "$e2e_state/run$e2e_runs.exit" ]; then
    kill -KILL "$E2E_PID" 2>/dev/null || true
  fi
  if [ -n "$e2e_runner_pid" ]; then wait "$e2e_runner_pid" 2>/dev/null || true; fi
  if [ -n "$e2e_probe_pid" ]; then wait "$e2e_probe_pid" 2>/dev/null || true; fi
  E2E_PID="" e2e_runner_pid="" e2e_probe_pid=""
  if [ -n "$e2e_state" ] && { ((status != 0)) || [ -n "$e2e_keep" ]; }; then
    e2e_keep_evidence
  fi
  e2e_keep=""
  if [ -n "$e2e_state" ]; then
    if [ -n "${KDL_KEEP_PREFIX:-}" ]; then
      echo "e2e: kept $e2e_state" >&2
    else
      rm -rf "$e2e_state"
    fi
  fi
  e2e_state=""
}

# The session's files into a folder of their own under KDL_FAILED, named in the output; pictures
# beyond a few megabytes are left out (a full-screen capture is 3 MB, and its size is in the list).
e2e_keep_evidence() {
  local failed=${KDL_FAILED:-$e2e_root/build/windows/failed} name dir n=1
  name=${KDL_TEST_NAME:-$(basename "$0")}${e2e_evidence_name:+-$e2e_evidence_name}
  name=$(printf '%s' "$name" | tr -c 'A-Za-z0-9_.@#=+-' '_' | cut -c1-120)
  dir=$failed/$name
  while [ -e "$dir" ]; do n=$((n + 1)) dir=$failed/$name-$n; done
  mkdir -p "$dir" || return 0
  (cd "$e2e_state" && find . -type f -size -8M -exec cp --parents {} "$dir/" \; && find . -type f -exec ls -l {} + >"$dir/files.txt") 2>/dev/null
  echo "e2e: evidence kept in $dir" >&2
}

# e2e_start_program EXE [DIR [ARGS...]] — starts EXE in the background with DIR as its current
# folder (default: a fresh empty one); sets E2E_DIR, E2E_PID (the program's Wine process), E2E_LOG.
e2e_start_program() {
  local exe=$1 dir=${2:-}
  shift $(($# < 2 ? $# : 2))
  [ -n "$e2e_state" ] || e2e_fail "e2e_start_program before e2e_start_session"
  [ -f "$exe" ] || e2e_fail "no program at $exe"
  # The program starts in DIR, where a relative path would no longer lead to it.
  exe=$(realpath "$exe")
  if [ -z "$dir" ]; then dir=$(mktemp -d "$e2e_state/dir.XXXXXX") || e2e_fail "no folder"; fi
  export E2E_DIR=$dir
  e2e_runs=$((e2e_runs + 1))
  local run=$e2e_state/run$e2e_runs
  E2E_LOG=$run.log
  # The subshell is there to record the exit code in a file, which a poll with a deadline can look
  # for; `wait` itself cannot be given one. `wine` execs the program's loader, so the pid of the
  # background job is the program's process.
  (
    set +e
    cd "$dir" || exit 1
    env LC_ALL="$E2E_LOCALE" wine "$exe" "$@" </dev/null >"$E2E_LOG" 2>&1 &
    echo $! >"$run.pid"
    wait $!
    echo $? >"$run.exit.new"
    mv "$run.exit.new" "$run.exit"
  ) &
  e2e_runner_pid=$!
  local deadline=$((SECONDS + 20))
  until [ -s "$run.pid" ] || ! kill -0 "$e2e_runner_pid" 2>/dev/null || ((SECONDS >= deadline)); do
    sleep 0.01
  done
  E2E_PID=$(cat "$run.pid" 2>/dev/null) || e2e_fail "the program did not start"
  echo "e2e: started $(basename "$exe") in $dir, pid $E2E_PID"
}

# e2e_wait_exit [TIMEOUT] — waits for the program to end; prints its exit code.
e2e_wait_exit() {
  local timeout=${1:-20} run=$e2e_state/run$e2e_runs
  ((e2e_runs > 0)) || e2e_fail "e2e_wait_exit before e2e_start_program"
  e2e_step "the program's end, for $timeout s"
  local deadline=$((SECONDS + timeout))
  until [ -f "$run.exit" ]; do
    ((SECONDS < deadline)) || e2e_fail "the program is still running after $timeout s"
    sleep 0.05
  done
  wait "$e2e_runner_pid" 2>/dev/null || true
  E2E_PID="" e2e_runner_pid=""
  cat "$run.exit"
}

# (Used by e2e_probe.) Wine reads a command line in the code page of the Unix locale, which is garbage for non-ASCII
# when glibc lacks the locale (as it lacks ru_RU.UTF-8 here): such characters and the backslash go
# to the probe as \uXXXX, which it reads back.
e2e_probe_arg() {
  local hex unit char out=""
  hex=$(printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE | od -An -v -tx1 | tr -d ' \n')
  while [ -n "$hex" ]; do
    unit=${hex:0:4}
    hex=${hex:4}
    if ((16#$unit >= 0x20 && 16#$unit < 0x7f && 16#$unit != 0x5c)); then
      # shellcheck disable=SC2059 # the format is the \xHH escape that makes the character
      printf -v char "\\x${unit:2}"
      out+=$char
    else
      out+="\\u$unit"
    fi
  done
  printf '%s' "$out"
}

# e2e_probe ARGS... — asks tools/probe in the session; its output and exit code are the probe's.
# The session's server answers (e2e_probe_serve), one question at a time (a lock for the subshells
# that share it), each answer known by the question's own mark; where there is none, or it has
# gone, a probe of its own. Its own waits are bounded by what they are given; a probe that gives no
# answer within a minute is stopped, with exit code 124 and a message.
e2e_probe() {
  if [ -z "$e2e_probe_in" ] || ! kill -0 "$e2e_probe_pid" 2>/dev/null; then
    e2e_probe_apart "$@"
    return
  fi
  e2e_probe_asked=$((e2e_probe_asked + 1))
  local mark=$BASHPID.$e2e_probe_asked.$RANDOM line a reply code="" answer=()
  line=$mark
  for a in "$@"; do
    a=${a//\\/\\\\}
    a=${a//$'\t'/\\t}
    line+=$'\t'${a//$'\n'/\\n}
  done
  {
    flock 9 || true
    printf '%s\n' "$line" >&"$e2e_probe_in"
    while IFS= read -r -t 60 -u "$e2e_probe_out" reply; do
      case $reply in
        $'\x1f'"$mark "*) code=${reply##* }; break ;;
        # What a question before this one left, whose asker went away without its answer.
        $'\x1f'*) answer=() ;;
        *) answer+=("$reply") ;;
      esac
    done
  } 9>"$e2e_state/probe/lock"
  if [ -n "$code" ]; then
    : >"$e2e_state/probe/up"
  else
    echo "e2e: the probe gave no answer to \"$*\" within 60 s; it is stopped" >&2
    kill "$e2e_probe_pid" 2>/dev/null || true
    return 124
  fi
  for reply in "${answer[@]}"; do
    if [[ $reply == $'\x1e'* ]]; then printf '%s\n' "${reply#$'\x1e'}" >&2; else printf '%s\n' "$reply"; fi
  done
  return "$code"
}

# e2e_probe_apart ARGS... — the same question to a probe process of its own: for a question that
# waits long while the test asks others (one that runs in the background).
e2e_probe_apart() {
  local args=() a code=0
  for a in "$@"; do args+=("$(e2e_probe_arg "$a")"); done
  env LC_ALL="$E2E_LOCALE" timeout -k 5 60 wine "$KDL_PROBE" "${args[@]}" </dev/null || code=$?
  ((code != 124)) || echo "e2e: the probe gave no answer to \"$*\" within 60 s" >&2
  return "$code"
}

# e2e_wait_window CAPTION [TIMEOUT] — until a window with that caption is visible.
# e2e_wait_hidden CAPTION [TIMEOUT] — until windows with that caption exist and none is visible.
# e2e_wait_gone CAPTION [TIMEOUT] — until no window has that caption.
# The probe answers 1 when the state did not come about; any other failure (a probe that could not
# run or crashed, with no answer at all) is told apart in the message.
e2e_wait_state() {
  local caption=$1 state=$2 timeout=${3:-20} out code=0
  e2e_step "window \"$caption\" $state, for $timeout s"
  out=$(e2e_probe wait "$caption" "$state" $((timeout * 1000))) || code=$?
  ((code == 0)) && return 0
  ((code == 1)) || e2e_fail "no answer from the probe waiting for window \"$caption\" to be $state (exit code $code)"
  e2e_fail "window \"$caption\" not $state after $timeout s (it is ${out%%$'\t'*})"
}
e2e_wait_window() { e2e_wait_state "$1" visible "${2:-20}"; }
e2e_wait_hidden() { e2e_wait_state "$1" hidden "${2:-20}"; }
e2e_wait_gone() { e2e_wait_state "$1" gone "${2:-20}"; }

# The fields of each kind of line the probe writes, in order (see tools/probe/probe.cpp).
declare -A e2e_layouts=(
  [window]="hwnd pid class visible caption rect client owner exstyle style"
  [wait]="state hwnd pid class visible caption rect client owner exstyle style"
  [child]="hwnd class id visible text rect parent style"
  [focus]="hwnd class id visible text rect parent style top-caption"
  [msgbox]="hwnd pid caption text owner owner-caption"
  [box]="caption text"
  [dpi]="dpi width height bits"
  [tray]="hwnd pid rect"
  [tip]="hwnd text"
  [shortcut]="target folder arguments icon show"
  [registry]="name type data"
  [memory]="working-set private-bytes handles gdi-objects user-objects"
)

# e2e_field KIND LINE|- NAME... — those fields of a probe line of that kind (of each line, and of
# standard input for -), tab-separated; an empty field stays an empty field. KIND is a key of
# e2e_layouts (box: what e2e_wait_msgbox prints).
e2e_field() {
  local kind=$1 line=$2 name i at list=""
  shift 2
  local -a layout
  read -r -a layout <<<"${e2e_layouts[$kind]:-}"
  ((${#layout[@]} > 0)) || e2e_fail "e2e_field: no kind of line \"$kind\""
  for name in "$@"; do
    at=""
    for i in "${!layout[@]}"; do
      if [ "${layout[$i]}" = "$name" ]; then at=$((i + 1)); fi
    done
    [ -n "$at" ] || e2e_fail "e2e_field: a $kind line has no field \"$name\""
    list+=${list:+,}$at
  done
  if [ "$line" = - ]; then
    cut -f"$list"
  else
    cut -f"$list" <<<"$line"
  fi
}

# e2e_pictures [DIR] — how many capture files DIR (default E2E_DIR) holds.
e2e_pictures() {
  { compgen -G "${1:-$E2E_DIR}/*.jpeg" || true; } | wc -l
}
# e2e_pictures_are N [DIR] — whether it holds exactly N (for e2e_until).
e2e_pictures_are() { test "$(e2e_pictures "${2:-}")" -eq "$1"; }
# e2e_newest_picture [DIR] — the path of the capture file written last.
e2e_newest_picture() {
  ls -t "${1:-$E2E_DIR}"/*.jpeg | head -n 1
}

# e2e_window CAPTION — the probe's line for that window (see tools/probe/probe.cpp); fails if none.
e2e_window() {
  e2e_probe find "$1" || e2e_fail "no window \"$1\""
}

# e2e_client_rect CAPTION — "x y w h": the screen position and the size of the window's client area.
e2e_client_rect() {
  local line
  line=$(e2e_window "$1") || exit 1
  local x y w h
  IFS=, read -r x y w h <<<"$(e2e_field window "$line" client)"
  echo "$x $y $w $h"
}

# e2e_client_origin CAPTION — "x y": the screen position of the window's client area.
e2e_client_origin() {
  local rect
  rect=$(e2e_client_rect "$1") || exit 1
  echo "${rect% * *}"
}

# e2e_client_size CAPTION — "w h": the size of the window's client area.
e2e_client_size() {
  local rect
  rect=$(e2e_client_rect "$1") || exit 1
  echo "${rect#* * }"
}

# e2e_click CAPTION X Y — a left click at client coordinates X,Y of that window.
e2e_click() {
  local origin
  origin=$(e2e_client_origin "$1") || exit 1
  local ox oy
  read -r ox oy <<<"$origin"
  xdotool mousemove $((ox + $2)) $((oy + $3)) click 1 || e2e_fail "xdotool click failed"
}

# e2e_drag CAPTION DX DY — drags that window by its caption bar, as a user moves a window, and
# waits until it stands DX,DY from where it stood. The pointer moves in steps, as a hand would,
# for the system's move loop to follow.
e2e_drag() {
  local caption=$1 dx=$2 dy=$3 line x y w h step
  line=$(e2e_window "$caption") || exit 1
  IFS=, read -r x y w h <<<"$(e2e_field window "$line" rect)"
  xdotool mousemove $((x + 100)) $((y + 10)) mousedown 1 || e2e_fail "xdotool mousedown failed"
  for step in $(seq 1 10); do
    xdotool mousemove $((x + 100 + dx * step / 10)) $((y + 10 + dy * step / 10)) || e2e_fail "xdotool mousemove failed"
    sleep 0.05
  done
  xdotool mouseup 1 || e2e_fail "xdotool mouseup failed"
  e2e_until 10 "window \"$caption\" dragged by $dx,$dy" e2e_window_rect_is "$caption" "$((x + dx)),$((y + dy)),$w,$h"
}
e2e_window_rect_is() { test "$(e2e_probe find "$1" | e2e_field window - rect)" = "$2"; }

# Keys reach a window only while it is Wine's foreground window and the pointer is over it: X gives
# them to the window under the pointer (no window manager, so the focus follows the pointer), and
# Wine drops those for a window that is not in front. The pointer entering a window does not bring
# it to the front here, so the probe does that (as a click on it would, without the click).
e2e_point_at() {
  local rect
  rect=$(e2e_client_rect "$1") || exit 1
  local x y w h
  read -r x y w h <<<"$rect"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) || e2e_fail "xdotool mousemove failed"
  e2e_probe activate "$1" 10000 >/dev/null || e2e_fail "window \"$1\" did not come to the front"
}

# e2e_key CAPTION KEY... — key presses (xdotool names, e.g. F12, ctrl+a) into that window.
e2e_key() {
  local caption=$1
  shift
  e2e_point_at "$caption" || exit 1
  xdotool key --delay 30 "$@" || e2e_fail "xdotool key $* failed"
}

# e2e_type CAPTION TEXT — types TEXT into that window's focused control.
e2e_type() {
  e2e_point_at "$1" || exit 1
  xdotool type --delay 30 -- "$2" || e2e_fail "xdotool type failed"
}

# e2e_child_text CAPTION ID — the text of that window's control with that id (escaped as the probe
# does).
e2e_child_text() {
  local children
  children=$(e2e_probe children "$1") || e2e_fail "no window \"$1\""
  awk -F'\t' -v id="$2" '$3 == id { print $5; found = 1; exit } END { exit !found }' <<<"$children" ||
    e2e_fail "window \"$1\" has no control with id $2"
}

# e2e_until TIMEOUT WHAT COMMAND... — runs COMMAND every 0.1 s until it succeeds; for effects that
# come some time after the input that causes them (typed text, a redrawn window).
e2e_until() {
  local timeout=$1 what=$2
  shift 2
  local deadline=$((SECONDS + timeout))
  e2e_step "$what, for $timeout s"
  until "$@"; do
    ((SECONDS < deadline)) || e2e_fail "$what: not so after $timeout s"
    sleep 0.1
  done
}

# e2e_pixel X Y — the screen pixel at X,Y as RRGGBB.
e2e_pixel() {
  e2e_probe pixel "$1" "$2" || e2e_fail "no pixel at $1,$2"
}

# e2e_wait_msgbox [TIMEOUT] — waits for a message box; prints "caption<TAB>text" (text escaped as
# the probe does: \n for a line break).
e2e_wait_msgbox() {
  local timeout=${1:-20} line
  e2e_step "a message box, for $timeout s"
  line=$(e2e_probe wait-msgbox $((timeout * 1000))) || e2e_fail "no message box after $timeout s"
  e2e_field msgbox "$line" caption text
}

# e2e_msgbox_ok — presses OK in the message box and waits until it is gone.
e2e_msgbox_ok() {
  e2e_probe msgbox-ok || e2e_fail "could not press OK in a message box"
}

# e2e_screenshot FILE — the whole screen into FILE (any format ImageMagick writes).
e2e_screenshot() {
  import -window root "$1" || e2e_fail "no screenshot"
}

# e2e_wait_file GLOB [TIMEOUT] — waits for a file matching GLOB (relative to E2E_DIR unless
# absolute) whose size held for one poll (0.1 s), so that a file still being written is not taken;
# prints its path.
e2e_wait_file() {
  local glob=$1 timeout=${2:-20}
  [[ $glob == /* ]] || glob=$E2E_DIR/$glob
  local deadline=$((SECONDS + timeout)) file size last=""
  e2e_step "a file $glob, for $timeout s"
  while :; do
    file=$(compgen -G "$glob" | head -n 1) || true
    if [ -n "$file" ]; then
      size=$(stat -c %s "$file" 2>/dev/null) || size=""
      if [ -n "$size" ] && [ "$size" = "$last" ]; then
        echo "$file"
        return 0
      fi
      last=$size
    fi
    ((SECONDS < deadline)) || e2e_fail "no file $glob after $timeout s"
    sleep 0.1
  done
}

# e2e_fail MESSAGE — reports the failure with the windows on the screen and the program's output,
# keeps a picture of the screen with the session's files (KDL_FAILED), and ends the script (or the
# $(...) it runs in, whose failure then ends the script).
e2e_fail() {
  echo "e2e: FAIL: $1" >&2
  e2e_keep=1
  if [ -z "$e2e_failing" ] && [ -n "${WINEPREFIX:-}" ] && [ -n "$e2e_state" ]; then
    e2e_failing=1
    printf '%s\n' "$1" >>"$e2e_state/failure.txt"
    echo "e2e: windows (hwnd pid class visible caption rect client owner exstyle style):" >&2
    e2e_probe windows 2>&1 | tee "$e2e_state/failure-windows.txt" | awk -F'\t' '$4 == 1 { print "  " $0 }' >&2 || true
    if [ -s "$E2E_LOG" ]; then
      echo "e2e: the program's output:" >&2
      tail -n 20 "$E2E_LOG" | sed 's/^/  /' >&2
    fi
    import -window root "$e2e_state/failure.png" 2>/dev/null || true
  fi
  exit 1
}

# e2e_expect_eq ACTUAL EXPECTED WHAT — passes quietly (one "ok:" line) or fails with both values.
e2e_expect_eq() {
  if [ "$1" != "$2" ]; then
    e2e_fail "$3: expected \"$2\", got \"$1\""
  fi
  echo "ok: $3"
}

# e2e_expect_match ACTUAL REGEX WHAT — like e2e_expect_eq for an extended regular expression.
e2e_expect_match() {
  if ! [[ $1 =~ $2 ]]; then
    e2e_fail "$3: \"$1\" does not match /$2/"
  fi
  echo "ok: $3"
}

# shellcheck source=tests/e2e/faults.sh
. "$e2e_root/tests/e2e/faults.sh"
