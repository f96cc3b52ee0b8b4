# Installs the Debian packages the build needs, only those missing. Sourced by run and test.
FVD_PACKAGES=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-dejavu-core xvfb openbox x11-utils
  libsqlite3-dev libicu-dev zlib1g-dev libbz2-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libedit-dev sqlite3 hunspell hunspell-fr)
FVD_PACKAGES+=(locales)
# The Windows build: installed only where the Windows tests run (fvd_install_windows_deps).
# Debian's sources of bzip2, SQLite and ICU are built with them (scripts/build-windows-deps).
FVD_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine64 wine dpkg-dev tcl python3 icu-devtools zip unzip)

fvd_install_deps() {
  fvd_install_packages "${FVD_PACKAGES[@]}"
}

fvd_install_windows_deps() {
  fvd_install_packages "${FVD_WINDOWS_PACKAGES[@]}"
  fvd_enable_deb_src
}

# apt-get source needs deb-src entries; adds them once beside the deb ones.
fvd_enable_deb_src() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local changed=0 f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -q '^Types: deb$' "$f"; then
      $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
      changed=1
    fi
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list &&
     ! grep -q '^deb-src ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee -a /etc/apt/sources.list >/dev/null
    changed=1
  fi
  [ $changed -eq 0 ] || $sudo apt-get update -qq
}

fvd_install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && { fvd_french_locale; return 0; }
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fvd_french_locale
}

# The tests run the program under French settings (fr_FR.UTF-8), which Debian generates only
# on demand.
fvd_french_locale() {
  locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$' && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo sed -i 's/^# *\(fr_FR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^fr_FR\.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
}

# Configures and builds into build/ (Release). Warnings are errors under CI.
fvd_build() {
  local root="$1"; shift
  local werror=OFF
  [ -n "${CI:-}" ] && werror=ON
  # A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFVD_WERROR=$werror "${launcher[@]}" "$@" >/dev/null
  cmake --build "$root/build" -j "$(nproc)"
}

# Configures and builds build-win/ for Windows with mingw-w64, against the third-party
# libraries in <prefix> (scripts/build-windows-deps prints it). The Linux build in build/
# supplies the programs the Windows end-to-end tests compare with.
fvd_build_windows() {
  fvd_configure_windows "$@"
  cmake --build "$1/build-win" -j "$(nproc)"
}

fvd_configure_windows() {
  local root="$1" prefix="$2"; shift 2
  local werror=OFF
  [ -n "${CI:-}" ] && werror=ON
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$root/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFVD_WERROR=$werror \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DFVD_MINGW_PREFIX="$prefix" \
    -DFVD_BUILD_BENCH=OFF -DFVD_BUILD_GUI=OFF -DFVD_LINUX_BIN_DIR="$root/build/bin" \
    ${FVD_WINDOWS_SKIP+"-DFVD_WINDOWS_SKIP=$FVD_WINDOWS_SKIP"} "${launcher[@]}" "$@" >/dev/null
}
