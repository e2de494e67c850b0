#!/bin/sh
# install_layout.sh BUILD_DIR PREFIX WINDOWS(ON|OFF)
# Installs the build into a fresh prefix and checks the freedesktop layout.
set -u
build=$1 prefix=$2 windows=$3

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }

# Always installed.
expected='bin/maskcraft-report
share/man/man1/maskcraft-report.1*
share/doc/maskcraft-report/copyright
share/doc/maskcraft-report/changelog.gz'
# With the desktop program.
if [ "$windows" = ON ]; then
  expected="$expected
bin/maskcraft
share/man/man1/maskcraft.1*
share/doc/maskcraft/copyright
share/doc/maskcraft/changelog.gz
share/maskcraft/maskcraft.html
share/applications/io.github.maskcraft.Maskcraft.desktop
share/metainfo/io.github.maskcraft.Maskcraft.metainfo.xml
share/icons/hicolor/scalable/apps/maskcraft.svg"
fi

status=0
set -f
for path in $expected; do
  # The glob lets the man page be compressed or not.
  set +f; set -- "$prefix"/$path; set -f
  if [ -f "$1" ]; then
    echo "ok      ${1#"$prefix"/}"
  else
    echo "MISSING $path"; status=1
  fi
done
set +f
# The installed companion must run without the build tree.
if ! "$prefix/bin/maskcraft-report" 172.16.0.0 6 >/dev/null; then
  echo "FAILED bin/maskcraft-report 172.16.0.0 6"; status=1
fi
# Help beside the installed executable would hide a wrong share path.
if [ -e "$prefix/bin/maskcraft.html" ]; then
  echo "UNEXPECTED bin/maskcraft.html"; status=1
fi
exit $status
