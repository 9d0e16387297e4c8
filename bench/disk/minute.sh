#!/usr/bin/env bash
# A minute of the running disk, measured whole: processor time per second of wall time
# and peak memory, as /usr/bin/time -v reports them. Beside it, as the reference, the
# same minute with the window minimised after two seconds (no frames: the sound alone),
# when xdotool is there to press the minimise button.
#   bench/disk/minute.sh [RUNDIR] [SECONDS]   (RUNDIR: build/run of a release build)
set -euo pipefail
run_dir=$(cd "${1:-build/run}" && pwd)
seconds=${2:-60}
[ -x "$run_dir/musicdisk" ] || { echo "no $run_dir/musicdisk: build first (./disk.sh run)" >&2; exit 2; }

display=${DISPLAY:-}
if [ -z "$display" ]; then
  display=:91
  Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  sleep 1
fi

measure() { # label, minimise (0 or 1)
  local label=$1 minimise=$2
  local log clicker=""
  log=$(mktemp)
  if [ "$minimise" = 1 ]; then
    # The window is centred on the screen; the minimise button's centre is at (482, 90).
    (sleep 2
     read -r w h < <(DISPLAY="$display" xdotool getdisplaygeometry)
     DISPLAY="$display" xdotool mousemove $((w / 2 - 265 + 482)) $((h / 2 - 178 + 90)) click 1) &
    clicker=$!
  fi
  (cd "$run_dir" && env DISPLAY="$display" SDL_AUDIODRIVER=dummy \
    /usr/bin/time -v timeout -s TERM "$seconds" ./musicdisk >/dev/null 2>"$log") || true
  [ -n "$clicker" ] && wait "$clicker"
  local user sys rss
  user=$(awk -F': ' '/User time/ {print $2}' "$log")
  sys=$(awk -F': ' '/System time/ {print $2}' "$log")
  rss=$(awk -F': ' '/Maximum resident/ {print $2}' "$log")
  awk -v l="$label" -v u="$user" -v s="$sys" -v r="$rss" -v t="$seconds" \
    'BEGIN { printf "%-22s cpu %6.3f s/s (user %.2f s, sys %.2f s)   peak RSS %6.1f MiB\n", l, (u + s) / t, u, s, r / 1024 }'
  rm -f "$log"
}

echo "$seconds s of the disk, first song playing, 3D view empty"
measure "window shown" 0
if command -v xdotool >/dev/null; then
  measure "window minimised" 1
fi
