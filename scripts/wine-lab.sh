# SPDX-License-Identifier: MIT
# Sourced by scripts/ci-windows.sh and scripts/screenshot-windows.sh: a wine prefix of their own
# with the dialog font's stand-in, a virtual display for its windows, and a network namespace in
# which the Windows programs broadcast to each other. The caller removes what it made (its
# cleanup: wineserver -k, kill "$xvfb_pid", ip netns del "$ns").
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
xvfb_pid=""
ns=""
display=""

# wine_lab_logfont WEIGHT FACE: a LOGFONTW as the registry's hex, 9 pt at 96 DPI (height -12) in
# the GB2312 character set; WEIGHT and FACE (UTF-16LE) in hex.
wine_lab_logfont() {
    printf 'F4FFFFFF000000000000000000000000%s00000000008600000000%s' "$1" "$2"
    printf '0%.0s' $(seq 1 $((128 - ${#2}))) # the face's 32 characters, NUL-padded
}

# wine_lab_prefix DIR: a fresh prefix in DIR, wine's own messages off.
wine_lab_prefix() {
    export WINEPREFIX="$1"
    export WINEDEBUG=-all
    # No Mono or Gecko: nothing here needs .NET or a browser engine, and their installers would ask.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    "$wine" wineboot --init
    # The dialogs' font is "宋体" 9 pt, which wine does not have. Its stand-in has the same cell:
    # "AR PL SungtiL GB" (fonts-arphic-gbsn00lp), a Song face of the GB2312 set, draws a 9-point
    # character 12 pixels high at 96 DPI with Latin characters of 6 pixels, so a dialog unit is
    # 1.5 x 1.5 pixels as with "宋体" and the main window is 962 x 560 pixels inside its frame.
    local face
    for face in 宋体 SimSun; do
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d 'AR PL SungtiL GB' /f >/dev/null
    done
    # Captions, menus and message boxes take the system's fonts, which in a new prefix are Tahoma,
    # 8 pt: it has no Chinese, and wine draws the window titles and the boxes' texts as empty
    # squares. A Chinese Windows sets them to "宋体" 9 pt (SimSun, then the stand-in above): a
    # LOGFONTW each, 12 pixels high, GB2312 character set, the caption's bold.
    local name
    for name in CaptionFont SmCaptionFont MenuFont MessageFont StatusFont IconFont; do
        local weight=9001 # 400
        [ "$name" = CaptionFont ] && weight=BC02 # 700
        "$wine" reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v "$name" /t REG_BINARY \
            /d "$(wine_lab_logfont "$weight" 530069006D00530075006E00)" /f >/dev/null # "SimSun"
    done
    # The caption buttons are glyphs of Marlett (fonts-wine), which this wine does not look for
    # where Debian puts it: the prefix's own font folder has it.
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # No window manager runs on the virtual display: wine draws the windows' frames and captions
    # itself, as Windows does, and does not wait for a manager's answer each time a window hides
    # (two seconds each, a window test's teardown among them).
    local setting
    for setting in Decorated Managed; do
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v "$setting" /t REG_SZ /d N /f >/dev/null
    done
    "$wineserver" -w
}

# wine_lab_display DIR: Xvfb on a free display number (written to DIR/display); sets $display and
# $xvfb_pid. Without Xvfb, $display stays empty.
wine_lab_display() {
    command -v Xvfb >/dev/null || return 0
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 1 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    display=":$(cat "$1/display")"
}

# wine_lab_netns NAME: a namespace with a veth pair, 10.77.0.1/24 on v0, and this prefix's
# wineserver stopped so that the next wine program starts one inside it (wine's sockets are made
# by the wineserver). Sets $ns; fails where namespaces cannot be made.
wine_lab_netns() {
    ip netns add "$1" 2>/dev/null || return 1
    ns=$1
    ip -n "$ns" link set lo up
    ip -n "$ns" link add v0 type veth peer name v1
    ip -n "$ns" addr add 10.77.0.1/24 dev v0
    ip -n "$ns" link set v0 up
    ip -n "$ns" link set v1 up
    "$wineserver" -k || true
    "$wineserver" -w
}
