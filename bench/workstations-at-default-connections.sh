#!/usr/bin/env bash
# Counts how many Fiscora workstations one PostgreSQL server takes with its
# default settings (max_connections = 100): starts a cluster of its own in a
# temporary folder (initdb's defaults, a socket there, no network), makes
# the program's database with scripts/server-create, then starts real
# Fiscora processes (offscreen) on a program folder naming it, one after
# another, each kept running with its main window shown, until the server
# refuses one. Prints the count, then ends every process it started and the
# cluster.
#
#   bench/workstations-at-default-connections.sh [build folder]   (default: build/ beside bench/)
#
# LIMIT (default 200) stops the count there. Run as root, the cluster runs as
# the user postgres.
set -eu -o pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
limit=${LIMIT:-200}
exe=$build/fiscora/fiscora
[ -x "$exe" ] || { echo "$exe is not built" >&2; exit 1; }
[ -x "$build/fz_pgtool" ] || { echo "$build/fz_pgtool is not built" >&2; exit 1; }
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)

work=$(mktemp -d)
chmod 755 "$work"
pids=()
as_server=()
if [ "$(id -u)" = 0 ]; then
  as_server=(runuser -u postgres --)
  chown postgres "$work"
fi
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  "${as_server[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap finish EXIT

"${as_server[@]}" "$bin/initdb" -D "$work/data" -U postgres >/dev/null
# Only where it listens is set: every other setting is initdb's default.
"${as_server[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-k $work -c listen_addresses=''" start >/dev/null
export PGHOST=$work PGPORT=5432
admin() { "$bin/psql" -X -q -A -t -U postgres -d postgres -c "$1"; }
echo "max_connections = $(admin 'SHOW max_connections'), superuser_reserved_connections = $(admin 'SHOW superuser_reserved_connections')"

# The program's database, its role (not a superuser) and its schemas, as on
# an office's server; the role logs in through the socket without a password
# (initdb's default trust).
echo "count-password" | PGUSER=postgres "$root/scripts/server-create" fiscora fzcount >/dev/null
folder=$work/program
mkdir "$folder"
cp "$exe" "$folder/fiscora"
printf 'host = %s\nport = 5432\ndbname = fzcount\nuser = fzcount\n' "$work" >"$folder/server.conf"

sessions() {
  admin "SELECT count(*) FROM pg_stat_activity WHERE datname = 'fzcount' AND application_name LIKE 'fiscora@%'"
}
refused() { grep -c "too many clients\|remaining connection slots are reserved" "$work/server.log" || true; }

started=0
while [ "$started" -lt "$limit" ]; do
  before=$(sessions)
  refusals=$(refused)
  QT_QPA_PLATFORM=offscreen "$folder/fiscora" >/dev/null 2>&1 &
  pids+=($!)
  # Up when its session shows; refused when the server says so.
  for _ in $(seq 1 600); do
    [ "$(sessions)" -gt "$before" ] && break
    [ "$(refused)" -gt "$refusals" ] && break
    sleep 0.1
  done
  if [ "$(sessions)" -le "$before" ]; then
    echo "workstation $((started + 1)) refused: $(grep -m1 -o 'FATAL: .*' "$work/server.log" | tail -1)"
    break
  fi
  started=$((started + 1))
done
echo "sessions of the program: $(sessions)"
echo "workstations working at once: $started"
