#!/usr/bin/env bash
# Builds an optimised build and runs the main job end to end on the bundled sample data:
# the batch console tormic standardises the sample Australian addresses with the sample
# grammar through libmarrel, on four worker threads.
set -euo pipefail
case ${1:-} in
  "") ;;
  -h|--help)
    echo "Usage: ./run.sh   (no arguments; CORVANE_BUILD names the build folder, CORVANE_JOBS the build jobs)"
    exit 0
    ;;
  *)
    echo "run.sh: takes no arguments, not '$1' (./run.sh --help)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")"
. scripts/deps.sh
corvane_install_deps

build=${CORVANE_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF ${CORVANE_CMAKE_ARGS:-}
cmake --build "$build" -j "$(corvane_jobs)"

echo
echo "Built:"
find "$build/lib" "$build/bin" -maxdepth 1 -type f 2>/dev/null | sort | sed 's/^/  /'

input=data/sample/au_addresses.txt
grammar=grammars/au_address.grm
output="$build/au_addresses.std.txt"

echo
echo "Standardising $input with $grammar:"
"$build/bin/tormic" -m4 -c100 "$grammar" "$input" "$output"
# The output fields of the grammar, in order, to label the records shown.
fields=$(awk '/^\\OUTPUT_FIELDS/ { f = 1; next } f && /^[0-9]/ { print $2; next } f { exit }' "$grammar" | paste -sd ' ')
echo
echo "$(wc -l <"$output") records written to $output (tab-delimited); the first five:"
paste -d '\n' <(head -n 5 "$input") <(head -n 5 "$output" |
  awk -F '\t' -v names="$fields" '{ split(names, n, " "); s = ""
    for (i = 1; i <= NF; i++) if ($i != "") s = s n[i] "=" $i "  "
    print "    -> " s }') | sed 's/^/  /'

# The same addresses as a project run (tormic -b): an id and the address line in,
# the id and seven grammar fields out, on four worker threads.
proj="$build/au_project"
rm -rf "$proj" && mkdir -p "$proj"
awk '{ print NR "\t" $0 }' "$input" >"$proj/in.txt"
{
  printf '[QZStandardiser]\nInputTextFile=in.txt\nInputTextFileRelative=1\nInputFields=Id,Address\n'
  printf 'InputSizes=10,200\nInputDelimiter=9\nOutputTextFile=out.txt\nOutputTextFileRelative=1\n'
  printf 'OutputTextDelimiter=9\nOutputNamesFirst=1\n[Process1]\nInputField1=Id,10\nOutputField1=Id,10,Id\n'
  printf '[Process2]\nName=%s\nInputField1=Address,200\n' "$PWD/${grammar%.grm}"
  printf 'OutputField1=Flat,6,FLAT_NUMBER\nOutputField2=Number,5,HOUSE_NUMBER_1\nOutputField3=Street,60,STREET_NAME\n'
  printf 'OutputField4=Type,4,STREET_TYPE\nOutputField5=Locality,46,LOCALITY\nOutputField6=State,3,STATE\n'
  printf 'OutputField7=Postcode,4,POSTCODE\n'
} >"$proj/au.ist"
echo
echo "Project run of the same addresses ($proj/au.ist):"
"$build/bin/tormic" -b "$proj/au.ist" -m4 -c100
echo "$(($(wc -l <"$proj/out.txt") - 1)) records written to $proj/out.txt; the first three:"
head -n 4 "$proj/out.txt" | sed 's/^/  /'

# The builder: a sample raw PAF release of 10,000 points (fixed seed) formatted
# into a reference-file set by ambrec's Format PAF batch.
raw="$build/paf_raw"
arf="$build/paf_arf"
rm -rf "$raw" "$arf"
mkdir -p "$arf"
echo
"$build/bin/rawpafgen" -n 10000 -s 1 "$raw"
echo "Formatting it with ambrec (menu answers: Format PAF, batch, cycle 2010, release 1):"
(cd "$arf" && printf '3\n1\n2010\n1\nn\ny\ny\n0\n0\n' | "../bin/ambrec" "../paf_raw" >/dev/null 2>ambrec.err)
tail -n 1 "$arf/tmp/FormatArf.log"
echo "Reference files in $arf:"
(cd "$arf" && ls -1 | grep -v ambrec.err | paste -sd ' ' | fold -s -w 100 | sed 's/^/  /')
sed -n '1,/^ArfId=/p' "$arf/PAF.ver" | sed 's/^/  /'
# Its geocode file (generated positions), through which the service's ArcGIS
# interface offers the set as a locator.
"$build/bin/rawgifgen" -s 1 --arf "$arf" "$build/latlong.txt" >/dev/null
(cd "$arf" && "../bin/ambrec" -g Spec.ini >gif.log 2>&1)
echo "  geocode file: $(cd "$arf" && ls LatLong.qzg)"

# The grammar folder, one for validation, standardising, the upload batch and
# carrowd: the shipped grammars with the tables of that release and of a New
# Zealand sample release (rawnzgen -n 10000 -s 1, ambrec's generic build). The
# sample configuration names it and the set relative to the build folder, so
# that its programs run from there (and the build folder may move).
nz="$build/nz_arf"
rm -rf "$nz" && mkdir -p "$nz"
"$build/bin/rawnzgen" -n 10000 -s 1 "$nz" >/dev/null
(cd "$nz" && "../bin/ambrec" -a Nz.ini >ambrec.log 2>&1)
rm -rf "$build/grammars"
scripts/install_grammars.sh "$build/grammars" "$arf/Grammars" "$nz"/Grammars/Nz*.txt
printf 'StanRt/GrammarPath=grammars/anz\nARF/AU/sample=paf_arf\n' >"$build/corvane.cfg"
echo
echo "Grammar folder $build/grammars/anz: $(ls "$build/grammars/anz" | paste -sd ' ' | fold -s -w 80 | sed '2,$s/^/  /')"

# A few of the set's addresses, by DPID, formatted through libwendle by the
# plug-in's own formatter and by the two formatting grammars, and the built-in
# lines validated as one typed line by the address grammar.
dpids=$(awk 'NR % 2500 == 1 { print substr($0, 2, 8) }' "$raw"/*POINT.DAT | head -n 4 | paste -sd ' ')
echo "Addresses formatted and validated through libwendle (cd $build && anzformat AU.sample $dpids):"
formatted_status=0
formatted=$(cd "$build" && CORVANE_CONFIG_FILE=corvane.cfg bin/anzformat AU.sample $dpids) || formatted_status=$?
echo "$formatted" | sed 's/^/  /'
# Each typed line must validate back to the DPID it was formatted from.
echo "$formatted" | awk '/^DPID / { dpid = $2 } / validated / { n++; if (index($0, ": DPID " dpid ",")) same++ }
  END { printf "  %d of %d validated back to their own DPID\n", same, n }'
[ "$formatted_status" -eq 0 ] || exit "$formatted_status"

# The service on the sample set, as the README's quick start runs it: one
# address geocoded through the ArcGIS interface, whose locator is the set.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$build" && CORVANE_CONFIG_FILE=corvane.cfg exec bin/selvane "$port" 2>selvane.err) &
selvane=$!
trap 'kill "$selvane" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "server started" "$build/selvane.err" 2>/dev/null && break
  kill -0 "$selvane" 2>/dev/null || break
  sleep 0.1
done
echo
echo "The service on the sample set (cd $build && bin/selvane $port); an address geocoded by its locator AU.sample:"
geocoded_status=0
geocoded=$(curl -sS -G "http://127.0.0.1:$port/arcgis/rest/services/Locators/AU.sample/GeocodeServer/findAddressCandidates" \
  --data-urlencode 'SingleLine=5 Castlereagh Way, MOUNT GRAVATT QLD 4122' --data-urlencode f=json) || geocoded_status=$?
kill "$selvane" && wait "$selvane" 2>/dev/null || true
trap - EXIT
echo "$geocoded" | python3 -c 'import json, sys
c = json.load(sys.stdin)["candidates"][0]
print("  %s: x %s, y %s, score %s" % (c["address"], c["location"]["x"], c["location"]["y"], c["score"]))' ||
  geocoded_status=1
[ "$geocoded_status" -eq 0 ] || { cat "$build/selvane.err" >&2; echo "$geocoded" >&2; exit 1; }

# Typed lines of a generated US set and of a generated New Zealand release,
# validated through libwendle by the shipped grammars (installed in the
# benchmark's folder as above) back to the addresses they were made from:
# a line of each kind with its record, then the share right per kind in
# lenient and strict mode and the speed on one thread.
echo
echo "Typed US addresses validated by _UsAddress.grm through the US plug-in:"
"$build/bin/usnz_validate_bench" --country us 20000 2000 "$build/usnz_us" | sed 's/^/  /'
echo
echo "Typed New Zealand addresses validated by _NzAddress.grm through the NZ plug-in:"
"$build/bin/usnz_validate_bench" --country nz 10000 2000 "$build/usnz_nz" | sed 's/^/  /'

# The report console: a generated processed mail file of 3,000 records (fixed
# seed) and a report specification; pennick writes the lodgement reports.
mail="$build/mail_reports"
rm -rf "$mail"
mkdir -p "$mail"
echo
"$build/bin/mailgen" -n 3000 -s 1 "$mail/mail.txt"
cat >"$mail/mail.isr" <<EOF
[File]
Path=mail.txt
Delimiter=44
Qualifier=34
FieldNamesOnFirstLine=True
DpidField=DPID
BspField=BSP
StateField=State
AmendedField=Amend
[Output]
OutputDirectory=reports
[ManifestReport]
State=NSW
WeightOfLetter=0.02
CustomerName=Sample Mailing
JobNumber=J-0001
[MatchingReport]
SoftwareName=Corvane
[FileProcessing]
SortIntoBdt=True
[LabelPlanFile]
LabelPlanName=Sample
Service=R
MailSize=S
State=NSW
EOF
echo "Writing its reports with pennick ($mail/mail.isr):"
(cd "$mail" && "../bin/pennick" mail.isr)
echo "Reports in $mail/reports: $(cd "$mail/reports" && ls | paste -sd ' ')"
echo "Split by sort level beside the data: $(cd "$mail" && ls BDT_* BR_* UR_* | paste -sd ' ')"
sed 's/^/  /' "$mail/reports/LodgementInfo.txt"
sed -n '/^Processing Results/,/^$/p' "$mail/reports/AddressMatchingSummaryReport.txt" | sed 's/^/  /'

# The statement-of-accuracy tool on a small generated validated file. The
# statement needs the NZ reference-file set's version and status from the
# standardiser library: the New Zealand sample release built above is
# registered as that set (ARF/NzPaf). Without it mervish would show its
# settings and why it cannot issue, and end with 252.
soa="$build/soa_sample"
rm -rf "$soa"
mkdir -p "$soa/statements"
awk 'BEGIN { print "Id,Address,ValidFlag"; split("VALID_U VALID_U VALID_U VALID_B INVALID UNKNOWN", f, " ")
  for (i = 1; i <= 1000; i++) printf "%d,\"%d Queen Street, Auckland\",%s\n", i, i, f[i % 6 + 1] }' >"$soa/validated.csv"
printf 'MervishDir=statements\nMervish/CustomerName=Sample Mailer Ltd\nMervish/CustomerNZP=NZP0001\nMervish/CustomerAddress1=1 Queen Street\nMervish/CustomerAddress2=Auckland 1010\nMervish/CompanyName=Corvane Sample\nARF/NzPaf=../nz_arf\n' \
  >"$soa/corvane.cfg"
echo
echo "A statement of accuracy for $soa/validated.csv (mervish -d44 -q34 -n -fValidFlag):"
(cd "$soa" && CORVANE_CONFIG_FILE=corvane.cfg "../bin/mervish" -d44 -q34 -n -fValidFlag validated.csv 2>&1 </dev/null) |
  sed 's/^/  /'
ls "$soa/statements" | grep -v '\.lock$' | sed 's/^/  issued: /'

# The scan of mervish on 2,000,000 generated lines, beside the floor of reading
# and splitting them.
echo
echo "Benchmark of mervish's scan:"
"$build/bin/mervish_bench" 2000000 "$build" | sed 's/^/  /'

# A short run of the benchmark: records per second of the pipeline on 1, 2, 4
# and all processors, beside the floor of reading and splitting the lines. Its
# last line is the summary.
echo
echo "Benchmark of the pipeline on 100,000 generated address lines:"
"$build/bin/tormic_bench" "$grammar" 100000 "$build" | sed 's/^/  /'

# Whole project runs of 200,000 generated records on 1, 2, 4 and all processors,
# each beside the library alone on as many threads; the last line is the summary.
echo
echo "Benchmark of project runs on 200,000 generated records:"
"$build/bin/tormic_project_bench" "$grammar" 200000 "$build" | sed 's/^/  /'
