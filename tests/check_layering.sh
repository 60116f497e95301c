#!/usr/bin/env bash
# check_layering.sh SRC: fails when a file of a lower floor includes a header
# of a floor above it. The floors, from the ground up, and what each may use:
#   platform/  platform/
#   core/      core/ platform/
#   store/     core/ platform/ store/
#   formula/   core/ platform/ store/ formula/
# The interactive floor (display, shell, macro, files, ...) may use all.
set -euo pipefail
src=$1
status=0
check() {  # check FOLDER ALLOWED...
  local folder=$1
  shift
  local allowed
  allowed=$(printf '%s|' "$@")
  allowed=${allowed%|}
  local found
  found=$(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$src/$folder"/* |
          grep -vE "#[[:space:]]*include[[:space:]]+\"($allowed)/" || true)
  if [ -n "$found" ]; then
    echo "$folder/ includes a header of a floor above it:"
    echo "$found"
    status=1
  fi
}
check platform platform
check core core platform
check store core platform store
check formula core platform store formula
exit $status
