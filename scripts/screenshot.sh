#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Pictures the main window for docs/: the window-in-namespaces tests run on a virtual X display
# (Xvfb), search the simulated units, select one and save the window with a page filled from it:
# docs/main-window.png (the network page) and docs/<page>-page.png for the parameter pages. Needs
# root for the namespaces. An argument names another file for the main window's picture.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=$(realpath -m "${1:-docs/main-window.png}")
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target gui_tests
RV_SCREENSHOT="$out" RV_SCREENSHOT_DIR="$(realpath docs)" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
    build/tests/gui/gui_tests --gtest_filter='*Netns*'
echo "screenshots: $out and docs/*-page.png"
