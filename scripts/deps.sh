# Installs the Debian packages the build needs, only those that are missing.
# Sourced by run.sh and test.sh.

corvane_packages=(
  g++
  cmake
  ninja-build
  lld
  pkg-config
  libgtest-dev
  libgmock-dev
  gdal-bin
  python3
  curl
  libssl-dev
  openssl
  zlib1g-dev
  gsoap
  libgsoap-dev
  freetds-dev
  freetds-bin
  libzip-dev
  libproj-dev
  proj-data
  proj-bin
  haproxy
)

corvane_install_deps() {
  local missing=()
  local p
  for p in "${corvane_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y "${missing[@]}"
}

# Parallel build and test jobs: CORVANE_JOBS when set (a machine shared with
# others), else every processor.
corvane_jobs() {
  if [ -n "${CORVANE_JOBS:-}" ]; then
    echo "$CORVANE_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}
