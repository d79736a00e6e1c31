#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine, only when missing.
set -eu
pkgs="cmake ninja-build g++ qt6-base-dev libqt6sql6-sqlite qt6-svg-dev libqt6svg6 libsqlite3-dev
      libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 poppler-utils libgl-dev
      qt6-translations-l10n libcups2-dev fonts-dejavu-core"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq $missing
fi
