# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, when any is missing. Sourced by the scripts.
zoravek_packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libgl-dev libxcb1-dev xvfb xauth x11-utils xdotool imagemagick socat pkg-config
    qt6-translations-l10n qt6-l10n-tools qt6-tools-dev libgeographiclib-dev geographiclib-tools libhamlib-dev libhamlib-utils libnova-dev
    qt6-httpserver-dev qt6-websockets-dev libsodium-dev chromium chromium-driver python3-selenium
    desktop-file-utils appstream lintian dpkg-dev file gdal-bin hamradio-files)

ensure_packages()
{
    local missing=()
    for p in "${zoravek_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}
