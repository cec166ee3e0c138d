#!/usr/bin/env bash
# The Ansible collection's version is the project's: VERSION holds it, and
# the collection's galaxy.yml (committed, so that "ansible-galaxy collection
# build" works in a checkout) must say the same.
#   collection_version.sh          fails when galaxy.yml says another version
#   collection_version.sh --write  writes VERSION's into galaxy.yml
set -euo pipefail
cd "$(dirname "$0")/.."
galaxy=contrib/ansible/ansible_collections/ravlin/dock/galaxy.yml
version=$(head -n 1 VERSION)
if [ "${1:-}" = --write ]; then
  sed -i "s/^version: .*/version: $version/" "$galaxy"
  exit 0
fi
stated=$(sed -n 's/^version: *//p' "$galaxy")
if [ "$stated" != "$version" ]; then
  echo "collection_version.sh: $galaxy says version \"$stated\", VERSION says \"$version\"; run bash scripts/collection_version.sh --write" >&2
  exit 1
fi
