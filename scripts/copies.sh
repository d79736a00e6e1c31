# Sourced by backup and restore: the programs' data files, a copy of them
# through SQLite into a new folder, and what a signal does.

. "$(dirname -- "$(readlink -f -- "$0")")/places.sh"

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
is_program() { [ "$1" = fiscora ] || [ "$1" = tedora ]; }

need_sqlite3() {
  command -v sqlite3 >/dev/null 2>&1 && return 0
  complain "SQLite's command-line tool sqlite3 is not installed: install it with" \
           "\"sudo apt-get install sqlite3\". Nothing was done."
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
# the restore's scratch copies. Its file "owner" names, one a line, each
# process of the run that may still use it: the script, and a put-back
# that goes on after the script was killed. The next run of either script
# removes one whose processes have all ended: it may hold a whole copy of
# the firm's data. A restore's folder also holds its report ("report"),
# which the next run of that program prints before it is removed.
work=""
scratch_base() {
  local base=${TMPDIR:-/tmp}
  # The folder goes into dot-commands, which take no quote inside a quote.
  case $base in *\'*) base=/tmp ;; esac
  printf '%s' "${base%/}"
}
# The start time of process $1, so that a reused process id is not taken for
# the run that made a folder; none for a process that has ended but is not
# yet reaped.
started_at() {
  local s
  s=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null) && [ "${s%% *}" != Z ] && printf '%s\n' "$s" | cut -d' ' -f20
}
# The first process named in scratch folder $1's owner that still runs;
# status 1 when none does.
live_owner() {
  local owner when
  [ -f "$1/owner" ] || return 1
  while read -r owner when; do
    [ -z "$owner" ] || [ "$(started_at "$owner")" != "$when" ] || { printf '%s' "$owner"; return 0; }
  done <"$1/owner"
  return 1
}
remove_stale_scratch() {
  local base dir
  base=$(scratch_base)
  for dir in "$base"/fiscora-copies.*; do
    [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] || continue
    if [ -f "$dir/owner" ]; then
      # An owner not yet written is a run that is making its folder now.
      [ -s "$dir/owner" ] && ! live_owner "$dir" >/dev/null || continue
    elif [ -n "$(find "$dir" -maxdepth 0 -mmin -1 2>/dev/null)" ]; then
      continue # being made just now by another run
    fi
    # A restore's report waits for the next run of its program; its
    # copies go.
    if [ -d "$dir/report" ]; then
      find "$dir" -mindepth 1 -maxdepth 1 ! -name report ! -name owner ! -name started ! -name restore \
        -exec rm -rf -- {} + 2>/dev/null
      continue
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
  if ! printf '%s %s\n' "$$" "$(started_at $$)" >"$work/owner" 2>/dev/null || ! : >"$err" 2>/dev/null ||
    ! date '+%Y-%m-%d %H:%M:%S' >"$work/started" 2>/dev/null; then
    complain "the scratch folder $work (TMPDIR) cannot be written: its disk is full or read-only. Nothing was done."
    exit 1
  fi
  # A restore's folder names the program folder it restores.
  if [ "$locked" = alone ] && ! printf '%s\n' "$lockdir" >"$work/restore" 2>/dev/null; then
    complain "the scratch folder $work (TMPDIR) cannot be written: its disk is full or read-only. Nothing was done."
    exit 1
  fi
}

