#!/bin/sh
# Unpacks a Debian source package into FOLDER/PACKAGE, for the page's build, which cannot link the
# machine's own libraries. apt checks the files against Debian's signed index; nothing else is fetched.
# Usage: scripts/debian-source.sh PACKAGE FOLDER
set -e
package="$1"
folder="$2"
[ -d "$folder/$package" ] && exit 0
mkdir -p "$folder"
state="$(cd "$folder" && pwd)/apt-state"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources.d"
# The machine's own sources, read as source indexes: the same mirrors and keys.
sed -n 's/^Types: deb$/Types: deb-src/p; /^URIs:/p; /^Suites:/p; /^Components:/p; /^Signed-By:/p; /^$/p' \
  /etc/apt/sources.list.d/debian.sources >"$state/sources.d/debian.sources" 2>/dev/null || true
if ! grep -q "Types: deb-src" "$state/sources.d/debian.sources"; then
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' >"$state/sources.d/debian.sources"
fi
apt_options="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$state/sources.d -o Dir::State::Lists=$state/lists -o Dir::Cache=$state/cache -o APT::Sandbox::User=root"
apt-get $apt_options -qq update
cd "$folder"
apt-get $apt_options -qq source --download-only "$package"
dpkg-source -x "$package"_*.dsc "$package" >/dev/null 2>&1
echo "$package's source: $folder/$package"
