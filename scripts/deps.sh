# Installs the Debian packages the build needs, only those missing. Sourced by run and test.
FVD_PACKAGES=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev fonts-dejavu-core xvfb openbox
  libsqlite3-dev libicu-dev zlib1g-dev libbz2-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libedit-dev sqlite3 hunspell hunspell-fr)
FVD_PACKAGES+=(locales)

fvd_install_deps() {
  local missing=()
  for p in "${FVD_PACKAGES[@]}"; do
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
