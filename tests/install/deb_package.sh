#!/bin/sh
# deb_package.sh SOURCE_DIR OUT_DIR VERSION LAYOUT
# Builds the source package and both binary packages with dpkg-buildpackage
# from a copy of the tree in OUT_DIR, checks their dependencies and contents
# against LAYOUT, unpacks them into OUT_DIR/root and runs the programs from
# there, and asks apt whether they would install. Nothing is installed on
# this machine.
set -u
src=$1 out=$2 version=$3 layout=$4

for tool in git:git dpkg-buildpackage:dpkg-dev dh:debhelper file:file apt-get:apt; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "SKIP: ${tool%%:*} not found (Debian package ${tool#*:})"
    exit 77
  fi
done
if ! git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1; then
  echo "SKIP: $src is not a git work tree, which tells the sources from the rest"
  exit 77
fi

if ! unmet=$(cd "$src" && dpkg-checkbuilddeps -Pnocheck 2>&1); then
  echo "SKIP: $unmet"
  exit 77
fi

# The tree as git sees it, uncommitted changes included and build folders
# left out, so that the products land in OUT_DIR and not beside the
# repository; the upstream tarball is the same without debian/.
rm -rf "$out"
tree=$out/maskcraft-$version
mkdir -p "$tree"
git -C "$src" ls-files --cached --others --exclude-standard |
  while read -r file; do [ -e "$src/$file" ] && printf '%s\n' "$file"; done |
  tar -C "$src" -cf - -T - | tar -C "$tree" -xf - || { echo "FAIL: copying the tree"; exit 1; }
tar -C "$out" --exclude="maskcraft-$version/debian" -cJf "$out/maskcraft_$version.orig.tar.xz" "maskcraft-$version" ||
  { echo "FAIL: the upstream tarball"; exit 1; }

# The suite runs on the plain build, so the package's build skips it. Two
# jobs: the test runs alone on a two-core machine.
if ! (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=2" dpkg-buildpackage -us -uc -Pnocheck) >"$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log"; echo "FAIL: dpkg-buildpackage (the whole log: $out/build.log)"; exit 1
fi
debian_version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -SVersion)
arch=$(dpkg --print-architecture)
packages='maskcraft-report maskcraft'

status=0
fail() { echo "FAIL: $*"; status=1; }
root=$out/root
for package in $packages; do
  deb=$out/${package}_${debian_version}_$arch.deb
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

  # Every file of LAYOUT's for this package, none of the other's, and
  # nothing else but what Debian adds.
  files=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $6 }')
  expected=$(awk -v p="$package" '!/^#/ && $1 == p { print "./usr/" $2 }' "$layout")
  for path in $expected; do
    if printf '%s\n' "$files" | grep -qxF -e "$path" -e "$path.gz"; then
      echo "ok      $path"
    else
      echo "MISSING $path"; status=1
    fi
  done
  debian_files="./usr/share/doc/$package/changelog.Debian.gz ./usr/share/lintian/overrides/$package"
  allowed=$(printf '%s\n' $expected | sed 'p; s/$/.gz/'; printf '%s\n' $debian_files)
  for path in $files; do
    printf '%s\n' "$allowed" | grep -qxF "$path" || fail "$package holds $path, which LAYOUT does not give it"
  done
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
done

# The AppStream file names the home page that debian/control gives.
homepage=$(sed -n 's/^Homepage: //p' "$tree/debian/control")
grep -qF "<url type=\"homepage\">$homepage</url>" "$root/usr/share/metainfo/io.github.maskcraft.Maskcraft.metainfo.xml" ||
  fail "the AppStream file does not name $homepage"
# debian/copyright carries the licence word for word.
licence=$(sed '1,/^Copyright/d' "$tree/LICENSE" | sed '1{/^$/d}')
copied=$(sed '1,/^License: Expat$/d' "$tree/debian/copyright" | sed '1,/^License: Expat$/d' | sed 's/^ //; s/^\.$//')
[ "$licence" = "$copied" ] || fail "debian/copyright's Expat text differs from LICENSE"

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
# No run path in what the packages install.
sh "$(dirname "$0")/run_paths.sh" $(find "$root/usr" -type f \( -path '*/bin/*' -o -name '*.so' \)) ||
  fail "a program or module carries a run path"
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
debs=$(for package in $packages; do printf '%s ' "$out/${package}_${debian_version}_$arch.deb"; done)
# shellcheck disable=SC2086
if ! apt-get install --simulate --no-install-recommends $debs >"$out/apt.log" 2>&1; then
  cat "$out/apt.log"; fail "apt-get would not install the packages"
else
  for package in $packages; do
    grep -q "^Inst $package " "$out/apt.log" || { cat "$out/apt.log"; fail "apt-get's plan does not install $package"; }
  done
fi
exit $status
