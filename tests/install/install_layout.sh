#!/bin/sh
# install_layout.sh BUILD_DIR PREFIX WINDOWS(ON|OFF) LAYOUT
# Installs the build into a fresh prefix and checks it against LAYOUT: every
# file of the packages this build makes is there, and nothing else is.
set -u
build=$1 prefix=$2 windows=$3 layout=$4

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

# The desktop program's files only with the desktop program.
expected=$(awk -v windows="$windows" '!/^#/ && NF == 2 && ($1 != "maskcraft" || windows == "ON") { print $2 }' "$layout")
status=0
for path in $expected; do
  if [ -f "$prefix/$path" ]; then
    echo "ok      $path"
  else
    echo "MISSING $path"; status=1
  fi
done
for path in $(cd "$prefix" && find . ! -type d | sed 's|^\./||'); do
  printf '%s\n' "$expected" | grep -qxF "$path" || { echo "UNEXPECTED $path"; status=1; }
done
# The installed companion must run without the build tree.
if ! "$prefix/bin/maskcraft-report" 172.16.0.0 6 >/dev/null; then
  echo "FAILED bin/maskcraft-report 172.16.0.0 6"; status=1
fi
# Nor does any installed program or module.
sh "$(dirname "$0")/run_paths.sh" $(find "$prefix" -type f \( -path '*/bin/*' -o -name '*.so' \)) || status=1
exit $status
