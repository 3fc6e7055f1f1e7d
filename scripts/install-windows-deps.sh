#!/usr/bin/env bash
# Installs what cross-building the Windows executable needs on Debian 12 (run as root, or with
# sudo available): mingw-w64's posix-thread g++ (the win32 variant has no std::thread), the
# header-only libraries, GoogleTest's source, apt's source tools (for utf8proc) and
# osslsigncode (Authenticode signatures of released executables).
# Usage: scripts/install-windows-deps.sh [wine]   (wine: also wine, to run what was built,
#                                                  without its recommended graphical packages)
set -euo pipefail
packages=(
  cmake ninja-build ccache g++-mingw-w64-x86-64-posix nlohmann-json3-dev libfmt-dev googletest
  dpkg-dev osslsigncode
)
[ "${1:-}" != wine ] || packages+=(wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