# The lock of a program's folder (take_lock PROGRAM alone|shared), taken on
# the folder itself, so that no file is added to it: a restore holds it
# alone, backups side by side, from before the scratch folder is made until
# every process of the run has ended, so that a put-back that goes on after
# its script was killed still holds it. Refused while another run holds
# it; once held, the report of a restore whose script was killed is told
# first.
lockdir=""
locked=""
take_lock() {
  local fd how=-s dir holder
  lockdir=$(cd -P -- "$(data_of "$1")" 2>/dev/null && pwd) && exec {fd}<"$lockdir" || {
    complain "$(data_of "$1") cannot be read. Nothing was done."
    exit 1
  }
  [ "$2" = shared ] || how=-x
  if ! flock -n $how "$fd"; then
    while read -r dir; do
      if holder=$(live_owner "$dir"); then
        complain "a restore started at $(cat -- "$dir/started" 2>/dev/null) (process $holder) is still under way. Run this again once it has ended. Nothing was done."
        exit 1
      fi
    done < <(restores_of "$lockdir")
    complain "another backup or restore ($(lock_holders)) is still under way. Run this again once it has ended. Nothing was done."
    exit 1
  fi
  locked=$2
  report_earlier
}
# The scratch folders of restores of program folder $1, one a line.
restores_of() {
  local dir
  for dir in "$(scratch_base)"/fiscora-copies.*; do
    [ -d "$dir" ] && [ -O "$dir" ] && [ -f "$dir/restore" ] && [ "$(cat -- "$dir/restore")" = "$1" ] && printf '%s\n' "$dir"
  done
}
# The processes but this one that hold the program folder's lock, as
# "process N, …".
lock_holders() {
  local link pid seen=" " list=""
  for link in /proc/[0-9]*/fd/*; do
    [ "$(readlink -- "$link" 2>/dev/null)" = "$lockdir" ] || continue
    pid=${link#/proc/}
    pid=${pid%%/*}
    case $seen in *" $pid "*) continue ;; esac
    seen="$seen$pid "
    [ "$pid" = $$ ] || list="${list:+$list, }process $pid"
  done
  printf '%s' "${list:-a process of another user}"
}
# The report of a restore of this program folder whose script was killed
# before it told how the restore ended; its scratch folder is then removed.
report_earlier() {
  local dir status
  while read -r dir; do
    [ -d "$dir/report" ] && ! live_owner "$dir" >/dev/null || continue
    status=""
    [ ! -s "$dir/report/status" ] || status=$(cat -- "$dir/report/status")
    {
      printf '%s: ' "$me"
      if [ -n "$status" ]; then
        printf 'the restore started at %s went on after its script was stopped, and ended so:\n' "$(cat -- "$dir/started" 2>/dev/null)"
        sed 's/^/  /' -- "$dir/report/out" "$dir/report/err" 2>/dev/null
        [ "$status" != 0 ] || sed 's/^/  /' -- "$dir/report/after" 2>/dev/null
      else
        printf 'the restore started at %s was stopped before it had ended. %s\n' "$(cat -- "$dir/started" 2>/dev/null)" \
          "$(cat -- "$dir/report/stopped" 2>/dev/null)"
        sed 's/^/  /' -- "$dir/report/out" "$dir/report/err" 2>/dev/null
      fi
    } >&2
    rm -rf -- "$dir"
  done < <(restores_of "$lockdir")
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
    note=" $copying_into is not a whole copy (whole in it: ${note:-no file}); $(command_of restore) refuses it."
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
# With "detached REPORT" first, it speaks into REPORT/out and REPORT/err
# instead, and its status comes through REPORT/status: a signal held back
# just as it ends can cost bash the status of its child, and a run whose
# script was killed leaves them for the next run (report_earlier).
pgtool() {
  local report=""
  if [ "$1" = detached ]; then
    report=$2
    shift 2
    setsid -w sh -c 'r=$1; shift
      printf "%s %s\n" $$ "$(sed "s/^.*) //" /proc/$$/stat | cut -d" " -f20)" >>"$r/../owner"
      "$@" >"$r/out" 2>"$r/err"; echo $? >"$r/status"' sh "$report" "$tools/fz_pgtool" "$@" </dev/null &
  else
    "$tools/fz_pgtool" "$@" </dev/null &
  fi
  await_child
  if [ -n "$report" ]; then
    [ ! -s "$report/status" ] || status=$(cat -- "$report/status")
    [ ! -e "$report/out" ] || cat -- "$report/out"
    [ ! -e "$report/err" ] || cat -- "$report/err" >&2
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
on_server() { [ -f "$(data_of "$1")/server.conf" ]; }
need_pgtool() {
  [ -x "$tools/fz_pgtool" ] && return 0
  complain "$tools/fz_pgtool, which reads and writes the server's data, is not there: $(make_tool_of fz_pgtool). Nothing was done."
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
  local data f src tmp failed=0 why_not
  data=$(data_of "$1")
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
  pgtool backup "$1" "$(data_of "$1")" "$schemas" "$2" "$$" || failed=1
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

# The data folder that process $1, which runs the installed program, works
# on: from its environment, as the program reads it (FISCORA_DATA or
# TEDORA_DATA, else XDG_DATA_HOME or HOME); empty when that cannot be read.
data_of_process() {
  local env own xdg="" home="" cwd line
  env=$(tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null) || return 0
  cwd=$(readlink -- "/proc/$1/cwd" 2>/dev/null) || return 0
  own=""
  while IFS= read -r line; do
    case $line in
      "${prog^^}_DATA="*) own=${line#*=} ;;
      XDG_DATA_HOME=*) xdg=${line#*=} ;;
      HOME=*) home=${line#*=} ;;
    esac
  done <<<"$env"
  [ -n "$own" ] || own=${xdg:-$home/.local/share}/$prog
  case $own in /*) ;; *) own=$cwd/$own ;; esac
  realpath -m -- "$own"
}
# Processes that run the program on its data folder or hold one of its data
# files open, each as "process PID (name) ...". An installed program that
# runs on another folder (another user's, or its own FISCORA_DATA) is not
# one of them. Another user's processes cannot be seen.
holders() {
  local literal exe f tests=() link pid seen=" " there
  literal() { printf '%s' "$1" | sed 's/[][*?\\]/\\&/g'; }
  exe=$(literal "$(program_of "$prog" "$data")")
  tests=(-lname "$exe" -o -lname "$exe (deleted)")
  for f in $(files_of "$prog"); do
    f=$(literal "$data/$f.db")
    tests+=(-o -lname "$f" -o -lname "$f-journal" -o -lname "$f-wal" -o -lname "$f (deleted)")
  done
  find /proc/[0-9]*/exe /proc/[0-9]*/fd -maxdepth 1 \( "${tests[@]}" \) -print 2>/dev/null |
    while read -r link; do
      pid=${link#/proc/}
      pid=${pid%%/*}
      case $seen in *" $pid "*) continue ;; esac
      seen="$seen$pid "
      [ "$pid" != $$ ] || continue
      case $link in
        */exe)
          # A folder that cannot be told counts as this one.
          there=$([ $installed = no ] || data_of_process "$pid")
          [ -z "$there" ] || [ "$there" = "$data" ] ||
            continue
          printf 'process %s (%s) runs %s\n' "$pid" "$(cat "/proc/$pid/comm" 2>/dev/null)" "$(program_of "$prog" "$data")" ;;
        *) printf 'process %s (%s) has %s open\n' "$pid" "$(cat "/proc/$pid/comm" 2>/dev/null)" \
             "$(readlink "$link" 2>/dev/null)" ;;
      esac
    done
}
