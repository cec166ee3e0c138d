#!/usr/bin/env bash
# Installs what ravlin needs to build and test on Debian 12, when it is missing
# (psmisc and procps: killall and pkill, which the Dock tests end runs with).
# Run as root, or as a user with sudo. Extra package groups: --fuzz, --bench, --lint,
# --package (the Debian package and its checks: dpkg-shlibdeps, hardening-check, lintian,
# the manual's formatters and man, the shells whose completion is tested) and
# --clang (the compiler CI also builds with).
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libgtest-dev libicu-dev libexpat1-dev
          liburiparser-dev nlohmann-json3-dev python3 passwd util-linux psmisc procps)
# The Ansible collection's tests: the engine, and sshd for a host reached over SSH.
packages+=(ansible-core openssh-server openssh-client)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --bench) packages+=(libbenchmark-dev) ;;
    --lint) packages+=(clang-format clang-tidy) ;;
    --package) packages+=(dpkg-dev binutils devscripts lintian mandoc groff-base man-db bash-completion zsh fish) ;;
    --clang) packages+=(clang) ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "setup.sh: installing ${missing[*]}"
# The tests start an sshd of their own on the loopback; the package's service,
# which would listen on every address, is kept from starting, as the package
# allows (remove the file to have the service).
if [[ " ${missing[*]} " == *" openssh-server "* ]] && [ ! -e /etc/ssh/sshd_not_to_be_run ]; then
  "${sudo[@]}" mkdir -p /etc/ssh
  echo "ravlin's scripts/setup.sh: openssh-server is installed for the tests only" |
    "${sudo[@]}" tee /etc/ssh/sshd_not_to_be_run >/dev/null
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
