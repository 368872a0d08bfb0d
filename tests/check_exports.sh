#!/usr/bin/env bash
# A shared library exports exactly the names of its export table (a linker version script):
# nothing beyond the table, and every name of the table.
set -euo pipefail
library=$1
map=$2
allowed=$(sed 's/#.*//' "$map" | tr ' ;\t' '\n\n\n' | grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | grep -vE '^(global|local)$' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sed 's/@.*//' | sort -u)
status=0
extra=$(comm -23 <(echo "$exported") <(echo "$allowed"))
if [ -n "$extra" ]; then
  echo "exported but not in the export table:"; echo "$extra"; status=1
fi
missing=$(comm -13 <(echo "$exported") <(echo "$allowed"))
if [ -n "$missing" ]; then
  echo "in the export table but not exported:"; echo "$missing"; status=1
fi
[ $status -eq 0 ] && echo "$(echo "$exported" | wc -l) exports, exactly the export table"
exit $status
