# Shared by run.sh, test.sh and bench.sh: installs the Debian packages the
# build needs when some are missing, then offers lumbrix_configure.
set -euo pipefail

LUMBRIX_PACKAGES=(build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev clang libclang-rt-14-dev lld
  qt6-base-dev tshark libasound2 libasound2-dev tcl8.6 tcl8.6-dev libelf1 libelf-dev)

lumbrix_install_packages() {
  local missing=()
  for p in "${LUMBRIX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# LUMBRIX_JOBS caps the parallel jobs of builds and test runs (several
# checkouts building on one machine); the default is the core count.
lumbrix_jobs() {
  if [ -n "${LUMBRIX_JOBS:-}" ]; then
    echo "$LUMBRIX_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}

# lumbrix_configure <build-dir> <cmake args...>
lumbrix_configure() {
  local dir="$1"
  shift
  local gen=()
  if command -v ninja >/dev/null 2>&1; then
    gen=(-G Ninja)
  fi
  if [ -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "$@" >/dev/null
  else
    cmake -S . -B "$dir" "${gen[@]}" "$@" >/dev/null
  fi
}
