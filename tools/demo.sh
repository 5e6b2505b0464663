#!/usr/bin/env bash
# The demo: everything Lanterra does so far, in a throw-away sandbox, headless.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/lanterra-demo.XXXXXX")
export LANTERRA_ROOT="$sandbox" LANTERRA_UI=headless LANTERRA_UI_LOG="$sandbox/ui.log"
mkdir -p "$sandbox"/{registry,appdata,documents,temp,drives/e}
echo "sandbox: $sandbox"

step() { printf '\n== %s\n' "$*"; }

step "pictavo on a machine without LibreOffice"
LANTERRA_SOFFICE="$sandbox/no-office/soffice" "$bin/pictavo" /E
cat "$LANTERRA_UI_LOG"; : > "$LANTERRA_UI_LOG"

step "pictavo /E with LibreOffice installed (found without a setup step): the presentation selection dialog opens"
"$bin/pictavo" /E
cat "$LANTERRA_UI_LOG"; : > "$LANTERRA_UI_LOG"

step "pictavo 1 /J: export mode in Japanese"
"$bin/pictavo" 1 /J
cat "$LANTERRA_UI_LOG"; : > "$LANTERRA_UI_LOG"

step "settings: change the projector resolution and the image format"
"$bin/pictavo-cli" settings --set ViewThumbnailBase=15 --set SaveImageFormat=8
"$bin/pictavo-cli" settings --json

step "a viewer index on drive E: from three generated slides, listed and deleted"
mkdir -p "$sandbox/slides"
for colour in navy darkgreen firebrick; do
  gm convert -size 1024x768 "gradient:$colour-white" "$sandbox/slides/$colour.jpg"
done
"$bin/pictavo-cli" settings --set TableMultiFileMake=1 > /dev/null
"$bin/pictavo-cli" index "$sandbox"/slides/*.jpg --drive E: --name demo
cat "$sandbox/drives/e/demo.idx"; echo
"$bin/pictavo-cli" list --drive E:
(cd "$sandbox/drives/e" && find . -type f | sort)
"$bin/pictavo-cli" delete --drive E: --name demo
"$bin/pictavo-cli" list --drive E:
: > "$LANTERRA_UI_LOG"

step "a sample presentation (16:9, 6 slides) converted to a viewer index on drive E:"
here=$(cd "$(dirname "$0")" && pwd)
"$here/sample-deck/make-deck.sh" --slides 6 --aspect 16:9 --pptx "$sandbox/talk.fodp"
"$bin/pictavo-cli" convert "$sandbox/talk.pptx" --drive E: --name talk --resolution 9 --format 4 \
  --overwrite all
cat "$sandbox/drives/e/talk.idx"; echo
(cd "$sandbox/drives/e" && find . -type f | sort | while read -r f; do
  printf '%-28s %s\n' "$f" "$(file -b "$f" | grep -oE '^[A-Z]+|[0-9]+x[0-9]+, components' | cut -d, -f1 | paste -sd' ')"
done)
"$bin/pictavo-cli" list --drive E:
: > "$LANTERRA_UI_LOG"

echo; echo "demo done; the sandbox stays in $sandbox"
