#!/bin/sh
# deb_package.sh BUILD_DIR OUT_DIR WINDOWS(ON|OFF)
# Builds the Debian package, checks its dependencies and contents, and asks
# apt whether it would install. Nothing is installed on this machine.
set -u
build=$1 out=$2 windows=$3

for tool in cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file apt-get:apt; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "SKIP: ${tool%%:*} not found (Debian package ${tool#*:})"
    exit 77
  fi
done

rm -rf "$out"
mkdir -p "$out"
# -B keeps cpack's staging tree and the package out of the build folder.
if ! cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1
fi
set -- "$out"/maskcraft_*_"$(dpkg --print-architecture)".deb
[ -f "$1" ] || { ls "$out"; echo "FAIL: no maskcraft_<version>_<arch>.deb"; exit 1; }
deb=$1
echo "package: ${deb##*/}"

status=0
control=$(dpkg-deb -f "$deb")
printf '%s\n' "$control"
depends=$(dpkg-deb -f "$deb" Depends)
# dpkg-shlibdeps names the C and C++ runtimes for both programs, and Qt's
# widget library for the desktop one.
libs='libc6 libstdc++6'
[ "$windows" = ON ] && libs="$libs libqt6widgets6"
for lib in $libs; do
  case ", $depends," in
    *", $lib "*|*", $lib,"*) ;;
    *) echo "FAIL: Depends does not name $lib"; status=1 ;;
  esac
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
expected='./usr/bin/maskcraft-report
./usr/share/man/man1/maskcraft-report.1.gz
./usr/share/doc/maskcraft/copyright'
[ "$windows" = ON ] && expected="$expected
./usr/bin/maskcraft
./usr/share/maskcraft/maskcraft.html
./usr/share/applications/io.github.maskcraft.Maskcraft.desktop
./usr/share/metainfo/io.github.maskcraft.Maskcraft.metainfo.xml
./usr/share/icons/hicolor/scalable/apps/maskcraft.svg"
for path in $expected; do
  if printf '%s\n' "$contents" | grep -qxF "$path"; then
    echo "ok      $path"
  else
    echo "MISSING $path"; status=1
  fi
done

# A simulation changes nothing, yet resolves Depends against what is
# installed and what the package lists offer.
if ! apt-get install --simulate --no-install-recommends "$deb" >"$out/apt.log" 2>&1; then
  cat "$out/apt.log"; echo "FAIL: apt-get would not install the package"; status=1
elif ! grep -q '^Inst maskcraft ' "$out/apt.log"; then
  cat "$out/apt.log"; echo "FAIL: apt-get's plan does not install maskcraft"; status=1
fi
exit $status
