#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program on a virtual X display (Xvfb) with Qt's xcb platform, for what only a real
# window system shows: window titles as it formats them. Exits 77, which ctest counts as skipped,
# where no virtual display can be started.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "skipped: xvfb-run not found (Debian package xvfb, see scripts/packages.txt)"
    exit 77
fi
screen="-screen 0 1280x1024x24"
if ! err=$(xvfb-run -a -s "$screen" true 2>&1); then
    echo "skipped: Xvfb could not start: $err"
    exit 77
fi
QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "$screen" "$@"
