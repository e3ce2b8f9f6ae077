# Shared by scripts/play and scripts/test: install what is missing, build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Everything the build, the tests and the window need, from Debian.
KW_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libglm-dev
  clang-14 libclang-rt-14-dev
  libsdl2-dev libepoxy-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core
  libpng-dev zlib1g-dev libbullet-dev
  xvfb xauth
  # scripts/package and its test: the .deb, its shared-library dependencies,
  # and the checks of the desktop entry, icon and software-centre data.
  dpkg-dev file desktop-file-utils appstream librsvg2-bin
)

ensure_packages() {
  local missing=()
  for p in "${KW_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

build_preset() {
  local preset="$1"
  cmake --preset "$preset" -S "$ROOT" >/dev/null
  cmake --build --preset "$preset" -j "$JOBS"
}
