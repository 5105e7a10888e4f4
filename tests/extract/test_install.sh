#!/bin/sh
# Usage: test_install.sh CMAKE BUILD_DIR
# Installs the build into a fresh prefix and runs the installed program: it
# must stand in PREFIX/bin and answer a call without arguments with its
# banner and usage on standard error (exit code 4), as the built program does.
set -u
cmake=$1
build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/skarv_installXXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1; then
  cat "$prefix/install.log"
  exit 1
fi
program="$prefix/bin/skarv"
if [ ! -x "$program" ]; then
  echo "no program at $program after the install"
  exit 1
fi
out=$(cd "$prefix" && "$program" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 4 ]; then
  echo "the installed program exited with $status, 4 wanted"
  exit 1
fi
case $out in
  *"Level 0-to-1 Extracting * Version"*) ;;
  *) echo "the installed program printed no banner: $out"; exit 1 ;;
esac
echo "installed $program and ran it"
