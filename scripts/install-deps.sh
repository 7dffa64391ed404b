#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those that
# are missing. Quiet when everything is already there.
#   install-deps.sh run    desktop use: the office with its windows (libreoffice-calc)
#   install-deps.sh test   tests and CI: whichever Calc is present, else the headless one
set -euo pipefail
mode=${1:-test}

packages=(g++ cmake ninja-build make pkg-config qt6-base-dev libsqlite3-dev sqlite3
          libreoffice-dev xvfb xauth imagemagick clang-format)

# The two Calc packages conflict; never swap one the user already has for the other in test mode.
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
replacing=()
if [ "$mode" = run ]; then
  if ! have libreoffice-calc; then
    packages+=(libreoffice-calc)
    # apt removes the headless office to make room for the windowed one: say so before it happens.
    for p in libreoffice-calc-nogui libreoffice-core-nogui; do have "$p" && replacing+=("$p"); done
  fi
else
  have libreoffice-calc || have libreoffice-calc-nogui || packages+=(libreoffice-calc-nogui)
fi

missing=()
for p in "${packages[@]}"; do have "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ ${#replacing[@]} -gt 0 ]; then
  echo "Replacing the headless office packages (${replacing[*]}) by the windowed ones (libreoffice-calc)"
  echo "so that exported workbooks can be shown; 'make test' works with either."
fi
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# Without --no-install-recommends LibreOffice pulls in Java, Python and a hundred other packages.
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
