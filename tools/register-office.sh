#!/usr/bin/env bash
# Writes the LibreOffice backend into the class registry (HKCR) when soffice is
# installed. Optional: an installed soffice is found without it; an entry
# written here pins the choice (and can be edited to another backend).
# Usage: register-office.sh [BINDIR]   (honours LANTERRA_ROOT)
set -euo pipefail
bin=${1:-$(dirname "$0")/../build/bin}
progid='com.sun.star.ServiceManager'
if ! command -v "${LANTERRA_SOFFICE:-soffice}" >/dev/null 2>&1; then
  echo "soffice is not installed: LibreOffice not registered" >&2
  exit 1
fi
"$bin/lanterra-reg" set "HKCR\\$progid\\CLSID" @ sz '{2E4A4A27-6F4B-4F53-9E4C-4C414E544552}'
"$bin/lanterra-reg" set "HKCR\\$progid" Backend sz libreoffice
echo "registered $progid -> libreoffice"
