# Sourced by the commands on the programs' data (backup, restore,
# server-create, server-move, server-upgrade): where a program's data folder,
# the tools and the schemas are, what each command is called, and the
# arguments every command reads alike (take_arguments). The one place that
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

say() { printf '%s\n' "$*"; }
complain() { printf '%s: %s\n' "$me" "$*" >&2; }

# The command's usage: the lines of `usage_lines`, which each command sets
# before it calls take_arguments. Told on standard error after an argument
# it refused (status 2), on standard output for --help.
usage_lines=()
usage() {
  local line
  for line in "${usage_lines[@]}"; do complain "$line"; done
  exit 2
}
# take_arguments "$@", the first thing a command does with its arguments:
# -h or --help anywhere prints the usage and ends the command before it has
# done anything; any other argument that starts with "-" is refused, never
# taken for a folder or a name (a command that takes a folder sets
# `takes_folder` to say how to give one whose name starts so).
takes_folder=""
take_arguments() {
  local a
  for a in "$@"; do
    case $a in
      -h | --help)
        printf '%s\n' "${usage_lines[@]}"
        exit 0 ;;
    esac
  done
  for a in "$@"; do
    case $a in
      -*) complain "\"$a\" is not an option of this command, which takes only -h or --help${takes_folder:+; a folder whose name starts with \"-\" is given as ./$a}."
          usage ;;
    esac
  done
}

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
