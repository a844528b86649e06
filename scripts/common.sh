# Shared by scripts/demo and scripts/test: installs what is missing on a
# Debian machine, then configures and builds. Safe to run again.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LUMIVERT_BUILD_DIR:-$ROOT/build}"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Debian packages the build, the tests and the demo need (zenity: the
# desktop's GTK 3 file chooser, which the program runs when present; openbox:
# the window manager the window tests run under as well as without one);
# then what the install test and scripts/package use: the validators, the
# manual-page reader, the bash completion, and the Debian package tools;
# then the cross compilers of the Windows programs (the 32-bit one makes the
# tests' stand-in of a real, 32-bit Director projector), and what the wine
# and desktop tests run: wine with its 32-bit half (wine32:i386, from the
# i386 architecture, which is enabled when missing; fonts-wine: the fonts the
# Windows programs' windows are drawn with), xscreensaver, strace, and the
# desktops the desktop tests start things from (openbox, thunar, pcmanfm,
# dbus, gio, mate-screensaver); then the idle starter's headers (D-Bus,
# Wayland) and what its tests run: a session bus with the system's python3
# bindings, GNOME's compositor with XWayland and its settings, xset;
# osslsigncode and openssl sign a Windows installer with a test certificate.
PACKAGES=(cmake g++ make pkg-config python3 libgtest-dev libbenchmark-dev libfltk1.3-dev libx11-dev libxxhash-dev
  libxext-dev libxft-dev libxrender-dev libxfixes-dev libxcursor-dev libxinerama-dev libfontconfig-dev
  fonts-dejavu-core fonts-dejavu-extra xvfb xauth xdotool imagemagick x11-utils zenity openbox
  desktop-file-utils appstream man-db bash-completion
  git dpkg-dev debhelper fakeroot lintian devscripts equivs
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 fonts-wine procps xscreensaver wine strace
  thunar pcmanfm dbus-daemon libglib2.0-bin mate-screensaver
  libdbus-1-dev libwayland-dev python3-dbus python3-gi gir1.2-glib-2.0 mutter xwayland
  gsettings-desktop-schemas dconf-service x11-xserver-utils osslsigncode openssl)
# Packages of the i386 architecture, on an amd64 machine.
if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then
  PACKAGES+=(wine32:i386)
fi

ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  # A package of another architecture (NAME:ARCH) needs that architecture
  # known to dpkg before apt can see its packages.
  local arch
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "Enabling the $arch architecture"
      "${sudo[@]}" dpkg --add-architecture "$arch"
    fi
  done
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# stage LABEL COMMAND [ARGS...]: runs one stage and records how long it took.
STAGE_TIMES=()
stage() {
  local label="$1" start=$SECONDS
  shift
  echo "== stage: $label"
  "$@"
  local took=$((SECONDS - start))
  STAGE_TIMES+=("$(printf '%6d s  %s' "$took" "$label")")
  echo "== stage done in ${took} s: $label"
}
stage_summary() {
  echo "== time per stage"
  printf '%s\n' "${STAGE_TIMES[@]}"
}

# run_with_display COMMAND [ARGS...]: on a virtual X display when xvfb-run is
# there, else as it is.
run_with_display() {
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"
  else
    "$@"
  fi
}

# run_tests BUILD_DIR [ctest options...]
run_tests() {
  local dir="$1"
  shift
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@")
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
