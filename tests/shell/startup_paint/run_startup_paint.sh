#!/usr/bin/env bash
# The installed program started without a file, on a display of its own with no window manager.
# Arguments: the probe, the Dedov program.
set -euo pipefail
probe=$1 dedov=$2
work=$(mktemp -d /tmp/cvl_paint_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix/share/corvalen" "$work/user" "$work/machine"
echo "Dedov=bin/Dedov" > "$work/prefix/share/corvalen/components"
export CVL_INSTALL_PREFIX="$work/prefix" CVL_USER_CONFIG_DIR="$work/user" CVL_MACHINE_CONFIG_DIR="$work/machine"
export NO_AT_BRIDGE=1
# The program is ended from outside: its leaks at that point are not this test's subject.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
exec dbus-run-session -- "$probe" "$dedov"
