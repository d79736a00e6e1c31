# Sourced by the commands on the programs' data (backup, restore,
# server-create, server-move, server-upgrade): where a program's data folder, the tools and
# the schemas are, and what each command is called. The one place that
# tells a built checkout from the installed package:
#   built       scripts/<command> beside data/, the programs and tools in
#               build/, each program's data in its program folder build/<program>;
#   installed   <prefix>/lib/fiscora/<command>, run as <prefix>/bin/fiscora-<command>,
#               the schemas in <prefix>/share/fiscora/data, each user's data
#               in ~/.local/share/<program> (FISCORA_DATA, TEDORA_DATA), as the
#               installed programs have it.

# The command's own file, through the link on the PATH.
command_file=$(readlink -f -- "$0")
command_dir=$(dirname -- "$command_file")
if [ -d "$command_dir/../data" ]; then
  installed=no
  root=$(cd -- "$command_dir/.." && pwd)
  tools=$root/build
  schemas=$root/data
elif [ -d "$command_dir/../../share/fiscora/data" ]; then
  installed=yes
  prefix=$(cd -- "$command_dir/../.." && pwd)
  tools=$command_dir
  schemas=$prefix/share/fiscora/data
else
  printf '%s: neither a source tree (data/ beside scripts/) nor an installed package (share/fiscora/data) is around %s.\n' \
    "${0##*/}" "$command_dir" >&2
  exit 1
fi

# What the user types to run command $1 (backup, restore, ...).
command_of() {
  if [ $installed = yes ]; then printf 'fiscora-%s' "$1"; else printf 'scripts/%s' "$1"; fi
}
me=$(command_of "${command_file##*/}")
# fz_pgtool names the commands as the user types them.
FZ_COMMAND_PREFIX=${me%"${command_file##*/}"}
export FZ_COMMAND_PREFIX

# The path of command $1 as it can be pasted anywhere.
command_path() {
  if [ $installed = yes ]; then printf 'fiscora-%s' "$1"; else printf '%s/scripts/%s' "$root" "$1"; fi
}

# Program $1's data folder: its data files, or its server.conf.
data_of() {
  if [ $installed = no ]; then
    printf '%s/build/%s' "$root" "$1"
    return
  fi
  local own
  case $1 in
    fiscora) own=${FISCORA_DATA-} ;;
    tedora) own=${TEDORA_DATA-} ;;
  esac
  if [ -n "$own" ]; then
    printf '%s' "$own"
  else
    printf '%s/%s' "${XDG_DATA_HOME:-$HOME/.local/share}" "$1"
  fi
}

# The executable of program $1 whose data folder is $2: a built program
# lies in its data folder.
program_of() {
  if [ $installed = yes ]; then printf '%s/bin/%s' "$prefix" "$1"; else printf '%s/%s' "$2" "$1"; fi
}

# What makes program $1's data folder: said where it is not there.
make_data_of() {
  if [ $installed = yes ]; then
    printf 'start %s once first (from the menu, or "%s"): it makes its data folder' "$1" "$1"
  else
    case $1 in
      fiscora) printf 'build and start it first (scripts/run)' ;;
      tedora) printf 'build and start it first (scripts/run tedora)' ;;
    esac
  fi
}

# What brings tool $1 (fz_pgtool, fz_makedb): said where it is not there.
make_tool_of() {
  if [ $installed = yes ]; then
    printf 'the package is incomplete: install it again (sudo apt install --reinstall fiscora)'
  else
    printf 'build it first (scripts/build.sh %s)' "$1"
  fi
}
