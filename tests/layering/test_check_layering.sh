#!/bin/sh
# Runs the layering check over the small tree in fixture/, whose folders hold
# both allowed includes and includes of folders above their own: the check
# must fail and name exactly the includes from above.
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$(sh "$here/check_layering.sh" "$here/fixture")
status=$?
found=$(printf '%s\n' "$out" | sed 's/: includes .*//' | sort)
expected="calibration/chain.h:4
extract/run.cpp:2
level0/record0.h:3
numeric/fit.h:3
product/record.cpp:3
product/record.h:5
support/low.h:4"
if [ "$status" -ne 1 ] || [ "$found" != "$expected" ]; then
  echo "exit status $status (1 wanted); the check reported:"
  printf '%s\n' "$out"
  echo "and should have reported, at these lines:"
  printf '%s\n' "$expected"
  exit 1
fi
echo "the check reports every include from above and nothing else"
