#!/usr/bin/env bash
# soak.sh: the disk played in real time on its own X server (Xvfb with openbox) for a
# long while, with a listener's presses every few seconds, and its memory sampled.
#
#   tools/soak/soak.sh RUN_FOLDER MINUTES [LOG_FOLDER]
#
# RUN_FOLDER is a built run folder (build/run). Every 10 s a line of the log's
# memory.tsv gives the seconds, the resident and peak set sizes (kB), the threads, the
# open files; presses.log says what was pressed when. The sound
# goes to SDL's disk driver at its real pace (to /dev/null). Ends with the disk's exit
# status, or 3 when the disk ended on its own before the time was up.
set -euo pipefail

run=$(cd "$1" && pwd)
minutes=$2
logs=${3:-$(mktemp -d /tmp/soak.XXXXXX)}
mkdir -p "$logs"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    kill "${disk:-}" "${wm:-}" "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$logs/openbox.log" 2>&1 &
wm=$!
sleep 1

cd "$run"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null ./musicdisk >"$logs/disk.log" 2>&1 &
disk=$!

window=""
for _ in $(seq 300); do
    window=$(xdotool search --pid "$disk" 2>/dev/null | tail -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "soak: no window" >&2; exit 2; }
sleep 5 # the opening iris

# Client points of what a listener presses (the artwork's layout).
press() { # name x y
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
    echo "$(($(date +%s) - start)) $1" >>"$logs/presses.log"
}
drag() { # dx dy, from the bark
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 384)) $((Y + 81)) mousedown 1 sleep 0.1 \
        mousemove_relative -- "$1" "$2" sleep 0.1 mouseup 1
    echo "$(($(date +%s) - start)) drag $1 $2" >>"$logs/presses.log"
}
actions=(
    "press next 443 74" "press time 286 80" "press pause 409 74" "press play 392 74"
    "drag 40 30" "press prev 375 74" "press volume 480 304" "press next 443 74"
    "minimise" "press volume 495 304" "drag -40 -30" "press time 286 80"
)

start=$(date +%s)
end=$((start + minutes * 60))
printf 'seconds\trss_kB\thwm_kB\tthreads\tfiles\n' >"$logs/memory.tsv"
next_sample=$start
next_press=$((start + 15))
i=0
while [ "$(date +%s)" -lt "$end" ]; do
    kill -0 "$disk" 2>/dev/null || { echo "soak: the disk ended on its own" >&2; wait "$disk" || true; exit 3; }
    now=$(date +%s)
    if [ "$now" -ge "$next_sample" ]; then
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$disk/status")
        hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$disk/status")
        threads=$(awk '/^Threads/ {print $2}' "/proc/$disk/status")
        files=$(ls "/proc/$disk/fd" | wc -l)
        printf '%s\t%s\t%s\t%s\t%s\n' $((now - start)) "$rss" "$hwm" "$threads" "$files" >>"$logs/memory.tsv"
        next_sample=$((next_sample + 10))
    fi
    if [ "$now" -ge "$next_press" ]; then
        action=${actions[$((i % ${#actions[@]}))]}
        if [ "$action" = minimise ]; then
            press minimise 482 90
            sleep 3
            xdotool windowactivate "$window" 2>/dev/null || xdotool windowmap "$window"
            echo "$(($(date +%s) - start)) restore" >>"$logs/presses.log"
        else
            $action
        fi
        i=$((i + 1))
        next_press=$((next_press + 15))
    fi
    sleep 1
done

press close 482 70
status=0
for _ in $(seq 200); do kill -0 "$disk" 2>/dev/null || break; sleep 0.1; done
wait "$disk" || status=$?
echo "soak: $logs, the disk ended with $status" >&2
exit "$status"
