# Sourced first by the stage and check scripts, so each starts the same way:
#   . "$(dirname "$0")/lib.sh"
#   lib_arguments MIN MAX "$@"       # -h/--help prints the script's opening comment and ends
#                                    # it; another count of arguments prints it and exits 2
#   cd "$lib_root"                   # the repository's root
#   lib_temp_folder                  # $tmp: a folder of the script's own, removed at exit
#   fail "what went wrong"           # said on stderr with the script's name; status=1
# JOBS is how many jobs the builds and the tests run in parallel: the processors by default,
# fewer on a machine that others share (JOBS=4 scripts/test.sh native). It is exported, so the
# scripts a stage runs keep the same number.
# shellcheck shell=bash disable=SC2034  # lib_root, status and tmp are the callers'
set -u
lib_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lib_script=$(basename "$0" .sh)

JOBS=${JOBS:-$(nproc)}
case $JOBS in
    '' | *[!0-9]* | 0*) echo "$lib_script: JOBS must be a number of jobs, 1 or more, not '$JOBS'" >&2; exit 2 ;;
esac
export JOBS

# The script's opening comment, from its second line to the first line that is not a comment.
usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; }

lib_arguments() {
    local least=$1 most=$2
    shift 2
    case "${1:-}" in -h | --help) usage; exit 0 ;; esac
    if [ $# -lt "$least" ] || [ $# -gt "$most" ]; then
        usage >&2
        exit 2
    fi
}

lib_temp_folder() {
    tmp=$(mktemp -d) || exit 2
    trap 'rm -rf "$tmp"' EXIT
}

status=0
fail() { echo "$lib_script: $*" >&2; status=1; }
