# Shared set-up for scripts/test, scripts/run and the benchmarks: installs what is missing,
# configures and builds the three trees, makes the Wine prefixes, runs Xvfb.
# Sourced, not run. Expects RR_ROOT to be the project root.

RR_PACKAGES=(cmake ninja-build g++ make googletest libssl-dev
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
    wine wine64 xvfb xauth x11-utils imagemagick fonts-wqy-microhei
    libarchive-tools python3-rarfile clang clang-format xdotool fonts-wine)

rr_log() { printf '== %s\n' "$*" >&2; }

rr_as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Wine stores file names through the Unix locale: without zh_CN.UTF-8 generated, a file name
# holding Chinese characters cannot be created under Wine at all.
rr_ensure_locale() {
    locale -a 2>/dev/null | grep -qix 'zh_CN.utf8' && return 0
    rr_log "generating the zh_CN.UTF-8 locale"
    rr_as_root localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
}

rr_install_deps() {
    rr_install_packages
    rr_ensure_locale
}

rr_install_packages() {
    local wanted=("${RR_PACKAGES[@]}") missing=()
    # 32-bit Wine runs build/win32's exes, the release build. Only a kernel that runs 32-bit
    # code can use it, and once it is installed the wine command starts it first.
    rr_runs_32bit && wanted+=(wine32:i386)
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    rr_log "installing: ${missing[*]}"
    if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        rr_as_root dpkg --add-architecture i386
    fi
    rr_as_root apt-get update -q
    rr_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# rr_runs_32bit: true when this machine's kernel runs 32-bit x86 programs (a kernel may be built
# without them, or boot with them turned off). Asked of the kernel itself, with the smallest
# 32-bit program, made here byte by byte so no 32-bit package is needed to ask.
rr_runs_32bit() {
    if [ -z "${RR_RUNS_32BIT:-}" ]; then
        mkdir -p "$RR_ROOT/build"
        local probe
        probe=$(mktemp -p "$RR_ROOT/build" runs-32bit.XXXXXX)
        # ELF header: 32-bit, little-endian, an executable for i386 entered at 0x08048054,
        # one program header right after it.
        printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$probe"
        printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' >>"$probe"
        printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' >>"$probe"
        # Program header: the whole file (93 bytes) loaded to 0x08048000, readable and executable.
        printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' >>"$probe"
        printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' >>"$probe"
        # Code: exit(0) through the 32-bit system call (mov eax, 1; xor ebx, ebx; int 0x80).
        printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >>"$probe"
        chmod +x "$probe"
        RR_RUNS_32BIT=no
        "$probe" 2>/dev/null && RR_RUNS_32BIT=yes
        rm -f "$probe"
    fi
    [ "$RR_RUNS_32BIT" = yes ]
}

# rr_wine32_ready: true when build/win32's exes can run here: 32-bit code runs and 32-bit Wine
# is installed.
rr_wine32_ready() {
    rr_runs_32bit && dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'
}

# rr_build TREE: configures (once) and builds build/TREE.
rr_build() {
    local tree=$1 dir="$RR_ROOT/build/$1" args=()
    case "$tree" in
        native) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
        win64) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$RR_ROOT/cmake/mingw-x86_64.cmake"
                     "-DCMAKE_CROSSCOMPILING_EMULATOR=$RR_ROOT/scripts/wine-run;$dir/wineprefix") ;;
        win32) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$RR_ROOT/cmake/mingw-i686.cmake"
                     -DRR_TESTS=ON "-DCMAKE_CROSSCOMPILING_EMULATOR=$RR_ROOT/scripts/wine-run;$dir/wineprefix") ;;
    esac
    # Configured again when these settings change, so a tree made by an older script takes them.
    local stamp="$dir/rr-configured-with"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${args[*]}" ]; then
        rr_log "configuring $tree"
        cmake -S "$RR_ROOT" -B "$dir" -G Ninja "${args[@]}" >/dev/null
        printf '%s\n' "${args[*]}" >"$stamp"
    fi
    rr_log "building $tree"
    cmake --build "$dir" -- -j"$(nproc)"
}

# rr_wine_env TREE [PREFIX]: exports the Wine environment of build/TREE and makes its prefix
# (build/TREE/wineprefix unless given) once. build/win32's prefix is a 32-bit Windows, made by
# 32-bit Wine, as the release exe's users have; the others are 64-bit.
rr_wine_env() {
    export WINEPREFIX="${2:-$RR_ROOT/build/$1/wineprefix}" WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local arch=win64
    [ "$1" = win32 ] && arch=win32
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        rr_log "creating Wine prefix $WINEPREFIX ($arch)"
        mkdir -p "$WINEPREFIX"
        LC_ALL=zh_CN.UTF-8 WINEARCH=$arch wineboot -i >/dev/null 2>&1 || true
        wineserver -w
    fi
    # One virtual desktop for every program of the prefix: Wine draws the window frames itself
    # and never waits for a window manager, which Xvfb does not have.
    if [ ! -f "$WINEPREFIX/.rr-desktop" ]; then
        "$RR_ROOT/scripts/wine-run" "$WINEPREFIX" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
        "$RR_ROOT/scripts/wine-run" "$WINEPREFIX" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
        touch "$WINEPREFIX/.rr-desktop"
    fi
}

# Keeps one wineserver alive for the whole run, so each Wine start is cheap.
# Wine's own service processes start with the first program and would keep ctest's output
# pipes open, so they are started here, detached from every pipe.
rr_wineserver_start() {
    # A server left from set-up or an earlier run would make -p fail; end it first.
    wineserver -k 2>/dev/null || true
    wineserver -w
    wineserver -p
    "$RR_ROOT/scripts/wine-run" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1 || true
}
rr_wineserver_stop() { wineserver -k 2>/dev/null || true; }

# rr_xvfb_start: starts Xvfb on a free display and exports DISPLAY.
rr_xvfb_start() {
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        RR_XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do
            xdpyinfo >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        kill "$RR_XVFB_PID" 2>/dev/null
    done
    rr_log "could not start Xvfb"
    return 1
}

rr_xvfb_stop() {
    [ -n "${RR_XVFB_PID:-}" ] && kill "$RR_XVFB_PID" 2>/dev/null
    RR_XVFB_PID=
}
