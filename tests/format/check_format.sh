#!/usr/bin/env bash
# The C++ sources are as clang-format writes them (.clang-format at the root): a change that is
# not formatted fails here, with the files named. `clang-format -i FILE` formats one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format) || { echo "format: no clang-format (scripts/install-deps installs it)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src apps tests bench fuzz \( -name '*.cpp' -o -name '*.h' \))
# clang-format names each file it would change in its warnings; the files go in parallel batches.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -n 16 "$format" --dry-run --Werror 2>&1 |
  sed -nE 's/^([^:]+\.(cpp|h)):[0-9]+:[0-9]+: (error|warning): .*/\1/p' | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "format: ${#unformatted[@]} files are not as clang-format writes them:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files as clang-format writes them"
