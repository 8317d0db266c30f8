#!/usr/bin/env bash
# Fetches and unpacks Debian source packages for the cross builds (browser, Windows):
#   packaging/deps/debian-sources.sh WORKDIR PACKAGE...
# The source entries are made from the machine's own Debian list (same URIs and suites, type
# deb-src) in a private apt configuration under WORKDIR, so the system's apt setup is untouched
# and nothing here names a host. Each package is unpacked once, with Debian's patches applied,
# into WORKDIR/src/<package>-<version>/; the script prints one such folder per package, in the
# order given. A second call with the same packages does no network work.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 WORKDIR PACKAGE..." >&2
  exit 2
fi
work=$(mkdir -p "$1" && cd "$1" && pwd)
shift
apt_dir=$work/apt
src_dir=$work/src
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
  "$src_dir"

# Debian 12 keeps its list in deb822 form; older machines use the one-line form.
make_source_list() {
  local out=$apt_dir/sources.list.d/src.sources found=0
  : >"$out"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q '^Types:.*\bdeb\b' "$f" || continue
    sed -E 's/^Types:.*$/Types: deb-src/' "$f" >>"$out"
    printf '\n' >>"$out"
    found=1
  done
  local legacy=$apt_dir/sources.list.d/src.list
  : >"$legacy"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    grep -E '^deb ' "$f" | sed 's/^deb /deb-src /' >>"$legacy" && found=1 || true
  done
  [ -s "$out" ] || rm -f "$out"
  [ -s "$legacy" ] || rm -f "$legacy"
  if [ "$found" -eq 0 ]; then
    echo "debian-sources: no Debian package source found in /etc/apt to make deb-src entries from" >&2
    exit 1
  fi
}

opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
      -o "APT::Sandbox::User=root" -q)

# The folder a package was unpacked into, if it was.
unpacked() { cat "$src_dir/.$1.dir" 2>/dev/null || true; }

updated=0
for pkg in "$@"; do
  dir=$(unpacked "$pkg")
  if [ -n "$dir" ] && [ -d "$src_dir/$dir" ]; then
    echo "$src_dir/$dir"
    continue
  fi
  if [ "$updated" -eq 0 ]; then
    make_source_list
    apt-get "${opts[@]}" update >&2
    updated=1
  fi
  dl=$src_dir/.download-$pkg
  rm -rf "$dl" && mkdir -p "$dl"
  # A suite's newest version may be missing from a mirror (a security update's source): the
  # other versions the lists know are tried, newest first. A mirror may also lack only an
  # upstream tarball's detached signature (mpg123's .asc in Debian 12): apt then fails though
  # the package came, and dpkg-source below checks no signatures.
  if ! (cd "$dl" && apt-get "${opts[@]}" source --download-only "$pkg" >&2); then
    if ls "$dl"/*.dsc "$dl"/*.orig.tar.* >/dev/null 2>&1; then
      echo "debian-sources: $pkg fetched without a signature file, which is not checked" >&2
    else
      got=0
      for version in $(apt-cache "${opts[@]}" showsrc "$pkg" 2>/dev/null |
                       sed -n 's/^Version: //p' | sort -u -r -V); do
        rm -rf "$dl" && mkdir -p "$dl"
        if (cd "$dl" && apt-get "${opts[@]}" source --download-only "$pkg=$version" >&2); then
          got=1
          break
        fi
      done
      [ "$got" -eq 1 ] || { echo "debian-sources: no source of $pkg could be fetched" >&2; exit 1; }
    fi
  fi
  dsc=$(ls "$dl"/*.dsc | head -n 1)
  if ! command -v dpkg-source >/dev/null; then
    echo "debian-sources: dpkg-source is missing (apt-get install dpkg-dev)" >&2
    exit 1
  fi
  name=$(basename "$dsc" .dsc)
  name=${name%%_*}-$(sed -n 's/^Version: \(.*\)$/\1/p' "$dsc" | head -n 1 | sed 's/^[0-9]*://; s/-[^-]*$//')
  rm -rf "${src_dir:?}/$name"
  (cd "$dl" && dpkg-source --no-check -x "$dsc" "$src_dir/$name" >&2)
  echo "$name" >"$src_dir/.$pkg.dir"
  # dpkg-source leaves the tarballs beside the tree it unpacked; the tree is all we keep.
  rm -rf "$dl" "$src_dir"/*.orig*.tar.* "$src_dir"/*.debian.tar.*
  echo "$src_dir/$name"
done
