#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and quiet:
# apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6
  # Qt's own texts (the file dialogs') in the interface language
  qt6-translations-l10n
  libsqlite3-dev nlohmann-json3-dev
  libcairo2-dev libpango1.0-dev libpoppler-glib-dev fonts-inter fontconfig
  # emoji in the window and the PDFs (pango and Qt find it through fontconfig)
  fonts-noto-color-emoji
  # what Inter lacks, found the same way: Chinese and Japanese; Persian and Arabic; Thai,
  # Devanagari, Hebrew and the other scripts of the Noto core set
  fonts-noto-cjk fonts-dejavu-core fonts-noto-core
  libvips-dev libvips-tools libjpeg-dev libzip-dev zip libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # benchmark tools: the anchors bench/compare-anchors.sh measures against
  img2pdf unzip time
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
