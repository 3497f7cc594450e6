#!/bin/sh
# keyboard_faces.sh MKKEYBOARD RESDIR: writes the two faces the keyboard's
# picture is drawn with (RESDIR/keyboard-sans.ttf, keyboard-sans-condensed.ttf):
# DejaVu Sans and DejaVu Sans Condensed cut down to the characters that
# MKKEYBOARD says the legends need, with the kerning that places them and
# without the fonts' own hints (the auto-hinter draws every legend). Needs
# fonttools (python3-fonttools) and fonts-dejavu-core and -extra; run it
# when the legends change (the build then checks the pictures against res/).
set -eu
mkkeyboard=$1
res=$2
dejavu=/usr/share/fonts/truetype/dejavu
cut() {
  /usr/bin/python3 -m fontTools.subset "$dejavu/$1" --output-file="$res/$2" --text="$("$mkkeyboard" characters "$3")" \
    --layout-features='' --name-IDs=0,1,2,13,14 --notdef-outline --no-hinting --legacy-kern \
    --drop-tables+=GPOS,GSUB,GDEF,MATH,FFTM 2>/dev/null
}
cut DejaVuSans.ttf keyboard-sans.ttf sans
cut DejaVuSansCondensed.ttf keyboard-sans-condensed.ttf condensed
