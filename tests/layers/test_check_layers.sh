#!/usr/bin/env bash
# The include check catches an upward include: a copy of the tree with one planted in the
# platform must fail and name the file, while the tree itself passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/tests/layers/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/docs"
cp -r "$root/src" "$root/apps" "$work/tree/"
cp "$root/docs/ARCHITECTURE.md" "$work/tree/docs/"
bash "$check" "$work/tree" >/dev/null || { echo "the copied tree should pass" >&2; exit 1; }

# The log, in the bottom layer, reaching up into the application manager.
sed -i '0,/#include "system\/Log.h"/s//#include "system\/Log.h"\n#include "app\/GameManager.h"/' "$work/tree/src/system/Log.cpp"
grep -q '"app/GameManager.h"' "$work/tree/src/system/Log.cpp" || { echo "could not plant the include" >&2; exit 1; }
if bash "$check" "$work/tree" >"$work/out" 2>&1; then
  echo "an upward include from src/system to src/app passed the check" >&2
  exit 1
fi
grep -q 'src/system/Log.cpp includes "app/GameManager.h" of src/app' "$work/out" || { cat "$work/out" >&2; exit 1; }
echo "layers: an upward include is caught: $(cat "$work/out")"
