#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and runs the main
# job: the self-check (link layer, and a capture from the simulated target into
# a log), then the main program connected to a simulated target. Without a
# display the program runs offscreen for a few seconds and writes a screenshot
# of its main window.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
lumbrix_install_packages
lumbrix_configure build -DCMAKE_BUILD_TYPE=Release -DLUMBRIX_TESTS=OFF
cmake --build build -j "$(lumbrix_jobs)"

build/bin/lumbrix_selfcheck "$@"

# The main program connects at start-up to a simulated target on a
# pseudo-terminal, through an automation settings file naming the sample
# database and the target's port.
work=$(mktemp -d)
target_out="$work/target"
mkfifo "$target_out"
build/bin/lumbrix_simtarget --db build/data/sample_target_bm.db --rate 2M --sys-every 50 --bm-every 3 --duration 600 \
  >"$target_out" &
target_pid=$!
trap 'kill "$target_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3<"$target_out"
read -r pty <&3
case "$pty" in
  /dev/pts/*) port=$((3000 + ${pty##*/})) ;;
  *) echo "run.sh: the simulated target did not start" >&2; exit 1 ;;
esac
settings="$work/simulated_target.ini"
cat >"$settings" <<INI
[Lumbrix]
Database=$PWD/build/data/sample_target_bm.db
Port=COM$port
Baud Rate=921600
Flow Control=Hardware
INI
echo "simulated target on $pty (port COM$port); settings file $settings"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  # The self-check's capture, from the user's program folder.
  log=$(ls -t "${XDG_CONFIG_HOME:-$HOME/.config}"/Korvane/Lumbrix/Logs/selfcheck_*.lmg 2>/dev/null | head -n 1 || true)
  # Each screenshot comes from a clean program folder of its own (no saved
  # workspace, settings or kept capture of an earlier run changes what it
  # shows); the folders go with $work at the end.
  shot_lumbrix() {
    XDG_CONFIG_HOME=$(mktemp -d "$work/program.XXXXXX") build/bin/lumbrix "$@"
  }
  shot="$PWD/build/lumbrix_screenshot.png"
  # The Tcl window with a line run in its console shows in the screenshot too,
  # and the Serving Cell and 3G/IRAT Status windows (Advanced menu) with the
  # target's engineering-mode values.
  # Tools > "Display Load Analysis..." (40130) opens the sample RAZE log, the
  # Open question answered with it, in the "Load Analysis Profile" window;
  # "RAZE - Set Marker" (40142) puts marker 0 at its cursor and "Zoom Out"
  # (32771) shows twice the time, function calls and labels included.
  # The Tcl window's editor shows a small script, coloured (numbers red,
  # comments green).
  cat >"$work/sample_script.tcl" <<'TCL'
