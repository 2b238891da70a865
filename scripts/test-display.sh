# Sourced by scripts/test and scripts/screenshots: starts a private X display (Xvfb on the first
# free number from :90) with the openbox window manager, exports DISPLAY, and stops both when the
# sourcing script exits. Without Xvfb nothing is started and DISPLAY stays as it was.
test_display_xvfb_pid=""
test_display_wm_pid=""

stop_test_display() {
  if [ -n "$test_display_wm_pid" ]; then kill "$test_display_wm_pid" 2>/dev/null || true; wait "$test_display_wm_pid" 2>/dev/null || true; fi
  if [ -n "$test_display_xvfb_pid" ]; then kill "$test_display_xvfb_pid" 2>/dev/null || true; wait "$test_display_xvfb_pid" 2>/dev/null || true; fi
  test_display_wm_pid=""
  test_display_xvfb_pid=""
}

start_test_display() {
  command -v Xvfb >/dev/null || return 0
  local display
  for display in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$display" ] && [ ! -e "/tmp/.X$display-lock" ]; then
      Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
      test_display_xvfb_pid=$!
      # Generous bounds: on a loaded machine the server and the window manager may need seconds,
      # and tests started before they answer see a display without a window manager.
      for _ in $(seq 300); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        kill -0 "$test_display_xvfb_pid" 2>/dev/null || break
        sleep 0.1
      done
      # Another script on this machine may have taken the number in the meantime: our Xvfb then
      # ends at once, and its display (which that script will stop) must not be used.
      sleep 0.2
      if ! kill -0 "$test_display_xvfb_pid" 2>/dev/null; then
        wait "$test_display_xvfb_pid" 2>/dev/null || true
        test_display_xvfb_pid=""
        continue
      fi
      export DISPLAY=":$display"
      # JUCE's windows expect the atoms a window manager creates.
      if command -v openbox >/dev/null; then
        openbox >/dev/null 2>&1 &
        test_display_wm_pid=$!
        for _ in $(seq 300); do
          xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break
          kill -0 "$test_display_wm_pid" 2>/dev/null || break
          sleep 0.1
        done
      fi
      return 0
    fi
  done
}
