# Sourced by scripts/run, scripts/test and scripts/fuzz: installs the Debian
# packages that are missing, and only those. On a machine without apt it
# cannot install anything: it looks for what the packages bring instead and
# fails naming whatever is missing.

# What each package brings that the build, the tests or the scripts use:
# pkg-config modules (pc:NAME), commands (cmd:NAME), the libFuzzer runtime
# (fuzzer), or nothing that can be looked for without the package manager
# (-). A package not listed here is looked for as a command of its name.
declare -A ZELVANE_PROVIDES=(
  [g++]="cmd:g++" [cmake]="cmd:cmake" [ninja-build]="cmd:ninja" [pkg-config]="cmd:pkg-config"
  [nlohmann-json3-dev]="pc:nlohmann_json" [libtomlplusplus-dev]="pc:tomlplusplus" [libcli11-dev]="pc:CLI11"
  [libsdl2-dev]="pc:sdl2" [libsdl2-mixer-dev]="pc:SDL2_mixer"
  [libimgui-dev]="pc:imgui" [libfreetype-dev]="pc:freetype2" [libgl-dev]="pc:gl" [libgtest-dev]="pc:gtest_main"
  [fonts-dejavu-core]="-"
  [xvfb]="cmd:Xvfb" [xdotool]="cmd:xdotool" [imagemagick]="cmd:convert cmd:import cmd:identify"
  [libgl1-mesa-dri]="-" [libglx-mesa0]="-" [libegl-mesa0]="-" [ffmpeg]="cmd:ffmpeg cmd:ffprobe"
  [clang]="cmd:clang++" [libclang-rt-14-dev]="fuzzer"
  [slurm-wlm]="cmd:sbatch cmd:slurmctld cmd:slurmd" [munge]="cmd:munged cmd:mungekey"
  [gnuplot-nox]="cmd:gnuplot" [desktop-file-utils]="cmd:desktop-file-validate"
  [pybind11-dev]="pc:pybind11" [python3-dev]="pc:python3" [python3-numpy]="-" [python3-pytest]="cmd:pytest-3"
  [python3-pandas]="-"
)

zelvane_have_apt() {
  command -v apt-get > /dev/null && command -v dpkg-query > /dev/null
}

# Prints what of package $1 cannot be found, if anything; returns 2 when
# nothing of it can be looked for.
zelvane_lacking() {
  local item
  local lacking=()
  for item in ${ZELVANE_PROVIDES[$1]:-cmd:$1}; do
    case $item in
      -) return 2 ;;
      pc:*) command -v pkg-config > /dev/null && pkg-config --exists "${item#pc:}" ||
              lacking+=("pkg-config module ${item#pc:}") ;;
      cmd:*) command -v "${item#cmd:}" > /dev/null || lacking+=("command ${item#cmd:}") ;;
      fuzzer) command -v clang++ > /dev/null &&
                [ -f "$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$HOSTTYPE.a" ] ||
                lacking+=("clang's libFuzzer runtime") ;;
    esac
  done
  [ ${#lacking[@]} -eq 0 ] && return 0
  local joined
  printf -v joined '%s, ' "${lacking[@]}"
  echo "${joined%, }"
}

zelvane_check_without_apt() {
  local pkg lacking status missing=() unchecked=()
  for pkg in "$@"; do
    status=0
    lacking=$(zelvane_lacking "$pkg") || status=$?
    if [ $status -eq 2 ]; then
      unchecked+=("$pkg")
    elif [ -n "$lacking" ]; then
      missing+=("  $pkg: no $lacking")
    fi
  done
  [ ${#unchecked[@]} -eq 0 ] ||
    echo "Without apt, not checked (install their equivalents if the window fails): ${unchecked[*]}" >&2
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "No apt-get here to install what is missing. Missing (Debian package: what was not found):" >&2
  printf '%s\n' "${missing[@]}" >&2
  echo "Install them with this system's package manager, then run this again." >&2
  return 1
}

zelvane_install() {
  if ! zelvane_have_apt; then
    zelvane_check_without_apt "$@"
    return
  fi
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
      echo "Not root and no sudo: install these as root, then run this again: ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo -n)  # never waits for a password; fails with sudo's reason instead
  fi
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# fonts-dejavu-core: the world labels' font, read at run time. ffmpeg: the
# encoder of movies (V, --record), started at run time; libegl-mesa0: the
# OpenGL of a render without a display (--record), through SDL's offscreen
# driver. pybind11-dev, python3-dev: the Python module, built for the system's
# python3; python3-numpy: its arrays, at run time.
ZELVANE_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config nlohmann-json3-dev
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libfreetype-dev libgl-dev fonts-dejavu-core
  libtomlplusplus-dev libcli11-dev ffmpeg libegl-mesa0 pybind11-dev python3-dev python3-numpy)
ZELVANE_TEST_PACKAGES=(libgtest-dev
  xvfb xdotool imagemagick libgl1-mesa-dri libglx-mesa0
  clang libclang-rt-14-dev
  slurm-wlm munge gnuplot-nox python3 desktop-file-utils
  python3-pytest python3-pandas)
