#!/bin/sh
# Usage: test_install.sh CMAKE BUILD_DIR MANDIR
# Installs the build into a fresh prefix and runs the installed program: it
# must stand in PREFIX/bin and answer a call without arguments with its
# banner and usage on standard error (exit code 4), as the built program does.
# Its manual page must stand in PREFIX/MANDIR/man1 with an entry for every
# option letter the program takes.
set -u
cmake=$1
build=$2
mandir=$3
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
page="$prefix/$mandir/man1/skarv.1"
if [ ! -f "$page" ]; then
  echo "no manual page at $page after the install"
  exit 1
fi
if ! head -n 5 "$page" | grep -q '^\.TH SKARV 1 '; then
  echo "$page does not start as the manual page of skarv in section 1"
  exit 1
fi
# An entry for each letter of the option string igq:b:p:t:r:c:x:e:f:ajkdnwsmh:
# a .TP line, then the option set in bold.
for letter in i g q b p t r c x e f a j k d n w s m h; do
  if ! awk -v want="$letter" '
    tp && $0 ~ ("^\\.B[IR]? \\\\-" want "( |$)") { found = 1 }
    { tp = ($0 == ".TP") }
    END { exit !found }' "$page"; then
    echo "$page has no entry for the option -$letter"
    exit 1
  fi
done
echo "installed $program and its manual page, and ran it"
