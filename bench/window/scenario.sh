# Scenario 6 of bench/run (sourced by it): the real program's window on a private X display,
# beside uGet. bench/run provides here, work, rounds, record, fail, bench, bench_window,
# kel_program, idle_window, window_rows and burst_links.
#
# Every program runs with a fresh HOME (and, as root, in a network namespace of its own, so that
# kel's browser listener never meets another kel's on the fixed port) and is stopped with
# SIGTERM, then SIGKILL. Figures: idle CPU and wake-ups over idle_window seconds, with the window
# shown, minimised and hidden to the tray host (trayer, started with the display); how long a key
# typed into the search box takes to show (kel_bench_window keys, which watches the screen), also
# right after the hidden window is shown again; database file opens seen through inotify.

window_netns=()
[ "$(id -u)" = 0 ] && command -v unshare >/dev/null && window_netns=(unshare -n)
program_pid=""
window_id=""
tray_pid=""

window_stop_program() {
  [ -n "$program_pid" ] || return 0
  kill "$program_pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

window_cleanup() {
  window_stop_program
  if [ -n "$tray_pid" ]; then kill "$tray_pid" 2>/dev/null || true; wait "$tray_pid" 2>/dev/null || true; tray_pid=""; fi
  declare -F stop_test_display >/dev/null && stop_test_display
  return 0
}

# find_window NAME-PATTERN SECONDS: the id of the first visible window of that name, or nothing
# once the time is up. xdotool gives up (BadWindow) when a window goes while it walks the tree,
# as windows of a starting program do: it then searches again.
find_window() {
  local deadline=$((SECONDS + $2)) found=""
  while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
    found="$(timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1)" || true
    [ -n "$found" ] || sleep 0.5
  done
  echo "$found"
}

# window_start HOME NAME-PATTERN COMMAND...: starts the program and waits for its visible window.
window_start() {
  local home="$1" pattern="$2"
  shift 2
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  if [ ${#window_netns[@]} -gt 0 ]; then
    HOME="$home" XDG_RUNTIME_DIR="$home/run" "${window_netns[@]}" sh -c 'ip link set lo up 2>/dev/null; exec "$@"' sh "$@" \
      >"$home/program.log" 2>&1 &
  else
    HOME="$home" XDG_RUNTIME_DIR="$home/run" "$@" >"$home/program.log" 2>&1 &
  fi
  program_pid=$!
  window_id="$(find_window "$pattern" 120)"
  [ -n "$window_id" ] || { tail -20 "$home/program.log" >&2; fail "scenario 6: no window of $1 appeared"; }
  sleep 3 # the start-up work settles
  eval "$(xdotool getwindowgeometry --shell "$window_id")"
  window_x="$X"; window_y="$Y"
}

# The search box of kel's window: the content starts below the 25 px title bar, inside the 5 px
# border; the box lies 60 px down the content, 5 px in.
search_click() { xdotool mousemove "$((window_x + 60))" "$((window_y + 106))" click 1; sleep 0.3; }
search_keys() { # search_keys LOG KEYS TIMEOUT: types into the search box and times each key
  "$bench_window" keys --x "$((window_x + 12))" --y "$((window_y + 92))" --width 200 --height 28 \
    --keys "$2" --timeout "$3" >"$1" || fail "scenario 6: could not type into the window"
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }

# idle_figures LOG: CPU share and wake-ups of the running program over idle_window seconds.
idle_figures() {
  local t0 w0 s0 t1 w1 s1
  t0="$(cpu_ticks "$program_pid")"; w0="$(switches "$program_pid")"; s0="$(date +%s.%N)"
  sleep "$idle_window"
  t1="$(cpu_ticks "$program_pid")"; w1="$(switches "$program_pid")"; s1="$(date +%s.%N)"
  python3 - "$t0" "$t1" "$w0" "$w1" "$s0" "$s1" "$(getconf CLK_TCK)" >"$1" <<'PY'
import sys
t0, t1, w0, w1, s0, s1, hz = map(float, sys.argv[1:])
print(f"idle_cpu_percent={(t1 - t0) / hz / (s1 - s0) * 100:.3f}")
print(f"idle_wakeups_per_s={(w1 - w0) / (s1 - s0):.1f}")
PY
}

# The tray host the programs hide to: each hides its window on a close only while its icon is
# docked there.
start_tray_host() {
  trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel --height 24 >/dev/null 2>&1 &
  tray_pid=$!
  sleep 2
  kill -0 "$tray_pid" 2>/dev/null || fail "scenario 6: the tray host (trayer) did not start"
}

window_state() { xprop -id "$window_id" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }

# idle_states LOG: the idle figures shown (LOG), minimised (LOG.minimised) and hidden to the tray
# (LOG.hidden, after a close request through the window manager, as the title bar's button sends).
idle_states() {
  idle_figures "$1"
  xdotool windowminimize --sync "$window_id"
  sleep 2
  [ "$(window_state)" = Iconic ] || fail "scenario 6: the window did not minimise"
  idle_figures "$1.minimised"
  xdotool windowactivate --sync "$window_id" 2>/dev/null || wmctrl -i -a "$window_id"
  sleep 2
  wmctrl -i -c "$window_id"
  for _ in $(seq 100); do [ -z "$(window_state)" ] && break; sleep 0.1; done
  [ -z "$(window_state)" ] || fail "scenario 6: the window did not hide to the tray (state $(window_state))"
  kill -0 "$program_pid" 2>/dev/null || fail "scenario 6: the program ended on a close instead of hiding"
  sleep 2
  idle_figures "$1.hidden"
}

# record_idle_states TOOL ROUND LOG LABEL: records and prints what idle_states measured.
record_idle_states() {
  local state
  for state in "" minimised hidden; do
    local tool="$1" log="$3" label="$4"
    [ -n "$state" ] && { tool="$1-$state"; log="$3.$state"; label="$4, $state"; }
    record 6 "$tool" "$2" "$log" idle_cpu_percent idle_wakeups_per_s
    printf '  %-28s%s\n' "$label" "$(tr '\n' ' ' <"$log")"
  done
}

kel_home() { # kel_home NAME [ROWS]: a fresh HOME, empty or with ROWS paused downloads
  local home="$work/window/$1"
  rm -rf "$home"
  if [ "${2:-0}" -gt 0 ]; then cp -a "$work/window/filled" "$home"; else mkdir -p "$home"; fi
  echo "$home"
}

kel_rows() { sqlite3 "file:$1/.config/kel/kel.db?mode=ro" "SELECT count(*) FROM downloads" 2>/dev/null || echo busy; }

scenario_window() {
  mkdir -p "$work/window"
  source "$here/scripts/test-display.sh"
  start_test_display
  [ -n "${DISPLAY:-}" ] || fail "scenario 6 needs Xvfb (the project's packages)"
  trap 'status=$?; window_cleanup; (exit $status); cleanup' EXIT
  start_tray_host

  echo "Scenario 6: filling a HOME with $window_rows paused downloads"
  "$bench" scale-fill --home "$work/window/filled" --count "$window_rows" >"$work/logs/s6-fill" \
    || fail "scenario 6: filling the database failed"

  local round home log
  for round in $(seq "$rounds"); do
    echo "Scenario 6, round $round/$rounds"

    # Idle, side by side: kel empty, kel full, uGet empty; each shown, minimised, hidden.
    home="$(kel_home idle-empty)"; log="$work/logs/s6-kel-empty-$round"
    window_start "$home" '^kel$' "$kel_program"
    idle_states "$log"
    record_idle_states kel-empty "$round" "$log" "kel, empty"
    # Shown again by a second start (the first instance shows its window), then at once a key.
    HOME="$home" XDG_RUNTIME_DIR="$home/run" "$kel_program" >>"$home/program.log" 2>&1 || true
    [ -n "$(find_window '^kel$' 30)" ] || fail "scenario 6: the hidden window did not come back"
    eval "$(xdotool getwindowgeometry --shell "$window_id")"
    window_x="$X"; window_y="$Y"
    search_click
    search_keys "$log.shown-again" "a,BackSpace,a,BackSpace" 10
    record 6 kel-shown-again "$round" "$log.shown-again" key_median_ms key_max_ms key_unseen
    search_keys "$log.keys" "a,BackSpace,a,BackSpace,a,BackSpace,a,BackSpace" 10
    record 6 kel-keys "$round" "$log.keys" key_median_ms key_max_ms key_unseen

    # Twenty resize steps; then the database opens they cost once they settled.
    "$bench_window" file-access --folder "$home/.config/kel" --file kel.db --seconds 4 >"$log.resize" &
    local watcher=$!
    sleep 0.3
    # One xdotool run, so the steps follow each other as closely as a drag's do.
    local steps=()
    for step in $(seq 20); do steps+=(windowsize "$window_id" "$((420 + 5 * step))" "$((640 + 3 * step))" sleep 0.03); done
    xdotool "${steps[@]}"
    wait "$watcher"
    record 6 kel-resize "$round" "$log.resize" file_opens file_writes_closed

    # Typing a 36-character link into the add dialog (the toolbar's first button opens it).
    xdotool mousemove "$((window_x + 24))" "$((window_y + 54))" click 1
    local dialog
    dialog="$(find_window 'Add Download' 30)"
    [ -n "$dialog" ] || fail "scenario 6: the add dialog did not open"
    eval "$(xdotool getwindowgeometry --shell --prefix DIALOG_ "$dialog")"
    xdotool mousemove "$((DIALOG_X + 250))" "$((DIALOG_Y + 100))" click 1 # its link field
    sleep 1
    "$bench_window" file-access --folder "$home/.config/kel" --file kel.db --seconds 6 >"$log.typing" &
    watcher=$!
    sleep 0.3
    xdotool type --delay 60 "https://downloads.example.org/f/a1.zip"
    wait "$watcher"
    record 6 kel-add-typing "$round" "$log.typing" file_opens file_writes_closed
    window_stop_program

    home="$(kel_home idle-full "$window_rows")"; log="$work/logs/s6-kel-full-$round"
    window_start "$home" '^kel$' "$kel_program"
    idle_states "$log"
    record_idle_states kel-full "$round" "$log" "kel, $window_rows rows"
    HOME="$home" XDG_RUNTIME_DIR="$home/run" "$kel_program" >>"$home/program.log" 2>&1 || true
    [ -n "$(find_window '^kel$' 30)" ] || fail "scenario 6: the hidden window did not come back"
    sleep 1

    # Select every row and Delete, then type into the search box at once.
    xdotool mousemove "$((window_x + 100))" "$((window_y + 162))" click 1
    xdotool key ctrl+a
    sleep 0.5
    local started
    started="$(date +%s.%N)"
    xdotool key Delete
    search_click
    search_keys "$log.delete" "x" 900
    local rows=""
    for _ in $(seq 9000); do rows="$(kel_rows "$home")"; [ "$rows" = 0 ] && break; sleep 0.1; done
    echo "delete_empty_seconds=$(python3 -c "import time; print(round(time.time() - $started, 3))")" >>"$log.delete"
    [ "$rows" = 0 ] || echo "delete_rows_left=$rows" >>"$log.delete"
    record 6 kel-delete "$round" "$log.delete" key_first_ms delete_empty_seconds
    printf '  %-28s%s\n' "kel, delete all" "$(tr '\n' ' ' <"$log.delete")"
    window_stop_program

    home="$(mktemp -d "$work/window/uget.XXXX")"; log="$work/logs/s6-uget-$round"
    window_start "$home" '[uU][gG]et' uget-gtk
    idle_states "$log"
    record_idle_states uget-empty "$round" "$log" "uGet, empty"
    window_stop_program

    # A clipboard owner that never answers.
    home="$(kel_home clipboard)"; log="$work/logs/s6-kel-clipboard-$round"
    "$bench_window" silent-clipboard --seconds 120 >"$log.owner" &
    local owner=$!
    for _ in $(seq 50); do grep -q clipboard_owned "$log.owner" 2>/dev/null && break; sleep 0.1; done
    window_start "$home" '^kel$' "$kel_program"
    search_click
    search_keys "$log" "a,BackSpace,a,BackSpace,a,BackSpace,a,BackSpace" 10
    record 6 kel-clipboard-hang "$round" "$log" key_median_ms key_max_ms key_unseen
    printf '  %-28s%s\n' "kel, silent clipboard" "$(tr '\n' ' ' <"$log")"
    window_stop_program
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true

    # Browser links in a row, each added without a dialog; then a key into the search box.
    home="$(kel_home burst)"; log="$work/logs/s6-kel-burst-$round"
    window_start "$home" '^kel$' "$kel_program"
    local post=(curl -q -s -o /dev/null --max-time 30 -H 'Content-Type: application/json')
    [ ${#window_netns[@]} -gt 0 ] && post=(nsenter -t "$program_pid" -n "${post[@]}")
    for i in $(seq "$burst_links"); do
      "${post[@]}" --data "{\"links\":[{\"url\":\"http://127.0.0.1:9/burst-$i.bin\"}]}" http://127.0.0.1:35648/ || true
    done
    search_click
    search_keys "$log" "x" 300
    record 6 kel-burst "$round" "$log" key_first_ms key_unseen
    printf '  %-28s%s\n' "kel, link burst" "$(tr '\n' ' ' <"$log")"
    window_stop_program
  done
  window_cleanup
}
