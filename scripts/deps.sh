# Sourced by scripts/run and scripts/test: installs the Debian packages that
# are missing, and only those.
zelvane_install() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

ZELVANE_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libgl-dev)
ZELVANE_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-utils libgl1-mesa-dri libglx-mesa0
  clang libclang-rt-14-dev)