# Sample script: build a message instance and inject it
set count 0x1F   ;# thirty-one
for {set i 0} {$i < 3} {incr i} {
    puts "round $i of $count"
}
# cinst msg1 inst_point_struct "{x = 10; y = 20;}"
TCL
  shot_lumbrix --screenshot "$shot" --quit-after 8 --tcl 'puts "Hello from the Tcl console"' \
    --tcl-open "$work/sample_script.tcl" \
    --answer-open "$PWD/build/data/sample_load_analysis.bin" \
    --command-at 2 --command 40220 --command 40228 --command 40130 --command 40142 --command 32771 "$settings"
  echo "screenshot of the main window: $shot"
  # The sample RAZE log again, then "Load Analysis Statistics..." (40141) with
  # its "Set Duration" dialog confirmed as it opens (the tasks over the whole
  # log), the table beside the timeline (Window > "Tile Vertically").
  raze_shot="$PWD/build/lumbrix_load_statistics.png"
  shot_lumbrix --screenshot "$raze_shot" --quit-after 7 \
    --answer-open "$PWD/build/data/sample_load_analysis.bin" --answer-ok "Set Duration" \
    --command-at 2 --command 40130 --command 40141 --command 57652 "$settings"
  echo "load analysis statistics beside the timeline: $raze_shot"
  # "Usage Distribution..." (40194) over the same log, its settings dialog
  # confirmed as it opens (every task over the whole log), beside the timeline.
  usage_shot="$PWD/build/lumbrix_usage_distribution.png"
  shot_lumbrix --screenshot "$usage_shot" --quit-after 7 \
    --answer-open "$PWD/build/data/sample_load_analysis.bin" --answer-ok "Load Analysis Usage History Settings" \
    --command-at 2 --command 40130 --command 40194 --command 57652 "$settings"
  echo "usage distribution beside the timeline: $usage_shot"
  # Tools > "Display Software Tracer..." (40205) opens the sample software
  # trace with its ELF image (the two Open questions answered in turn) in the
  # "Software Tracer" window, then shows its rows by function (40208).
  swtr_shot="$PWD/build/lumbrix_software_tracer.png"
  shot_lumbrix --screenshot "$swtr_shot" --quit-after 6 \
    --answer-open "$PWD/build/data/sample_software_trace.elf" \
    --answer-open "$PWD/build/data/sample_software_trace.bin" \
    --command-at 2 --command 40205 --command 40208 "$settings"
  echo "software tracer: $swtr_shot"
  # The same trace's "RARU Pie Chart" (40211) and "RARU Percentage Chart"
  # (40210), their range dialogs confirmed as they open (the whole trace),
  # beside the timeline (Window > "Tile Vertically").
  swtr_charts_shot="$PWD/build/lumbrix_software_tracer_charts.png"
  shot_lumbrix --screenshot "$swtr_charts_shot" --quit-after 7 \
    --answer-open "$PWD/build/data/sample_software_trace.elf" \
    --answer-open "$PWD/build/data/sample_software_trace.bin" \
    --answer-ok "Set Duration" --answer-ok "Software Tracer Percentage Settings" \
    --command-at 2 --command 40205 --command 40211 --command 40210 --command 57652 "$settings"
  echo "software tracer pie and percentage charts beside the timeline: $swtr_charts_shot"
  # The WiFi engineering dialog (Advanced) over the target's "[WIFI]" lines.
  wifi_shot="$PWD/build/lumbrix_wifi.png"
  shot_lumbrix --screenshot "$wifi_shot" --quit-after 8 --command-at 3 --command 40191 "$settings"
  echo "WiFi engineering dialog: $wifi_shot.wifi.png"
  # The Bus Monitor Trace (View menu) with the target's bus-monitor records.
  bm_shot="$PWD/build/lumbrix_bus_monitor.png"
  shot_lumbrix --screenshot "$bm_shot" --quit-after 8 --command-at 2 --command 40449 "$settings"
  echo "bus-monitor trace: $bm_shot"
  # The self-check's capture played back in the Replay dialog.
  if [ -n "$log" ]; then
    replay_shot="$PWD/build/lumbrix_replay.png"
    shot_lumbrix --screenshot "$replay_shot" --quit-after 6 --replay "$log"
    echo "replay of $log: $replay_shot and $replay_shot.replay.png"
    # The same capture opened, with the event view ("Show &Evv Window", over
    # the sample "evv.pd" beside the program), "Sleep Mode" and "Tx Power" > "SIM 1".
    evv_shot="$PWD/build/lumbrix_evv.png"
    shot_lumbrix --screenshot "$evv_shot" --quit-after 6 --command 32790 --command 40280 --command 52060 "$log"
    echo "event, sleep-mode and Tx power windows over $log: $evv_shot"
  fi
  # A layer-2 coprocessor log in its window (Advanced > L2 Coprocessor View...),
  # decoded by the plug-in stand-in placed where the program looks for it.
  build/bin/lumbrix_make_sample_l2g "$work/sample.l2g" 2000
  mkdir -p build/bin/External
  cp build/l2copro_plugin_standin/full/L2Copro.so build/bin/External/L2Copro.so
  l2g_shot="$PWD/build/lumbrix_l2copro.png"
  shot_lumbrix --screenshot "$l2g_shot" --quit-after 5 --l2g "$work/sample.l2g" "$settings"
  echo "layer-2 coprocessor window: $l2g_shot"
else
  build/bin/lumbrix "$settings"
fi
