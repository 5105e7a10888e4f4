#!/bin/sh
# Usage: check_layering.sh ROOT
# Fails when a source in one of the layered folders of the tree at ROOT
# includes a header of a folder above its own (or of the tests). Each such
# include is printed as "file:line: includes header (folder may include: ...)".
# The tests and the benchmarks may include anything, so they are not read.
set -eu
root=$(cd "${1:?usage: check_layering.sh ROOT}" && pwd)
if [ ! -d "$root/support" ]; then
  echo "$root holds no support folder: not a source tree"
  exit 2
fi

# The folders a layered folder may include: its own and those below it.
may_include() {
  case $1 in
    support) echo "support" ;;
    product) echo "support product" ;;
    numeric) echo "support numeric" ;;
    calibration) echo "support product numeric calibration" ;;
    extract) echo "support product numeric calibration extract" ;;
    level0) echo "support product level0" ;;
  esac
}
layers="support product numeric calibration extract level0"

# Prints every include of the folder $1 that names a folder it may not include.
check_folder() {
  folder=$1
  allowed=$(may_include "$folder")
  find "$root/$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' \
    -o -name '*.cpp' \) | sort | while read -r file; do
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
      sed 's/^\([0-9]*\):[^"<]*["<]\([^">]*\)[">].*/\1 \2/' | while read -r line header; do
      # A header found beside the including file (also through "../") is
      # named from the root; any other name is taken as naming it from the root.
      path=$header
      if [ -f "$(dirname "$file")/$header" ]; then
        path=$(realpath -m --relative-to="$root" "$(dirname "$file")/$header")
      fi
      case $path in
        */*) top=${path%%/*} ;;
        *) continue ;;  # a system header such as <numeric>
      esac
      case " $layers tests bench " in
        *" $top "*) ;;
        *) continue ;;  # a header of a library, not of this tree
      esac
      case " $allowed " in
        *" $top "*) ;;
        *) echo "${file#"$root/"}:$line: includes $header ($folder may include: $allowed)" ;;
      esac
    done
  done
}

violations=$(for folder in $layers; do
  if [ -d "$root/$folder" ]; then check_folder "$folder"; fi
done)
if [ -n "$violations" ]; then
  echo "$violations"
  exit 1
fi
