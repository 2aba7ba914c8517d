#!/usr/bin/env bash
# Both windows at one display scale. The Wine prefix PREFIX is set to DPI (its LogPixels) with a
# screen of 1024 x 768 scaled alike, on an X server of this script's own; the layout test runs
# in it, then the real program starts there and its main window, then its about window (opened
# by its usage button), are cut out of screenshots into OUTDIR/dpi-DPI-main.png and -about.png.
# The prefix is made on first use and serves every scale in turn: the scale is set before any
# program of it starts. The README's pictures (in DOCS) of a window at this scale must be those
# screenshots pixel for pixel, so they always show the program as it is.
#
#     display_scale.sh DPI PREFIX LAYOUT_TEST PROBE APP OUTDIR DOCS
set -uo pipefail
dpi=$1 prefix=$(realpath -m "$2") layout_test=$3 probe=$4 app=$5 out=$6 docs=$7

# The README's pictures: scale, window, picture.
readonly kPictures=("96 main main-window.png" "96 about about-window.png"
    "144 main main-window-150.png")

# 按钮3, the first unit of the main window's stacking order.
readonly kUsageButtonId=1000

# A length of the layout at 96 DPI on this scale, rounded as Windows' MulDiv rounds.
scaled() { echo $((($1 * dpi + 48) / 96)); }

fail() {
    echo "FAIL: $*"
    status=1
}

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Through env: the shell itself may have no zh_CN locale and would warn.
wine() { env LC_ALL=zh_CN.UTF-8 wine "$@"; }
screen_w=$(scaled 1024) screen_h=$(scaled 768)
status=0

if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    env LC_ALL=zh_CN.UTF-8 wineboot -i >/dev/null 2>&1
    wineserver -w
fi

xvfb_pid=
for n in $(seq 150 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 && break
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=
done
if [ -z "$xvfb_pid" ]; then
    echo "could not start Xvfb"
    exit 1
fi
folder=$(mktemp -d)
cleanup() {
    wineserver -k 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    rm -rf "$folder"
}
trap cleanup EXIT

# Wine's desktop reads the screen's size, and each program the scale, as they start: both set
# first, then the server ended, so that nothing started under the last scale lives on. Wine's
# services outlive the programs that start them: started here, apart from the output that ctest
# waits on, with the one server they share.
{
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${screen_w}x${screen_h}" /f
    wineserver -k
    wineserver -w
    wineserver -p
    wine cmd /c exit
} </dev/null >/dev/null 2>&1

echo "== layout at $dpi DPI (screen ${screen_w}x${screen_h})"
RR_EXPECTED_DPI=$dpi wine "$layout_test" || status=1

# A picture of the screen's rectangle "left top width height" into a PNG file without dates.
cut_out() {
    local left top w h
    read -r left top w h <<<"$1"
    import -window root png:- | convert - -crop "${w}x${h}+${left}+${top}" +repage -strip \
        -define png:exclude-chunk=date,time "$2"
}

# The screenshot of the window whose rectangle the probe printed ("left top width height"),
# checked against its outer size at 96 DPI, centred on the screen. The window has painted
# itself, but the desktop's drawing reaches the X server a little later: pictures are taken
# until two in a row are the same.
shoot() {
    local name=$1 rect=$2 width=$3 height=$4 left top w h shot
    read -r left top w h <<<"$rect"
    shot="$out/dpi-$dpi-$name.png"
    mkdir -p "$out"
    cut_out "$rect" "$shot"
    for _ in $(seq 20); do
        sleep 0.3
        cut_out "$rect" "$folder/settled.png"
        cmp -s "$shot" "$folder/settled.png" && break
        mv "$folder/settled.png" "$shot"
    done
    echo "screenshot: $shot"
    [ "$w" = "$(scaled "$width")" ] && [ "$h" = "$(scaled "$height")" ] ||
        fail "$name window is ${w}x${h}, not $(scaled "$width")x$(scaled "$height")"
    [ "$left" = $(((screen_w - w) / 2)) ] && [ "$top" = $(((screen_h - h) / 2)) ] ||
        fail "$name window at ($left, $top) is not centred"
}

cp "$app" "$folder/"
exe=$(basename "$app")
(cd "$folder" && wine "$exe" </dev/null >/dev/null 2>&1 &)
if rect=$(wine "$probe" RarRenameMainWindow </dev/null 2>&1 | tr -d '\r'); then
    shoot main "$rect" 560 409
    wine "$probe" RarRenameMainWindow "$kUsageButtonId" </dev/null >/dev/null 2>&1
    if rect=$(wine "$probe" RarRenameAboutWindow </dev/null 2>&1 | tr -d '\r'); then
        shoot about "$rect" 372 384
    else
        fail "the about window did not open: $rect"
    fi
else
    fail "the main window did not open: $rect"
fi
wine taskkill /f /im "$exe" </dev/null >/dev/null 2>&1

for picture in "${kPictures[@]}"; do
    read -r scale name file <<<"$picture"
    [ "$scale" = "$dpi" ] || continue
    differing=$(compare -metric AE "$out/dpi-$dpi-$name.png" "$docs/$file" null: 2>&1)
    [ "$differing" = 0 ] || fail "docs/$file is not the $name window as it is now ($differing" \
        "pixels differ): when the change is meant, copy $out/dpi-$dpi-$name.png over it"
done
exit $status
