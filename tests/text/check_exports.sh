#!/usr/bin/env bash
# The shared library exports only names of its export table.
set -euo pipefail
library=$1
map=$2
allowed=$(tr ' ;' '\n\n' < "$map" | grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | grep -vE '^(global|local)$' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort -u)
extra=$(comm -23 <(echo "$exported") <(echo "$allowed"))
if [ -n "$extra" ]; then
  echo "exported but not in the export table:"; echo "$extra"; exit 1
fi
echo "$(echo "$exported" | wc -l) exports, all in the export table"
