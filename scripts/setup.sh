#!/usr/bin/env bash
# Installs what the build needs (when run as root) and starts a quiet Wine server, in Wine's
# default prefix (~/.wine, or $WINEPREFIX when set).
# Sourced by the other scripts; safe to run again. With the argument --with-clang it also
# installs the second compiler and the lint (clang, clang-tidy, lld) for scripts/lint.sh and
# scripts/build_clang.sh.
set -euo pipefail

need_pkgs=()
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need_pkgs+=(g++-mingw-w64-i686)
command -v cmake >/dev/null 2>&1 || need_pkgs+=(cmake)
command -v wine >/dev/null 2>&1 || need_pkgs+=(wine wine32:i386)
[ -d /usr/src/googletest ] || need_pkgs+=(googletest)
command -v zip >/dev/null 2>&1 || need_pkgs+=(zip)
if [ "${1:-}" = --with-clang ]; then
    command -v clang++-14 >/dev/null 2>&1 || need_pkgs+=(clang-14)
    command -v clang-tidy-14 >/dev/null 2>&1 || need_pkgs+=(clang-tidy-14)
    command -v ld.lld-14 >/dev/null 2>&1 || need_pkgs+=(lld-14)
fi
if ! dpkg -s wine32:i386 >/dev/null 2>&1; then
    case " ${need_pkgs[*]-} " in *" wine32:i386 "*) ;; *) need_pkgs+=(wine32:i386) ;; esac
fi

if [ ${#need_pkgs[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "setup: installing ${need_pkgs[*]}" >&2
        dpkg --add-architecture i386
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_pkgs[@]}" >/dev/null
    else
        echo "setup: missing packages. As root run:" >&2
        echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y ${need_pkgs[*]}" >&2
        exit 1
    fi
fi

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's daemons must not inherit our pipes, or whoever reads them never sees EOF. The server
# ends itself five minutes after the last Wine program has ended (a server already running is
# kept as it is); each script sources this file again right before it runs Wine.
wineserver -p300 </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
