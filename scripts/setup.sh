#!/usr/bin/env bash
# Installs what the build and the tests need, and nothing that is already there.
# Safe to run again and again: quiet when everything is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git
  nlohmann-json3-dev libbrotli-dev libgtest-dev googletest
  libsqlite3-dev libcurl4-openssl-dev libsodium-dev libssl-dev openssl
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev
  libocct-visualization-dev libocct-ocaf-dev libtbb-dev
  xvfb xauth xdotool x11-utils imagemagick chromium unzip assimp-utils
  libreoffice-calc-nogui sqlite3 libxml2-utils kicad pngcheck
  # The help pages, About, the update dialog and several dialog titles are Chinese texts.
  fonts-noto-cjk
)

# The fuzz build's compiler: only `make fuzz` asks for it (scripts/setup.sh --fuzz).
FUZZ_APT_PACKAGES=(clang)
if [[ "${1:-}" == "--fuzz" ]]; then APT_PACKAGES+=("${FUZZ_APT_PACKAGES[@]}"); fi

missing=()
for package in "${APT_PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages: reinstall only when the lock file changed since the last install.
if [[ ! -f interface/node_modules/.package-lock.json ||
      interface/package-lock.json -nt interface/node_modules/.package-lock.json ]]; then
  echo "setup: installing the interface's npm packages"
  (cd interface && npm ci --no-audit --no-fund --loglevel=error)
  touch interface/node_modules/.package-lock.json
fi
# The linter has an install of its own (its parser needs a TypeScript of its own).
if [[ ! -f interface/lint/node_modules/.package-lock.json ||
      interface/lint/package-lock.json -nt interface/lint/node_modules/.package-lock.json ]]; then
  echo "setup: installing the interface linter's npm packages"
  (cd interface/lint && npm ci --no-audit --no-fund --loglevel=error)
  touch interface/lint/node_modules/.package-lock.json
fi
