#!/bin/sh
# Stands in for the desktop's opener: writes how many arguments it got and
# each one on its own line to $VZ_OPENER_LOG, then a last line "end".
{
  echo "$#"
  for a in "$@"; do printf '%s\n' "$a"; done
  echo end
} > "$VZ_OPENER_LOG.tmp" && mv "$VZ_OPENER_LOG.tmp" "$VZ_OPENER_LOG"
