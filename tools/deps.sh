# Debian 12 packages the build, the tests and the demo need. Sourced by the
# scripts in tools/; installs only what is missing.
OPENFRAME_PACKAGES=(
    build-essential cmake pkg-config git clang-format
    qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n locales
    libgtest-dev libbenchmark-dev nlohmann-json3-dev
    xvfb xauth x11-utils xdotool fonts-dejavu-core dbus at-spi2-core python3-pyatspi
    strace ser2net stress-ng
    libmosquitto-dev mosquitto mosquitto-clients openssl
    dpkg-dev lintian desktop-file-utils appstream help2man librsvg2-bin
    g++-mingw-w64-x86-64-posix googletest wine64
    python3 python3-pyvisa python3-pyvisa-py lxi-tools clang chromium libavahi-client-dev avahi-daemon avahi-utils dbus iproute2
)

install_deps() {
    local missing=()
    local pkg
    for pkg in "${OPENFRAME_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
            --no-install-recommends "${missing[@]}"
    fi
    # The language tests write recordings and presets in a German locale.
    if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
        echo "Generating the de_DE.UTF-8 locale"
        "${sudo[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
        "${sudo[@]}" locale-gen >/dev/null
    fi
}
