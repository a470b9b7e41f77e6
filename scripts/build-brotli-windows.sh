#!/usr/bin/env bash
# Builds the Brotli decoder for the Windows cross-build from Debian's own
# source package: only c/common and c/dec, as a static library.
#   build-brotli-windows.sh PREFIX   (headers in PREFIX/include, library in PREFIX/lib)
set -euo pipefail
prefix=$(realpath -m "$1")
[ -f "$prefix/lib/libbrotlidec.a" ] && exit 0

here=$(cd "$(dirname "$0")" && pwd)

# Debian's brotli source package, through an apt configuration and state of
# the build's own (beside PREFIX): deb-src entries derived from the
# machine's sources, whatever their form. The machine's apt configuration
# is left as it is.
apt_dir="$(dirname "$prefix")/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
/usr/bin/python3 "$here/debian-source-entries.py" >"$apt_dir/sources.list.d/debian-src.sources"
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root
             -o Debug::NoLocking=true)
apt-get "${apt_options[@]}" update -q >"$apt_dir/update.log" 2>&1 \
  || { echo "build-brotli-windows.sh: the source index could not be fetched (see $apt_dir/update.log)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get "${apt_options[@]}" source -q --download-only brotli >/dev/null 2>"$apt_dir/source.log" \
  && dpkg-source -x --no-check ./*.dsc source >/dev/null) \
  || { echo "build-brotli-windows.sh: the brotli source package could not be fetched (see $apt_dir/source.log)" >&2; exit 1; }
source="$work/source"

mkdir -p "$prefix/lib" "$prefix/include" "$work/objects"
for file in "$source"/c/common/*.c "$source"/c/dec/*.c; do
  x86_64-w64-mingw32-gcc-posix -O2 -I"$source/c/include" -c "$file" \
    -o "$work/objects/$(basename "$(dirname "$file")")-$(basename "$file" .c).o"
done
x86_64-w64-mingw32-ar rcs "$prefix/lib/libbrotlidec.a" "$work"/objects/*.o
cp -r "$source/c/include/brotli" "$prefix/include/"
echo "Brotli decoder for Windows in $prefix"
