#!/usr/bin/env bash
# Checks the documents of the tree (README.md and docs/*.md):
#   checkdocs.sh links ROOT      every relative link and picture names a file
#                                that exists, and an anchor a heading of its file
#   checkdocs.sh commands ROOT   every scripts/NAME is a file of scripts/, and
#                                every fiscora-NAME a command the package installs
# Prints each fault with its document and line, and ends with status 1 on any.
set -eu
export LC_ALL=C.UTF-8
what=${1:?links or commands}
root=${2:?the source tree}
cd "$root"
docs=(README.md docs/*.md)
faults=0
fault() {
  echo "$1" >&2
  faults=$((faults + 1))
}

# The anchor GitHub gives a heading: lower case, no punctuation, blanks as hyphens.
slug() {
  local s=${1,,}
  printf '%s' "$s" | sed -E 's/[^[:alnum:] _-]//g; s/ /-/g'
}

# The anchors of a document's headings, one a line (fenced code left out).
anchors() {
  awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    while IFS= read -r heading; do slug "$heading"; echo; done
}

# A document's lines outside indented and fenced code blocks, as "LINE:TEXT".
prose() {
  awk '/^```/ { fenced = !fenced; next } !fenced && !/^    / { print FNR ":" $0 }' "$1"
}

check_links() {
  local doc=$1 dir line target path anchor
  dir=$(dirname "$doc")
  while IFS= read -r hit; do
    line=${hit%%:*}
    target=${hit#*:}
    target=${target#](}
    target=${target%)}
    target=${target%% *} # a title after the address
    case "$target" in
      http://* | https://* | mailto:*) continue ;;
    esac
    path=${target%%#*}
    anchor=
    [ "$path" = "$target" ] || anchor=${target#*#}
    if [ -z "$path" ]; then
      path=$doc
    else
      path=$dir/$path
    fi
    if [ ! -e "$path" ]; then
      fault "$doc:$line: the link $target names $path, which does not exist"
      continue
    fi
    if [ -n "$anchor" ]; then
      case "$path" in
        *.md) anchors "$path" | grep -qxF -- "$anchor" ||
          fault "$doc:$line: the link $target names no heading of $path" ;;
      esac
    fi
  done < <(prose "$doc" | grep -oE '^[0-9]+:|\]\([^)]+\)' | awk '/^[0-9]+:$/ { n = $0; next } { print n $0 }')
}

check_commands() {
  local doc=$1 hit line name
  while IFS= read -r hit; do
    line=${hit%%:*}
    name=${hit#*:}
    [ -f "scripts/$name" ] || fault "$doc:$line: scripts/$name is not a file of scripts/"
  done < <(grep -noP '(?<![\w.-])scripts/\K[a-z][\w.-]*[\w]' "$doc")
  while IFS= read -r hit; do
    line=${hit%%:*}
    name=${hit#*:}
    # Every command the package installs has its manual page.
    [ -f "packaging/man/$name.1" ] || fault "$doc:$line: $name is not a command the package installs"
  done < <(grep -noP '(?<![\w/~.-])fiscora-[a-z]+(-[a-z]+)*(?![\w-])' "$doc")
}

for doc in "${docs[@]}"; do
  case "$what" in
    links) check_links "$doc" ;;
    commands) check_commands "$doc" ;;
    *) echo "usage: checkdocs.sh links|commands ROOT" >&2; exit 2 ;;
  esac
done
if [ "$faults" -gt 0 ]; then
  echo "checkdocs.sh $what: $faults faults in ${docs[*]}" >&2
  exit 1
fi
echo "checkdocs.sh $what: ${docs[*]} checked"
