#!/bin/bash
# Every windowed program, started for its window where the toolkit can only go to an X display
# (no platform named, or X named in any of the ways the toolkit takes it) and there is none to go
# to (none set, or one that no server holds): one line that says so, status 1; the toolkit would
# abort the process (134) with its own lines. The same for a platform list none of whose platforms
# can start here.
#   display_reach_test.sh <source folder> <program>...
set -u
source=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fault() {
    echo "FAULT: $*"
    failures=$((failures + 1))
}
# Each program that asks for the display is started here: one more in the sources is one this test
# does not know yet.
callers=$(grep -rl --include=main.cpp --exclude-dir=build --exclude-dir=.git 'lmv::missingDisplay()' "$source" | wc -l)
[ "$callers" -eq $# ] || fault "$callers programs' main() ask for the display, $# are given to this test"
# A number no server holds nor takes: one that finds a free display itself stops below 59536.
n=61000
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
runs=0
for program in "$@"; do
    name=$(basename "$program")
    for platform in unset "" xcb XCB xcb:nomitshm "xcb;xcb"; do
        for display in "" ":$n"; do
            home=$work/home-$runs
            mkdir -p "$home/runtime"
            chmod 700 "$home/runtime"
            if [ "$platform" = unset ]; then chosen=(-u QT_QPA_PLATFORM); else chosen=(QT_QPA_PLATFORM="$platform"); fi
            env -u WAYLAND_DISPLAY "${chosen[@]}" DISPLAY="$display" HOME="$home" XDG_DATA_HOME="$home/data" \
                XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
                TMPDIR="$home" "$program" >"$work/out" 2>"$work/err"
            rc=$?
            runs=$((runs + 1))
            if [ -z "$display" ]; then why='(DISPLAY is not set)'; else why="(the display '$display' cannot be reached)"; fi
            label="$name with QT_QPA_PLATFORM $platform and DISPLAY '$display'"
            [ $rc -eq 1 ] || fault "$label: status $rc: $(head -c 400 "$work/err")"
            [ "$(grep -cv '^QStandardPaths: ' "$work/err")" -eq 1 ] &&
                grep -qxF "$name: there is no display to show the window on $why" "$work/err" ||
                fault "$label: $(head -c 400 "$work/err")"
        done
    done
done
# Platform lists none of whose platforms can start here (a frame buffer or EGL platform without its
# device, which the toolkit aborts on, or a Wayland platform without a compositor): one line that
# says why, status 1. The ones that need a device are left out where there is one.
devices=0
{ [ -e /dev/fb0 ] || [ -e /dev/dri ]; } && devices=1
for program in "$@"; do
    name=$(basename "$program")
    for platform in "eglfs;xcb" "linuxfb;xcb" "wayland" "wayland;eglfs"; do
        case $platform in
        eglfs*) why="(QT_QPA_PLATFORM is '$platform': eglfs finds no graphics device)" ;;
        linuxfb*) why="(QT_QPA_PLATFORM is '$platform': linuxfb finds no frame buffer)" ;;
        "wayland;eglfs") why="(QT_QPA_PLATFORM is '$platform': eglfs finds no graphics device)" ;;
        *) why="(QT_QPA_PLATFORM is '$platform': none of its platforms can start here)" ;;
        esac
        [ $devices -eq 1 ] && [ "$platform" != wayland ] && continue
        home=$work/home-$runs
        mkdir -p "$home/runtime"
        chmod 700 "$home/runtime"
        env -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" DISPLAY=":$n" HOME="$home" XDG_DATA_HOME="$home/data" \
            XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
            TMPDIR="$home" "$program" >"$work/out" 2>"$work/err"
        rc=$?
        runs=$((runs + 1))
        label="$name with QT_QPA_PLATFORM $platform"
        [ $rc -eq 1 ] || fault "$label: status $rc: $(head -c 400 "$work/err")"
        [ "$(grep -cv '^QStandardPaths: ' "$work/err")" -eq 1 ] &&
            grep -qxF "$name: there is no display to show the window on $why" "$work/err" ||
            fault "$label: $(head -c 400 "$work/err")"
    done
done
if [ $failures -ne 0 ]; then
    echo "$failures faults"
    exit 1
fi
echo "$# programs, $runs starts without a display to go to: each said so in one line and ended with status 1"
