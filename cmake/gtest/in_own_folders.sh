#!/bin/sh
# Runs a test's command with settings, data, cache and runtime folders of its own, removed after it: what a
# program keeps in the shared ones, the tests beside it would share (as private_folders.cpp does
# for the test programs).
own=$(mktemp -d "${TMPDIR:-/tmp}/lmv-test-folders-XXXXXX") || exit 1
mkdir -p "$own/config" "$own/data" "$own/cache"
mkdir -m 0700 "$own/runtime"
XDG_CONFIG_HOME=$own/config XDG_DATA_HOME=$own/data XDG_CACHE_HOME=$own/cache XDG_RUNTIME_DIR=$own/runtime \
  DORRIN_TEST_FOLDERS=$own "$@"
status=$?
rm -rf "$own"
exit $status
