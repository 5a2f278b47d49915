#!/usr/bin/env bash
# Every include points down: a file may include its own folder and the folders its row of the
# layer table in docs/ARCHITECTURE.md lists, nothing above. The table is the data; this script
# only reads it. Usage: check_layers.sh [ROOT]   (ROOT: the repository, default this one)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
table="$root/docs/ARCHITECTURE.md"
[ -f "$table" ] || { echo "layers: no $table" >&2; exit 2; }

# Rows look like: | `src/level` | `app`, `core`, `platform` | ...
declare -A allowed=()
folders=()
while IFS='|' read -r _ folder deps _; do
  folder=$(sed -E 's/^ *`([^`]+)` *$/\1/' <<<"$folder")
  [[ $folder == src/* || $folder == apps/* ]] || continue
  folders+=("$folder")
  allowed[$folder]=" $( (grep -oE '`[^`]+`' <<<"$deps" || true) | tr -d '`' | tr '\n' ' ')"
done < <(sed -n '/<!-- layers -->/,/<!-- \/layers -->/p' "$table")
[ ${#folders[@]} -gt 0 ] || { echo "layers: no layer table between <!-- layers --> marks in $table" >&2; exit 2; }

# The table folder that holds src/<path>: the longest one that is a prefix.
owner() {
  local best=""
  for f in "${folders[@]}"; do
    if [[ src/$1 == "$f"/* && ${#f} -gt ${#best} ]]; then best=$f; fi
  done
  echo "$best"
}

status=0
for folder in "${folders[@]}"; do
  [ -d "$root/$folder" ] || { echo "layers: $folder is in the table but not in the tree" >&2; status=1; continue; }
  while IFS= read -r -d '' file; do
    while IFS= read -r include; do
      [ -e "$root/src/$include" ] || continue  # a file of the same folder, a system or test header
      to=$(owner "$include")
      [ -n "$to" ] || { echo "layers: ${file#"$root"/} includes \"$include\", in no folder of the table"; status=1; continue; }
      [ "$to" = "$folder" ] && continue
      # Nested table folders (src/a under src/a/b) see each other only through the table.
      name=${to#src/}
      if [[ ${allowed[$folder]} != *" $name "* ]]; then
        echo "layers: ${file#"$root"/} includes \"$include\" of $to, which $folder may not include"
        status=1
      fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
  done < <(find "$root/$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
[ $status -eq 0 ] && echo "layers: ${#folders[@]} folders, every include points down"
exit $status
