# Sourced by the command-line tests: a scratch folder removed at exit, and check NAME
# CONDITION, which says ok or FAIL and remembers a failure in $fail.
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; fi; }
