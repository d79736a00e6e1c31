#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine:
#   deps.sh               what the programs need to build and run (scripts/run)
#   deps.sh test          that and what the tests and benchmarks need (scripts/test)
#   deps.sh package       what the programs need and what builds and checks their
#                         Debian package (scripts/package)
#   deps.sh --check test  installs nothing; succeeds when all of it is installed
set -eu
# The programs, and SQLite's command-line tool for scripts/backup and
# scripts/restore.
build_pkgs="cmake ninja-build g++ qt6-base-dev libgl-dev libqt6sql6-sqlite libsqlite3-dev
            qt6-svg-dev libqt6svg6 qt6-translations-l10n libcups2-dev fonts-liberation2 sqlite3
            libpq-dev" # PostgreSQL's client library, for data on a server
# Debian's mdbtools reader, for the import of the old program's Access files.
build_pkgs="$build_pkgs mdbtools-dev pkg-config"
# The tests and benchmarks.
test_pkgs="libgtest-dev libgmock-dev libbenchmark-dev poppler-utils fonts-dejavu-core"
# The PostgreSQL server whose clusters the tests start for themselves.
test_pkgs="$test_pkgs postgresql-15"
# The print server a printing test starts for itself, without the desktop
# services it recommends (one of them adds queues for printers it finds).
server_pkgs="cups"
# The Debian package: dpkg-shlibdeps finds its dependencies, lintian,
# appstreamcli and desktop-file-validate check it.
package_pkgs="dpkg-dev lintian appstream desktop-file-utils"

check=no
if [ "${1:-}" = --check ]; then check=yes; shift; fi
case "${1:-}" in
  "") wanted="$build_pkgs"; bare="" ;;
  test) wanted="$build_pkgs $test_pkgs"; bare="$server_pkgs" ;;
  package) wanted="$build_pkgs $package_pkgs"; bare="" ;;
  *) echo "usage: scripts/deps.sh [--check] [test|package]" >&2; exit 2 ;;
esac

missing() {
  local out=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out="$out $p"
  done
  echo "$out"
}
missing_pkgs=$(missing $wanted)
# "bare": installed without the packages they recommend.
missing_bare=$(missing $bare)
if [ "$check" = yes ]; then
  [ -z "$missing_pkgs$missing_bare" ] && exit 0 || exit 1
fi
if [ -n "$missing_pkgs$missing_bare" ]; then
  echo "Installing:$missing_pkgs$missing_bare"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  [ -z "$missing_pkgs" ] || $SUDO apt-get install -y -qq $missing_pkgs
  [ -z "$missing_bare" ] || $SUDO apt-get install -y -qq --no-install-recommends $missing_bare
fi
