#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine, only when missing.
set -eu
pkgs="cmake ninja-build g++ qt6-base-dev libqt6sql6-sqlite qt6-svg-dev libqt6svg6 libsqlite3-dev
      libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 poppler-utils libgl-dev
      qt6-translations-l10n libcups2-dev fonts-dejavu-core"
# The print server the printing tests start for themselves, without the
# desktop services it recommends.
server_pkgs="cups printer-driver-cups-pdf"
missing() {
  local out=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out="$out $p"
  done
  echo "$out"
}
missing_pkgs=$(missing $pkgs)
missing_server=$(missing $server_pkgs)
if [ -n "$missing_pkgs$missing_server" ]; then
  echo "Installing:$missing_pkgs$missing_server"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  [ -z "$missing_pkgs" ] || $SUDO apt-get install -y -qq $missing_pkgs
  [ -z "$missing_server" ] || $SUDO apt-get install -y -qq --no-install-recommends $missing_server
fi
