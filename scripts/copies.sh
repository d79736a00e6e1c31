# Sourced by scripts/backup and scripts/restore: the programs' data files, a
# copy of them through SQLite into a new folder, and what a signal does.

me="scripts/${0##*/}"
root=$(cd "$(dirname "$0")/.." && pwd)

say() { printf '%s\n' "$*"; }
complain() { printf '%s: %s\n' "$me" "$*" >&2; }

# A program's data files, as the build makes them (CMakeLists.txt).
files_of() {
  case $1 in
    fiscora) echo "base_kasi maint term sets dann list" ;;
    tedora) echo "free sets dann list" ;;
  esac
}
title_of() {
  case $1 in
    fiscora) echo Fiscora ;;
    tedora) echo Tedora ;;
  esac
}
run_of() {
  case $1 in
    fiscora) echo scripts/run ;;
    tedora) echo scripts/run tedora ;;
  esac
}
is_program() { [ "$1" = fiscora ] || [ "$1" = tedora ]; }

need_sqlite3() {
  command -v sqlite3 >/dev/null 2>&1 && return 0
  complain "SQLite's command-line tool sqlite3 is not installed: install it with" \
           "\"sudo apt-get install sqlite3\" (scripts/run installs it too). Nothing was done."
  exit 1
}

# `text` inside an SQL string literal.
sql_text() { printf '%s' "${1//\'/\'\'}"; }
# `text` as one argument of a dot-command of sqlite3, quoted.
dot_arg() {
  local t=${1//\\/\\\\}
  printf '"%s"' "${t//\"/\\\"}"
}
# A file's path as an SQLite URI, so that "?mode=rw" can follow it.
uri_of() {
  local p=${1//%/%25}
  p=${p//\?/%3f}
  p=${p//#/%23}
  printf 'file:%s' "$p"
}

# A private scratch folder, removed on exit; sqlite3's output goes there, and
# the restore's scratch copies. It names its owner, so that the next run of
# either script removes one a killed run left behind: it may hold a whole
# copy of the firm's data.
work=""
scratch_base() {
  local base=${TMPDIR:-/tmp}
  # The folder goes into dot-commands, which take no quote inside a quote.
  case $base in *\'*) base=/tmp ;; esac
  printf '%s' "${base%/}"
}
# The start time of process $1, so that a reused process id is not taken for
# the run that made a folder.
started_at() { [ -r "/proc/$1/stat" ] && sed 's/^.*) //' "/proc/$1/stat" | cut -d' ' -f20; }
remove_stale_scratch() {
  local base dir owner when
  base=$(scratch_base)
  for dir in "$base"/fiscora-copies.*; do
    [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] || continue
    if [ -f "$dir/owner" ]; then
      read -r owner when <"$dir/owner" 2>/dev/null || continue
      [ "$(started_at "$owner")" != "$when" ] || continue
    elif [ -n "$(find "$dir" -maxdepth 0 -mmin -1 2>/dev/null)" ]; then
      continue # being made just now by another run
    fi
    if rm -rf -- "$dir"; then
      say "Removed $dir: the scratch folder of a backup or restore that was stopped, with the copies it held."
    fi
  done
}
make_work() {
  local base
  base=$(scratch_base)
  remove_stale_scratch
  if ! work=$(mktemp -d "$base/fiscora-copies.XXXXXX" 2>/dev/null); then
    work=""
    complain "no scratch folder could be made in $base (TMPDIR): it is not there, not writable or full. Nothing was done."
    exit 1
  fi
  out=$work/out
  err=$work/err
  if ! printf '%s %s\n' "$$" "$(started_at $$)" >"$work/owner" 2>/dev/null || ! : >"$err" 2>/dev/null; then
    complain "the scratch folder $work (TMPDIR) cannot be written: its disk is full or read-only. Nothing was done."
    exit 1
  fi
}

# The sqlite3 at work runs in the background: a signal then reaches the
# script at once, not after the copy. While `deferring` is yes (the files are
# being put back), a signal waits until the script is done with them.
child=""
leftovers=()  # files a signal removes: a copy not yet whole
copying_into="" # the folder being filled, told when a signal comes
stop_after=""   # what a signal means for the script's own task
deferring=no
deferred=""
deferrals=0     # signals held back so far
partials_in=""  # a folder where the tool at work makes its partial copies

on_signal() {
  if [ "$deferring" = yes ]; then
    deferred="$1 $2"
    deferrals=$((deferrals + 1))
    return
  fi
  trap '' INT TERM HUP PIPE
  if [ -n "$child" ]; then
    kill -TERM "$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  [ ${#leftovers[@]} -eq 0 ] || rm -f -- "${leftovers[@]}"
  [ -z "$partials_in" ] || rm -f -- "$partials_in"/.*.partial-"$$"*
  local note=""
  if [ -n "$copying_into" ]; then
    note=$(cd -- "$copying_into" 2>/dev/null && ls -- *.db 2>/dev/null | paste -sd ' ')
    note=" $copying_into is not a whole copy (whole in it: ${note:-no file}); scripts/restore refuses it."
  fi
  complain "stopped by SIG$1.$note${stop_after:+ $stop_after}"
  exit $((128 + $2))
}
trap 'on_signal INT 2' INT
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP
trap '[ -z "$work" ] || rm -rf -- "$work"' EXIT

# Runs sqlite3 with the arguments given, its output into $out and its errors
# into $err; the status is sqlite3's, kept in `status` for why(). With
# "detached" first, in a session of its own, so that Ctrl+C or a closed
# terminal cannot stop it half-way.
sqlite() {
  if [ "$1" = detached ]; then
    shift
    setsid -w sqlite3 -bail "$@" </dev/null >"$out" 2>"$err" &
  else
    sqlite3 -bail "$@" </dev/null >"$out" 2>"$err" &
  fi
  await_child
}
# As sqlite(), for the build's fz_pgtool, which speaks to the terminal itself.
pgtool() {
  local mark=""
  if [ "$1" = detached ]; then
    shift
    # Its status comes through a file: a signal held back just as it ends
    # can cost bash the status of its child.
    mark=$work/status
    rm -f -- "$mark"
    setsid -w sh -c '"$@"; echo $? >"$0"' "$mark" "$root/build/fz_pgtool" "$@" </dev/null &
  else
    "$root/build/fz_pgtool" "$@" </dev/null &
  fi
  await_child
  if [ -n "$mark" ] && [ -s "$mark" ]; then
    status=$(cat -- "$mark")
  fi
  return "$status"
}
# Waits for the child just started; its status goes into `status`.
await_child() {
  local rc="" held got
  child=$!
  while :; do
    held=$deferrals
    # Quiet: a child stopped by a signal is told by the script, not by bash.
    wait "$child" 2>/dev/null
    got=$?
    # 127 (or, from some bash, -1): the wait before had given the child's
    # status after all.
    { [ $got -ne 127 ] && [ $got -ge 0 ]; } || [ -z "$rc" ] || break
    rc=$got
    # A signal held back ended the wait, perhaps as the child ended: waiting
    # again gives the child's own status, which bash keeps until it is given.
    [ $rc -gt 128 ] && [ "$deferrals" != "$held" ] || break
  done
  child=""
  status=$rc
  return $rc
}

# A program folder that names a server (the data are there, not in files).
on_server() { [ -f "$root/build/$1/server.conf" ]; }
need_pgtool() {
  [ -x "$root/build/fz_pgtool" ] && return 0
  complain "$root/build/fz_pgtool, which reads and writes the server's data, is not there: build it first (scripts/build.sh fz_pgtool). Nothing was done."
  exit 1
}

# Why the last sqlite3 failed, in one line.
why() {
  local text
  set -- "$status"
  text=$(tr '\n' ' ' <"$err" | sed 's/^ *//; s/ *$//; s/^\(Runtime error\|Error\)[^:]*: //; s/^\(stepping\|in prepare\), //')
  if [ "$1" -gt 128 ]; then
    local sig
    sig=$(kill -l $(($1 - 128)) 2>/dev/null || echo $(($1 - 128)))
    text="sqlite3 was stopped by signal $sig${text:+: $text}"
    [ "$sig" != XFSZ ] || text="$text (the file grew past the size limit of \"ulimit -f\")"
  fi
  case $text in
    *"database is locked"*) text="$text: another program held it longer than 10 seconds" ;;
  esac
  printf '%s' "${text:-sqlite3 failed (status $1)}"
}

# A folder in the home folder not yet there, named by $1, date and time.
new_home_folder() {
  if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ]; then
    complain "no home folder (HOME is \"${HOME:-}\"). Nothing was done."
    exit 1
  fi
  local base n=2
  base="$HOME/$1-$(date +%Y-%m-%d-%H%M%S)"
  made="$base"
  while [ -e "$made" ]; do
    made="$base-$n"
    n=$((n + 1))
  done
}

# copy_one SOURCE TEMPORARY COPY: the copy gets its name only once it is
# whole and on disk; else `reason` says why not.
copy_one() {
  if ! sqlite -cmd ".timeout 10000" "$(uri_of "$1")?mode=rw" "VACUUM INTO '$(sql_text "$2")'"; then
    reason=$(why)
  # VACUUM INTO does not sync.
  elif ! sync -- "$2" 2>"$err"; then
    reason="it could not be written to disk: $(cat "$err")"
  elif ! mv -n -T -- "$2" "$3" 2>"$err" || [ -e "$2" ]; then
    reason="it could not be named $3: $(cat "$err")"
  else
    return 0
  fi
  return 1
}

# raw_one SOURCE FOLDER NAME: SOURCE and its -journal, byte for byte, as
# FOLDER/NAME and NAME-journal, each under a temporary name until it is whole
# and on disk; else `reason` says why not.
raw_one() {
  local tmp="$2/.$3.partial-$$" part
  leftovers=("$tmp" "$tmp-journal")
  if ! cp -- "$1" "$tmp" 2>"$err" ||
    { [ -e "$1-journal" ] && ! cp -- "$1-journal" "$tmp-journal" 2>"$err"; } ||
    ! sync -- "$tmp" 2>"$err" || { [ -e "$tmp-journal" ] && ! sync -- "$tmp-journal" 2>"$err"; }; then
    reason=$(sed 's/^cp: //; s/^sync: //' "$err")
  elif [ -e "$tmp-journal" ] && ! mv -n -T -- "$tmp-journal" "$2/$3-journal" 2>"$err"; then
    reason="it could not be named $2/$3-journal: $(cat "$err")"
  elif ! mv -n -T -- "$tmp" "$2/$3" 2>"$err" || [ -e "$tmp" ]; then
    reason="it could not be named $2/$3: $(cat "$err")"
  else
    leftovers=()
    return 0
  fi
  for part in "$tmp" "$tmp-journal" "$2/$3-journal"; do rm -f -- "$part"; done
  leftovers=()
  return 1
}

# copy_files PROGRAM FOLDER [before-restore]
# Makes FOLDER (its parent must be there) and copies the program's data files
# into it through SQLite, each as it stands between two saves (waiting up to
# 10 s for a save under way), as ".NAME.db.partial-PID" until it is whole and
# on disk: FOLDER holds a NAME.db only once it is whole. Says which file it
# could not copy and why; fails when any was not copied, with status 3 when
# FOLDER itself could not be made (`taken` is yes when it was there already).
# "before-restore" passes over a data file that is not there, and keeps a file
# SQLite cannot read (damaged) byte for byte with its -journal. Sets
# `copied`, `missing`, `raw` (NAME.db: why).
copy_files() {
  local prog=$1 folder=$2 mode=${3:-}
  local data="$root/build/$1" f src tmp failed=0 why_not
  copied=()
  missing=()
  raw=()
  make_folder "$folder" || return 3
  copying_into=$folder
  for f in $(files_of "$prog"); do
    src="$data/$f.db"
    if [ ! -f "$src" ]; then
      if [ "$mode" = before-restore ]; then
        missing+=("$f.db")
      else
        complain "$f.db NOT COPIED: it is not in $data"
        failed=$((failed + 1))
      fi
      continue
    fi
    tmp="$folder/.$f.db.partial-$$"
    leftovers=("$tmp" "$tmp-journal")
    if copy_one "$src" "$tmp" "$folder/$f.db"; then
      copied+=("$f.db")
      leftovers=()
      continue
    fi
    rm -f -- "$tmp" "$tmp-journal"
    leftovers=()
    why_not=$reason
    case $mode:$status:$why_not in
      # Damaged, as SQLite finds it: kept as it is, so that nothing is lost.
      before-restore:*:*malformed* | before-restore:*:*"not a database"* | before-restore:*:*"disk I/O error"*)
        if raw_one "$src" "$folder" "$f.db"; then
          raw+=("$f.db: $why_not")
          continue
        fi
        why_not="$why_not; nor could it be kept byte for byte: $reason" ;;
    esac
    complain "$f.db NOT COPIED: $why_not"
    failed=$((failed + 1))
  done
  copying_into=""
  if ! sync -- "$folder" "$(dirname -- "$folder")" 2>"$err"; then
    complain "the names of the copies could not be written to disk: $(cat "$err")"
    failed=$((failed + 1))
  fi
  [ $failed -eq 0 ]
}

# make_folder FOLDER: makes it (its parent must be there); else status 3,
# with `taken` yes when something was there already.
make_folder() {
  taken=no
  if ! mkdir -- "$1" 2>"$err"; then
    [ ! -e "$1" ] && [ ! -L "$1" ] || taken=yes
    complain "$1 could not be made: $(sed 's/^mkdir: //' "$err")"
    return 3
  fi
}

# copy_from_server PROGRAM FOLDER: as copy_files, for a program folder that
# names a server: the server's data at one moment, as the program's data
# files, each under a temporary name until it is whole and on disk. Status 4
# when it copied nothing, and FOLDER is removed again.
copy_from_server() {
  local f failed=0
  copied=()
  make_folder "$2" || return 3
  copying_into=$2
  partials_in=$2
  pgtool backup "$1" "$root/build/$1" "$root/data" "$2" "$$" || failed=1
  partials_in=""
  copying_into=""
  for f in $(files_of "$1"); do
    [ ! -f "$2/$f.db" ] || copied+=("$f.db")
  done
  # Nothing read (the server not reached): no empty folder is left to be
  # taken for a copy.
  if [ $failed -ne 0 ] && [ ${#copied[@]} -eq 0 ] && rmdir -- "$2" 2>/dev/null; then
    return 4
  fi
  if ! sync -- "$2" "$(dirname -- "$2")" 2>"$err"; then
    complain "the names of the copies could not be written to disk: $(cat "$err")"
    failed=1
  fi
  [ $failed -eq 0 ]
}
