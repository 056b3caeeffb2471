#!/bin/sh
# dorrin's command line: an argument that looks like an option but is none of the program's is
# refused with one line on the standard error and status 2, before any window, log or catalogue.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for option in --bogus-option -v --nuke -restartx; do
    rm -rf "$work/home"
    mkdir -p "$work/home/runtime"
    chmod 700 "$work/home/runtime"
    HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
        XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=offscreen \
        timeout 60 "$program" "$option" >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc -ne 2 ]; then
        echo "FAULT: dorrin $option: status $rc"
        failures=$((failures + 1))
    fi
    if [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q -- "unknown option '$option'" "$work/err"; then
        echo "FAULT: dorrin $option: standard error was: $(cat "$work/err")"
        failures=$((failures + 1))
    fi
    if [ -n "$(ls -A "$work/home" | grep -v '^runtime')" ]; then
        echo "FAULT: dorrin $option: made $(ls -A "$work/home")"
        failures=$((failures + 1))
    fi
done
# A missing file, a missing folder and a name that is not UTF-8 are each said in one line, with
# status 1, before any window, log or catalogue (a missing one opened an empty window).
printf 'x' >"$work/$(printf 'caf\351.jpg')"
for name in "$work/missing.jpg" "$work/missing-folder/" "$work/$(printf 'caf\351.jpg')"; do
    rm -rf "$work/home"
    mkdir -p "$work/home/runtime"
    chmod 700 "$work/home/runtime"
    HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
        XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=offscreen \
        timeout 60 "$program" "$name" >"$work/out" 2>"$work/err"
    rc=$?
    case "$name" in
    *caf*) says="its name is not valid UTF-8" ;;
    *) says="does not exist" ;;
    esac
    if [ $rc -ne 1 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -q "^dorrin: '.*' $says\|^dorrin: '.*': $says" "$work/err"; then
        echo "FAULT: dorrin $name: status $rc, standard error: $(cat "$work/err")"
        failures=$((failures + 1))
    fi
    if [ -n "$(ls -A "$work/home" | grep -v '^runtime')" ]; then
        echo "FAULT: dorrin $name: made $(ls -A "$work/home")"
        failures=$((failures + 1))
    fi
done
# Without a display, or with one that no server holds, the window has nowhere to go: one line and
# status 1 (the toolkit aborted the process with its own lines).
# A number no server holds nor takes: one that finds a free display itself stops below 59536.
n=61000
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
for display in "" ":$n"; do
    rm -rf "$work/home"
    mkdir -p "$work/home/runtime"
    chmod 700 "$work/home/runtime"
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
        XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime" \
        timeout 60 "$program" >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc -ne 1 ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
        ! grep -q "^dorrin: there is no display to show the window on" "$work/err"; then
        echo "FAULT: dorrin with DISPLAY='$display': status $rc, standard error: $(cat "$work/err")"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "dorrin refuses unknown options with status 2, and missing or unnamable files and a start without a display with status 1"
