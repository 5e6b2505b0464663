#!/usr/bin/env bash
# Writes a sample presentation as flat ODF (.fodp): N slides, each with its
# number in big digits on a background of its own colour, a few shapes and a
# line of text. With --pptx, LibreOffice turns it into .pptx as well.
#
#   make-deck.sh [--slides N] [--aspect 4:3|16:9] [--hidden K]... [--pptx] OUT.fodp
#
# Background colour of slide k (1-based): PALETTE[(k - 1) % 8] below; tests
# that tell slides apart by colour rely on this order.
set -euo pipefail

PALETTE=(
  "#c0392b" "#2471a3" "#1e8449" "#b7950b" "#7d3c98" "#117a65" "#a04000" "#2e4053"
)

usage() {
  echo "usage: $0 [--slides N] [--aspect 4:3|16:9] [--hidden K]... [--pptx] OUT.fodp" >&2
  exit 2
}

slides=5
aspect="4:3"
pptx=0
hidden=" "
out=""
while (($#)); do
  case "$1" in
    --slides) [[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || usage; slides=$2; shift 2 ;;
    --aspect) [[ $# -ge 2 ]] || usage; aspect=$2; shift 2 ;;
    --hidden) [[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || usage; hidden+="$2 "; shift 2 ;;
    --pptx) pptx=1; shift ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) [[ -z "$out" ]] || usage; out=$1; shift ;;
  esac
done
[[ -n "$out" && "$out" == *.fodp ]] || usage

# Page sizes as LibreOffice's own templates have them: 4:3 is 720 x 540 points;
# 16:9 is 33.867 cm wide, which LibreOffice writes to PDF as 960.009 points.
case "$aspect" in
  4:3) width_cm=25.4; height_cm=19.05; width=25400; height=19050 ;;
  16:9) width_cm=33.867; height_cm=19.05; width=33867; height=19050 ;;
  *) usage ;;
esac

# Lengths below are hundredths of a millimetre, written as centimetres.
cm() { printf '%d.%03dcm' $(($1 / 1000)) $(($1 % 1000)); }

{
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'" style:font-family-generic="swiss"/>
 </office:font-face-decls>
 <office:styles>
  <style:style style:name="standard" style:family="graphic">
   <style:graphic-properties draw:stroke="none" draw:fill="none"/>
   <style:text-properties style:font-name="Liberation Sans" fo:font-size="18pt"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="PM1">
   <style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm"
    fo:margin-right="0cm" fo:page-width="${width_cm}cm" fo:page-height="${height_cm}cm"
    style:print-orientation="landscape"/>
  </style:page-layout>
  <style:style style:name="number" style:family="graphic" style:parent-style-name="standard">
   <style:graphic-properties draw:stroke="none" draw:fill="none" draw:textarea-horizontal-align="center"
    draw:textarea-vertical-align="middle" draw:auto-grow-height="false"/>
  </style:style>
  <style:style style:name="disc" style:family="graphic" style:parent-style-name="standard">
   <style:graphic-properties draw:stroke="solid" svg:stroke-color="#000000" svg:stroke-width="0.1cm"
    draw:fill="solid" draw:fill-color="#ffffff"/>
  </style:style>
  <style:style style:name="bar" style:family="graphic" style:parent-style-name="standard">
   <style:graphic-properties draw:stroke="none" draw:fill="solid" draw:fill-color="#f4f4f4"/>
  </style:style>
  <style:style style:name="caption" style:family="graphic" style:parent-style-name="standard">
   <style:graphic-properties draw:stroke="none" draw:fill="none" draw:textarea-vertical-align="middle"/>
  </style:style>
  <style:style style:name="P1" style:family="paragraph">
   <style:paragraph-properties fo:text-align="center"/>
  </style:style>
  <style:style style:name="T1" style:family="text">
   <style:text-properties style:font-name="Liberation Sans" fo:font-size="200pt" fo:font-weight="bold"
    fo:color="#ffffff"/>
  </style:style>
  <style:style style:name="T2" style:family="text">
   <style:text-properties style:font-name="Liberation Sans" fo:font-size="28pt" fo:color="#202020"/>
  </style:style>
EOF
  for ((k = 1; k <= slides; k++)); do
    visibility=""
    [[ "$hidden" == *" $k "* ]] && visibility=' presentation:visibility="hidden"'
    cat <<EOF
  <style:style style:name="dp$k" style:family="drawing-page">
   <style:drawing-page-properties draw:fill="solid" draw:fill-color="${PALETTE[$(((k - 1) % 8))]}"
    presentation:background-visible="true" presentation:background-objects-visible="true"$visibility/>
  </style:style>
EOF
  done
  cat <<EOF
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body>
  <office:presentation>
EOF
  for ((k = 1; k <= slides; k++)); do
    # A white disc in the top-right corner, a light bar along the bottom with
    # a caption, and the number in the middle.
    cat <<EOF
   <draw:page draw:name="Slide $k" draw:style-name="dp$k" draw:master-page-name="Default">
    <draw:ellipse draw:style-name="disc" svg:x="$(cm $((width - 5000)))" svg:y="1.000cm" svg:width="4.000cm" svg:height="4.000cm"/>
    <draw:rect draw:style-name="bar" svg:x="0cm" svg:y="$(cm $((height - 3000)))" svg:width="$(cm "$width")" svg:height="3.000cm">
     <text:p text:style-name="P1"><text:span text:style-name="T2">Sample slide $k of $slides</text:span></text:p>
    </draw:rect>
    <draw:frame draw:style-name="number" svg:x="0cm" svg:y="2.000cm" svg:width="$(cm "$width")" svg:height="$(cm $((height - 6000)))">
     <draw:text-box><text:p text:style-name="P1"><text:span text:style-name="T1">$k</text:span></text:p></draw:text-box>
    </draw:frame>
   </draw:page>
EOF
  done
  cat <<EOF
  </office:presentation>
 </office:body>
</office:document>
EOF
} >"$out"

if ((pptx)); then
  dir=$(dirname "$out")
  # A profile of our own, so that a LibreOffice the user has open is not
  # asked to do the conversion (and left holding its window).
  profile=$(mktemp -d "${TMPDIR:-/tmp}/sample-deck-profile.XXXXXX")
  trap 'rm -rf "$profile"' EXIT
  "${LANTERRA_SOFFICE:-soffice}" -env:UserInstallation="file://$profile" --headless \
    --convert-to pptx --outdir "$dir" "$out" >/dev/null
  pptx_file="${out%.fodp}.pptx"
  [[ -s "$pptx_file" ]] || { echo "$0: LibreOffice wrote no $pptx_file" >&2; exit 1; }
fi
