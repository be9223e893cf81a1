#!/usr/bin/env bash
# Installs the shipped grammars into one grammar folder, the folder that the
# setting StanRt/GrammarPath names, with the tables of the reference-file sets
# it serves:
#
#   scripts/install_grammars.sh FOLDER [TABLES ...]
#
# FOLDER/anz becomes the grammar folder: the AU/NZ plug-in's grammars
# (grammars/anz), the US address grammar (grammars/us), the sample grammar
# au_address.grm with its tables, and the grammars of the upload batch
# (AddressField.grm, RuduZuzivarIzo.grm). FOLDER itself holds the sample
# grammar and its tables once more, for the plug-in's grammars read them from
# the folder above their own. Each TABLES is a file or a folder of files (a
# set's Grammars/ folder, or its Nz*.txt tables) copied into the grammar folder
# after the shipped ones, so a release's own tables replace the sample's.
set -euo pipefail
if [ $# -lt 1 ] || [ "$1" = -h ] || [ "$1" = --help ]; then
  echo "Usage: scripts/install_grammars.sh FOLDER [TABLES ...]   (FOLDER/anz is the grammar folder)"
  [ $# -ge 1 ] && exit 0
  exit 2
fi
source=$(cd "$(dirname "$0")/.." && pwd)/grammars
folder=$1
shift
mkdir -p "$folder/anz"
cp "$source"/anz/* "$source"/us/* "$folder/anz/"
for file in au_address.grm au_address_tables.txt AddressField.grm RuduZuzivarIzo.grm; do
  cp "$source/$file" "$folder/anz/"
done
cp "$source/au_address.grm" "$source/au_address_tables.txt" "$folder/"
for tables in "$@"; do
  if [ -d "$tables" ]; then
    cp "$tables"/* "$folder/anz/"
  else
    cp "$tables" "$folder/anz/"
  fi
done
