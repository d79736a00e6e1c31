#!/usr/bin/env bash
# Runs the pictures tool into a scratch folder and checks that it makes every
# picture the documents show, and that scripts/pictures refuses what it is
# wrongly given before it builds anything.
#   checkpictures.sh FZ_PICTURES ROOT
set -eu
export LC_ALL=C.UTF-8
tool=${1:?the fz_pictures executable}
root=${2:?the source tree}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
faults=0
fault() {
  echo "$1" >&2
  faults=$((faults + 1))
}

QT_QPA_PLATFORM=offscreen "$tool" "$scratch" >"$scratch.out" 2>&1 || fault "fz_pictures ended with status $?: $(cat "$scratch.out")"
rm -f "$scratch.out"
# Every picture of docs/pictures that a document names, made afresh.
while IFS= read -r name; do
  [ -s "$scratch/$name" ] || fault "fz_pictures did not make $name, which the documents show"
done < <(cd "$root" && grep -ohE '\]\((docs/)?pictures/[^)#]+\.png\)' README.md docs/*.md | sed -E 's#.*pictures/##; s#\)$##' | sort -u)

# The script refuses two folders, and a folder that is not there, changing nothing.
out=$("$root/scripts/pictures" "$scratch" "$scratch" 2>&1) && fault "scripts/pictures took two folders"
case "$out" in *usage:*) ;; *) fault "scripts/pictures with two folders said: $out" ;; esac
out=$("$root/scripts/pictures" "$scratch/none" 2>&1) && fault "scripts/pictures took a folder that is not there"
case "$out" in *"$scratch/none is not a folder; no picture was made."*) ;; *) fault "scripts/pictures with no folder said: $out" ;; esac

if [ "$faults" -gt 0 ]; then
  echo "checkpictures.sh: $faults faults" >&2
  exit 1
fi
echo "checkpictures.sh: every picture the documents show was made"
