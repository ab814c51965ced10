#!/bin/sh
# Rewrites bench/README.md from the output of the benchmarks: every "figure|..." line
# becomes a row of the table.  Usage: write-readme.sh BENCH-OUTPUT README
set -eu
output=$1
readme=$2
{
    echo "# Benchmarks"
    echo
    echo "Written by \`make bench\` ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors,"
    echo "load $(cut -d' ' -f1-3 /proc/loadavg)) from the figures the bench programs print."
    echo "Pages per second are counted on processor time (user + system), so that other work on"
    echo "the machine changes them less than the wall time; run one program alone for a figure"
    echo "to compare, e.g. \`BENCH_ENVELOPES=1000 build/bench/bench_envelopes\`. Times in ms are"
    echo "wall times: with a load above the number of processors they come out several times"
    echo "longer than on a quiet machine. The register (form 103) is judged on 10 000 recipients,"
    echo "some 480 pages; at 1000 recipients (49 pages) about half of the time is the one start of"
    echo "the font system and the learning of the fonts' letters, so that figure has no goal."
    echo
    echo "| Figure | Now | Goal | Met |"
    echo "| --- | ---: | --- | :---: |"
    grep '^figure|' "$output" | awk -F'|' '{
        met = ""
        if ($5 ~ /^<=/) { goal = substr($5, 3) + 0; met = ($3 + 0 <= goal) ? "yes" : "no" }
        if ($5 ~ /^>=/) { goal = substr($5, 3) + 0; met = ($3 + 0 >= goal) ? "yes" : "no" }
        printf "| %s | %s %s | %s %s | %s |\n", $2, $3, $4, ($5 == "" ? "" : $5), ($5 == "" ? "" : $4), met
    }'
} >"$readme.new"
mv "$readme.new" "$readme"
