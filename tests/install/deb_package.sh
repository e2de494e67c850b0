#!/bin/sh
# deb_package.sh BUILD_DIR OUT_DIR WINDOWS(ON|OFF) VERSION
# Builds the Debian packages, checks their dependencies and contents,
# unpacks them into a throwaway root and runs the programs from there, and
# asks apt whether they would install. Nothing is installed on this machine.
set -u
build=$1 out=$2 windows=$3 version=$4

for tool in cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file apt-get:apt; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "SKIP: ${tool%%:*} not found (Debian package ${tool#*:})"
    exit 77
  fi
done

rm -rf "$out"
mkdir -p "$out"
# -B keeps cpack's staging tree and the packages out of the build folder.
if ! cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1
fi
arch=$(dpkg --print-architecture)
packages=maskcraft-report
[ "$windows" = ON ] && packages="$packages maskcraft"

status=0
fail() { echo "FAIL: $*"; status=1; }
root=$out/root
for package in $packages; do
  deb=$out/${package}_${version}_$arch.deb
  if [ ! -f "$deb" ]; then
    ls "$out"; fail "no ${deb##*/}"; continue
  fi
  echo "== ${deb##*/}"
  dpkg-deb -f "$deb"
  depends=", $(dpkg-deb -f "$deb" Depends),"
  # The C library always; Qt's widget library for the desktop program only:
  # the companion must install on a server without Qt. It carries its own
  # C++ runtime, so libstdc++ is not needed either.
  case $package in
    maskcraft) needed='libc6 libqt6widgets6' refused='' ;;
    maskcraft-report) needed='libc6' refused='libqt libstdc++ maskcraft' ;;
  esac
  for lib in $needed; do
    case $depends in
      *", $lib "*|*", $lib,"*) ;;
      *) fail "$package: Depends does not name $lib" ;;
    esac
  done
  for lib in $refused; do
    case $depends in
      *", $lib"*|*"| $lib"*) fail "$package: Depends names $lib" ;;
    esac
  done

  case $package in
    maskcraft) expected="./usr/bin/maskcraft
./usr/share/maskcraft/maskcraft.html
./usr/share/applications/io.github.maskcraft.Maskcraft.desktop
./usr/share/metainfo/io.github.maskcraft.Maskcraft.metainfo.xml
./usr/share/icons/hicolor/scalable/apps/maskcraft.svg
./usr/share/doc/maskcraft/screenshots/main-frame.png
./usr/share/doc/maskcraft/screenshots/classless-plan-vlsm.png
./usr/share/doc/maskcraft/screenshots/classless-plan-ipv6.png
./usr/share/lintian/overrides/maskcraft" ;;
    maskcraft-report) expected="./usr/bin/maskcraft-report" ;;
  esac
  expected="$expected
./usr/share/man/man1/$package.1.gz
./usr/share/doc/$package/copyright
./usr/share/doc/$package/changelog.gz"
  contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
  for path in $expected; do
    if printf '%s\n' "$contents" | grep -qxF "$path"; then
      echo "ok      $path"
    else
      echo "MISSING $path"; status=1
    fi
  done
  # The other package's files stay out of this one.
  for path in ./usr/bin/maskcraft ./usr/bin/maskcraft-report; do
    case "$path" in *"/$package") continue ;; esac
    printf '%s\n' "$contents" | grep -qxF "$path" && fail "$package holds $path"
  done
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
done

# The unpacked programs, away from the build tree: both print the version,
# and the desktop program needs no display for it.
for package in $packages; do
  exe=$root/usr/bin/$package
  printed=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --version 2>&1)
  if [ "$printed" = "$package $version" ]; then
    echo "ok      $package --version: $printed"
  else
    fail "$package --version printed \"$printed\", expected \"$package $version\""
  fi
done
if ! "$root/usr/bin/maskcraft-report" 172.16.0.0 6 >/dev/null; then
  fail "the unpacked maskcraft-report 172.16.0.0 6"
fi
# Stripped, and without the .comment section naming compilers.
for package in $packages; do
  exe=$root/usr/bin/$package
  case $(file -b "$exe") in
    *", stripped"*) ;;
    *) fail "$package is not stripped: $(file -b "$exe")" ;;
  esac
  if command -v readelf >/dev/null 2>&1 && readelf -S "$exe" | grep -q ' \.comment '; then
    fail "$package has a .comment section"
  fi
done

# A simulation changes nothing, yet resolves Depends against what is
# installed and what the package lists offer.
debs=$(for package in $packages; do printf '%s ' "$out/${package}_${version}_$arch.deb"; done)
# shellcheck disable=SC2086
if ! apt-get install --simulate --no-install-recommends $debs >"$out/apt.log" 2>&1; then
  cat "$out/apt.log"; fail "apt-get would not install the packages"
else
  for package in $packages; do
    grep -q "^Inst $package " "$out/apt.log" || { cat "$out/apt.log"; fail "apt-get's plan does not install $package"; }
  done
fi
exit $status
