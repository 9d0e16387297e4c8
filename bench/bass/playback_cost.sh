#!/bin/sh
# Whole-process cost of real-time playback through the BASS stand-in beside libopenmpt
# playing the same song on the same output (SDL's dummy driver), song by song, in one run.
#   bench/bass/playback_cost.sh BUILD_DIR [SECONDS [RUNS [SONG...]]]
# Each song is played RUNS times each way (3 by default), the two ways taking turns; the
# lowest processor time of each way counts, as the least disturbed by other work on the
# machine. Without songs: every module of the Debian packages the disk's songs come from.
set -eu
build=$1
seconds=${2:-10}
runs=${3:-3}
shift $(( $# >= 3 ? 3 : $# ))
program=$build/bench/bass/bench_bass_playback
if [ $# -eq 0 ]; then
  set -- /usr/share/games/heroes/mod/*.xm /usr/share/games/biniax2/music/*.it \
         /usr/share/games/pekka-kana-2/data/music/*.xm
fi
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
printf '%-28s %12s %12s %7s %12s %12s\n' song "stand-in ms" "openmpt ms" ratio "wakeups/s" "(openmpt)"
total_s=0
total_o=0
for song in "$@"; do
  s_ms=; o_ms=; s_w=; o_w=
  i=0
  while [ $i -lt "$runs" ]; do
    s=$(SDL_AUDIODRIVER=dummy "$program" standin "$song" "$seconds")
    o=$(SDL_AUDIODRIVER=dummy "$program" libopenmpt "$song" "$seconds")
    s_ms=$(lowest "$s_ms" "$(echo "$s" | cut -d' ' -f1)")
    o_ms=$(lowest "$o_ms" "$(echo "$o" | cut -d' ' -f1)")
    s_w=$(lowest "$s_w" "$(echo "$s" | cut -d' ' -f3)")
    o_w=$(lowest "$o_w" "$(echo "$o" | cut -d' ' -f3)")
    i=$((i + 1))
  done
  awk -v n="$(basename "$(dirname "$song")")/$(basename "$song")" -v s="$s_ms" -v o="$o_ms" -v w="$s_w" -v v="$o_w" -v t="$seconds" \
    'BEGIN { printf "%-28s %12.1f %12.1f %7.2f %12.1f %12.1f\n", n, s, o, s / o, w / t, v / t }'
  total_s=$(awk -v a="$total_s" -v b="$s_ms" 'BEGIN { print a + b }')
  total_o=$(awk -v a="$total_o" -v b="$o_ms" 'BEGIN { print a + b }')
done
awk -v s="$total_s" -v o="$total_o" 'BEGIN { printf "%-28s %12.1f %12.1f %7.2f\n", "all", s, o, s / o }'
