#!/usr/bin/env bash
# save_batch_bench.sh STAGE PHOTO COUNT CANCEL_AT [TYPE]: the application of STAGE on a folder of
# COUNT copies of PHOTO, under its own Xvfb (with openbox when there is one), saves all of them
# (Ctrl+Alt+S with remembered options: a folder of its own, save type TYPE, 0 JPEG by default)
# and presses Escape on the progress box as soon as CANCEL_AT files exist (-1: never, 0: as the
# box opens). Prints the files written, the count seen at the Cancel, the seconds until the saves
# settled and the application's peak memory. Needs Xvfb and xdotool. A timed tool, not a test.
set -euo pipefail
if [ "$#" -lt 4 ] || [ "$#" -gt 5 ]; then
    echo "usage: save_batch_bench.sh STAGE PHOTO COUNT CANCEL_AT [TYPE]" >&2
    exit 2
fi
stage=$(realpath "$1")
photo=$(realpath "$2")
count=$3
cancelAt=$4
type=${5:-0}
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "save_batch_bench.sh: $tool is needed" >&2; exit 2; }
done
work=$(mktemp -d /tmp/save-batch-bench-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill "$p" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/in" "$work/out" "$work/config/Orvalis" "$work/data" "$work/cache" "$work/run"
chmod 700 "$work/run"
ext=${photo##*.}
for i in $(seq -w 1 "$count"); do
    cp "$photo" "$work/in/shot$i.$ext"
done
# The options the save dialog remembers, used without asking.
cat > "$work/config/Orvalis/Lumivant Omnis v3.conf" << EOF
[General]
bShouldUsePreservedSettings=true
iSaveLocationOption=1
sCustomSaveLocation=$work/out
iSaveTypeOption=$type
iOverwriteMode=0
iPresetFileNameOption=0
bSubFolder=false
fJpegQuality=0.93
iSaveColorSpaceOption=3
EOF
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
if command -v openbox > /dev/null; then
    openbox > /dev/null 2>&1 &
    pids+=($!)
fi
"$stage/bin/LumivantOmnis" "$work/in" > "$work/app.log" 2>&1 &
app=$!
pids+=($app)
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }
written() { find "$work/out" -maxdepth 1 -type f ! -name '.*' | wc -l; }
# Opened and loaded: the window is there and the application has been idle for a second.
xdotool search --sync --classname LumivantOmnis > /dev/null
last=$(cpu $app)
while sleep 1; do
    now=$(cpu $app)
    [ "$(echo "$now - $last < 0.2" | bc)" = 1 ] && break
    last=$now
done
xdotool mousemove 800 500 click 1
sleep 0.3
start=$(date +%s.%N)
xdotool key ctrl+alt+s
[ "$cancelAt" = 0 ] && sleep 0.5
seen=none
quiet=0
last=$(cpu $app)
while kill -0 $app 2> /dev/null; do
    n=$(written)
    if [ "$seen" = none ] && [ "$cancelAt" -ge 0 ] && [ "$n" -ge "$cancelAt" ]; then
        xdotool key Escape
        seen=$n
    fi
    sleep 0.25
    now=$(cpu $app)
    # Settled: two seconds without work (the closing offer waits for a click).
    if [ "$(echo "$now - $last < 0.05" | bc)" = 1 ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
    [ $quiet -ge 8 ] && break
done
end=$(date +%s.%N)
peak=$(awk '/VmHWM/ { print $2 }' "/proc/$app/status")
printf 'photos %s  cancel when %s existed (seen %s)  written %s  seconds %.1f  peak %.2f GiB\n' "$count" \
    "$cancelAt" "$seen" "$(written)" "$(echo "$end - $start - 2" | bc)" "$(echo "$peak / 1048576" | bc -l)"
