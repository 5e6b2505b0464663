#!/usr/bin/env bash
# Prints the whole output of the tests the last ctest run in BUILD_DIR failed,
# so that a long log ends with what explains its failures.
# Usage: tools/failed-test-output.sh BUILD_DIR
set -euo pipefail
temporary="$1/Testing/Temporary"
[[ -s $temporary/LastTestsFailed.log ]] || exit 0
echo "=== output of the failed tests ==="
awk 'FNR == NR { failed[substr($0, index($0, ":") + 1)] = 1; next }
         / Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); show = name in failed }
         show' "$temporary/LastTestsFailed.log" "$temporary/LastTest.log"
