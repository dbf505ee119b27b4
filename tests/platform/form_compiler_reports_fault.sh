#!/usr/bin/env bash
# Compiles a form description with a fault in it and requires the compiler's own report: the one
# expected line on standard error, status 1, and no output file.
#   form_compiler_reports_fault.sh COMPILER FORM OUTPUT EXPECTED_MESSAGE
set -uo pipefail
compiler=$1 form=$2 output=$3 expected=$4

rm -f "$output"
message=$("$compiler" "$form" "$output" 2>&1 >/dev/null)
status=$?
echo "$message"
[ "$status" -eq 1 ] || { echo "FAIL: status $status, not 1" >&2; exit 1; }
[ "$message" = "$expected" ] || { echo "FAIL: expected '$expected'" >&2; exit 1; }
[ ! -e "$output" ] || { echo "FAIL: $output was written" >&2; exit 1; }
