#!/usr/bin/env bash
# Kills the self-check's capture with SIGKILL at given moments after its
# capture file was made and counts, with lumbrix_logdump, what the file keeps. For each moment:
# the records kept (layer-1, system trace, PS) and how long before the kill
# the newest kept record was taken (its PC time against the moment of the
# kill). A capture must lose at most about one second: the script fails when
# the newest kept record is older than LOSS_LIMIT seconds (default 1.3) or
# when nothing was kept although the stream had run for that long.
#
# usage: tools/capture_kill_check.sh [BUILD_DIR] [SECONDS...]
#        (defaults: build-test, 1.0 1.5 2.0)
set -euo pipefail
build=${1:-build-test}
[ $# -gt 0 ] && shift
moments=("$@")
[ ${#moments[@]} -eq 0 ] && moments=(1.0 1.5 2.0)
limit=${LOSS_LIMIT:-1.3}
selfcheck="$build/bin/lumbrix_selfcheck"
logdump="$build/bin/lumbrix_logdump"
for program in "$selfcheck" "$logdump"; do
  [ -x "$program" ] || { echo "capture_kill_check: $program is missing (build it first)" >&2; exit 2; }
done

# FILETIME (100 ns since 1601) of the local time now.
filetime_now() {
  local ns offset sign hours minutes
  ns=$(date +%s%N)
  offset=$(date +%z)
  sign=${offset:0:1}; hours=$((10#${offset:1:2})); minutes=$((10#${offset:3:2}))
  local shift_s=$(((hours * 60 + minutes) * 60))
  if [ "$sign" = "-" ]; then shift_s=$((-shift_s)); fi
  echo $(((ns / 100) + (11644473600 + shift_s) * 10000000))
}

failed=0
printf '%-8s %8s %8s %8s %14s  %s\n' "kill_s" "L1" "SYS" "PS" "newest_age_s" "verdict"
for moment in "${moments[@]}"; do
  home=$(mktemp -d)
  mkdir -p "$home/config"
  # A folder of its own: the capture file is the only one there. One MiB
  # through the ring first, then a capture long enough to be killed.
  XDG_CONFIG_HOME="$home/config" HOME="$home" "$selfcheck" 1 30 >"$home/selfcheck.out" 2>&1 &
  pid=$!
  folder="$home/config/Korvane/Lumbrix"
  # The capture begins when its file is made.
  capture=""
  for _ in $(seq 1 6000); do
    capture=$(find "$folder" -maxdepth 1 -name 'Lum*.TMP' 2>/dev/null | head -1 || true)
    [ -n "$capture" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if [ -z "$capture" ]; then
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf '%-8s %8s %8s %8s %14s  %s\n' "$moment" - - - - "NO CAPTURE FILE"
    failed=1
    rm -rf "$home"
    continue
  fi
  sleep "$moment"
  killed=$(filetime_now)
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  "$logdump" "$capture" >"$home/dump.txt" 2>"$home/dump.err" || true
  l1=$(grep -c '^L1 ' "$home/dump.txt" || true)
  sys=$(grep -c '^SYS ' "$home/dump.txt" || true)
  ps=$(grep -c '^PS ' "$home/dump.txt" || true)
  newest=$(sed -n 's/^\(L1\|SYS\|PS\) t=\([0-9]*\).*/\2/p' "$home/dump.txt" | sort -n | tail -1)
  if [ -n "$newest" ] && [ "$newest" -gt 0 ]; then
    age=$(awk -v k="$killed" -v n="$newest" 'BEGIN { printf "%.2f", (k - n) / 1e7 }')
    verdict=$(awk -v a="$age" -v l="$limit" 'BEGIN { print (a <= l ? "ok" : "LOST MORE") }')
  else
    age="-"
    # Nothing kept: right only while the stream may not have run for the
    # limit yet (the self-check connects and sends its first command after
    # making the file).
    verdict="nothing kept"
    if awk -v m="$moment" -v l="$limit" 'BEGIN { exit !(m > l + 1.0) }'; then verdict="NOTHING KEPT"; fi
  fi
  printf '%-8s %8s %8s %8s %14s  %s\n' "$moment" "$l1" "$sys" "$ps" "$age" "$verdict"
  case "$verdict" in
    "LOST MORE" | "NOTHING KEPT") failed=1 ;;
  esac
  rm -rf "$home"
done
exit $failed
