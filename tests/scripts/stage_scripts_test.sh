#!/bin/bash
# Every stage and check script answers --help with its own usage, and a wrong number of
# arguments or a JOBS that is no number of jobs with exit code 2, before building anything.
#   tests/scripts/stage_scripts_test.sh SOURCE_DIR
set -u
cd "$1" || exit 1
status=0
for script in scripts/test-*.sh scripts/check-*.sh scripts/configure-windows.sh scripts/test.sh; do
    help=$("$script" --help 2>&1)
    code=$?
    if [ $code -ne 0 ] || ! grep -qF "$script " <<<"$help"; then
        echo "$script --help: exit code $code, and no usage line naming $script in:"$'\n'"$help"
        status=1
    fi
    [ "$script" = scripts/test.sh ] && continue  # without arguments it runs every stage
    "$script" >/dev/null 2>&1
    code=$?
    [ $code -eq 2 ] || { echo "$script without arguments: exit code $code, not 2"; status=1; }
    JOBS=0 "$script" /nonexistent >/dev/null 2>&1
    code=$?
    [ $code -eq 2 ] || { echo "JOBS=0 $script: exit code $code, not 2"; status=1; }
done
exit $status
