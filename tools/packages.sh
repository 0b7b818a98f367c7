# Debian packages Velomar needs; sourced by ./run and ./test.
VELOMAR_BUILD_PACKAGES=(
  g++ cmake make pkg-config
  libncurses-dev       # the terminal console: terminfo (libtinfo) only
  libchafa-dev         # charts shown in the terminal
  libglib2.0-dev       # chafa's headers and pkg-config file need GLib's
  libcups2-dev         # the print queue
  libpng-dev zlib1g-dev # PNG charts in the tests; gzip-compressed ride files
  libcli11-dev         # the command line: options and commands
  libinih-dev          # the rider's config file (units, dates)
  hershey-fonts-data   # stroke font, compiled in at build time
  console-setup-linux  # 8 x 8 bitmap font, compiled in at build time
  libpugixml-dev       # GPX and TCX files
  libgeographiclib-dev # track lengths on the WGS84 ellipsoid
  libzip-dev           # zip archives: the bulk exports of ride services, zips inside zips
  nlohmann-json3-dev   # JSON ride tables (export --format json) read back, streamed through its SAX parser
)
VELOMAR_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux                 # end-to-end runs of the real binary
  libvterm-dev         # a terminal emulator that reads back what the console sends
  cups cups-client     # a real print queue for the printing test
  clang-tidy           # finds functions grown too long
  clang-format         # keeps the sources in one style
)

# Installs what is missing: with apt-get as root, otherwise tells the one command to run.
velomar_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Velomar needs these Debian packages. Please run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
