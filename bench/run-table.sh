#!/usr/bin/env bash
# Runs every pair of the README's benchmark table in one go, at 32767 and
# 100000 contracts, and prints the table's rows: the median wall time of the
# program's case and of its raw twin, and their ratio. Then the rows on the
# server (a cluster the run starts in a temporary folder): each action on
# the server beside the same action on files, their ratio, the action's
# round trips to the server, and the main window's clicks again through a
# proxy that makes each round trip 1 ms and 20 ms longer (as a network does).
#
#   bench/run-table.sh [build folder]       (default: build/ beside bench/)
#
# REPETITIONS (default 5) and MIN_TIME (seconds per repetition, default the
# library's own) change the run; SIZES (default 32767|100000) the sizes run,
# 32767|100000|1000000 adds the start-up at a million contracts; each executable's output goes to $OUT
# (default a temporary folder); EXECUTABLES (names, space-separated) runs
# only those. A case that ends in an
# error makes its executable exit with 1 and this script with it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}/bench
reps=${REPETITIONS:-5}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# program case | raw twin | executable
pairs='BM_FindNextTwelveFieldsNoMatch BM_RawFindNextTwelveFields fz_bench
BM_FindNextTwelveFieldsAfterSave BM_RawFindNextTwelveFieldsAfterSave fz_bench
BM_FindNextTwelveFieldsAfterAnotherWindowsSave BM_RawFindNextTwelveFieldsAfterSave fz_bench
BM_FindNextTwelveFieldsAfterAnotherProgramsSave BM_RawFindNextTwelveFieldsAfterAnotherProgramsSave fz_bench
BM_OpenAndFirstFindNext BM_RawOpenAndFirstFindNext fz_bench
BM_CountTwelveFields BM_RawCountTwelveFields fz_bench
BM_FindFirstNumberEquals BM_RawKeyLookup fz_bench
BM_FindFirstNumberEqualsAfterSave BM_RawKeyLookupAfterSave fz_bench
BM_NextClick BM_RawShowContract fz_bench_contracts
BM_SearchDog BM_RawSearchDog fz_bench_contracts
BM_ShowContractAfterChangingSave BM_RawShowContractAfterWrite fz_bench_contracts
BM_UpdateClickChangingAValue BM_RawSaveAndShowContract fz_bench_contracts
BM_ShowContractAfterAnotherWindowsSave BM_RawShowContractAfterWrite fz_bench_contracts
BM_NextClickAfterAnotherProgramsWrite BM_RawShowContractAfterAnotherProgramsWrite fz_bench_contracts
BM_FindNextClickAfterAnotherWindowsSave BM_RawFindNextClickAfterSave fz_bench_contracts
BM_FindNextClickAfterAnotherProgramsWrite BM_RawFindNextClickAfterAnotherProgramsWrite fz_bench_contracts
BM_FiscoraProcessStartUp BM_RawProcessStartUp fz_bench_contracts
BM_ListEveryContractToShownBrowser BM_RawListEveryContract fz_bench_expir
BM_RebuildFiscalisedList BM_RawFiskBuild fz_bench_fiscalised
BM_FiscoraAllRecords BM_RawFiscoraAllRecords fz_bench_reportfile
BM_TedoraAllRecords BM_RawTedoraAllRecords fz_bench_reportfile'

# on the server | on files | executable
server_pairs='BM_FindNextTwelveFieldsNoMatch_OnServer BM_FindNextTwelveFieldsNoMatch fz_bench
BM_FindNextTwelveFieldsAfterSave_OnServer BM_FindNextTwelveFieldsAfterSave fz_bench
BM_FindNextTwelveFieldsAfterAnotherWindowsSave_OnServer BM_FindNextTwelveFieldsAfterAnotherWindowsSave fz_bench
BM_FindNextTwelveFieldsAfterAnotherWorkstationsSave BM_FindNextTwelveFieldsAfterAnotherProgramsSave fz_bench
BM_OpenAndFirstFindNext_OnServer BM_OpenAndFirstFindNext fz_bench
BM_CountTwelveFields_OnServer BM_CountTwelveFields fz_bench
BM_FindFirstNumberEquals_OnServer BM_FindFirstNumberEquals fz_bench
BM_FindFirstNumberEqualsAfterSave_OnServer BM_FindFirstNumberEqualsAfterSave fz_bench
BM_NextClick_OnServer BM_NextClick fz_bench_contracts
BM_SearchDog_OnServer BM_SearchDog fz_bench_contracts
BM_ShowContractAfterChangingSave_OnServer BM_ShowContractAfterChangingSave fz_bench_contracts
BM_UpdateClickChangingAValue_OnServer BM_UpdateClickChangingAValue fz_bench_contracts
BM_ShowContractAfterAnotherWindowsSave_OnServer BM_ShowContractAfterAnotherWindowsSave fz_bench_contracts
BM_NextClickAfterAnotherWorkstationsWrite BM_NextClickAfterAnotherProgramsWrite fz_bench_contracts
BM_FindNextClickAfterAnotherWindowsSave_OnServer BM_FindNextClickAfterAnotherWindowsSave fz_bench_contracts
BM_FindNextClickAfterAnotherWorkstationsWrite BM_FindNextClickAfterAnotherProgramsWrite fz_bench_contracts
BM_ListEveryContractToShownBrowser_OnServer BM_ListEveryContractToShownBrowser fz_bench_expir
BM_FiscoraLargestFile_OnServer BM_FiscoraLargestFile fz_bench_reportfile'
# Next after another desk changed N contracts, at 100000: on the server | on files | executable
changed_pair='BM_NextClickAfterAnotherWorkstationChangedRows BM_NextClickAfterAnotherProgramChangedRows fz_bench_contracts'
# The same at N = 100000 on a server database made before such a change was logged as one row
# and on one made so and then brought up to date by server-upgrade
older_pair='BM_NextClickAfterAnotherWorkstationChangedRowsOlderLog BM_NextClickAfterAnotherProgramChangedRows fz_bench_contracts
BM_NextClickAfterAnotherWorkstationChangedRowsUpgradedLog BM_NextClickAfterAnotherProgramChangedRows fz_bench_contracts'
# Next after another desk made N held phones longer, or shorter, at 100000 (one click each)
grown_pair='BM_NextClickAfterAnotherWorkstationGrewPhones BM_NextClickAfterAnotherProgramGrewPhones fz_bench_contracts'
shrunk_pair='BM_NextClickAfterAnotherWorkstationShrankPhones BM_NextClickAfterAnotherProgramShrankPhones fz_bench_contracts'
# Start-up as a process, server and files in turn, and the first click after a start
startup_cases='BM_FiscoraProcessStartUpServerAgainstFiles BM_FirstClickAfterStartUp_OnServer BM_FirstClickAfterStartUp fz_bench_contracts'
every="$pairs
$server_pairs
$changed_pair
$older_pair
$grown_pair
$shrunk_pair"

failed=0
for exe in $(echo "$every" | awk '{print $3}' | awk '!seen[$0]++'); do
  case " ${EXECUTABLES:-$exe} " in *" $exe "*) ;; *) continue ;; esac
  # A server case over a network too: its _1ms and _20ms runs.
  cases=$( (echo "$every" | awk -v e="$exe" '$3 == e {print $1; print $2; print $1 "_1ms"; print $1 "_20ms"}'
            echo "$startup_cases" | awk -v e="$exe" '$4 == e {print $1; print $2; print $3}') |
          sort -u | paste -sd'|')
  echo "running $exe ..." >&2
  started=$SECONDS
  # The table's two sizes only (a case may be registered at more).
  args=(--benchmark_filter="^($cases)/(${SIZES:-32767|100000})(/|$)" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true
        --benchmark_color=false)
  [ -z "${MIN_TIME:-}" ] || args+=(--benchmark_min_time="$MIN_TIME")
  "$build/$exe" "${args[@]}" >"$out/$exe.txt" 2>&1 || { failed=1; grep '^failed' "$out/$exe.txt" >&2 || true; }
  echo "$exe took $((SECONDS - started)) s" >&2
done
echo "each executable's output in $out" >&2

# The medians (wall time, in ns) by case and size, then one row per pair.
cat "$out"/*.txt | awk -v pairs="$pairs" -v server_pairs="$server_pairs" -v changed_pair="$changed_pair" \
    -v older_pair="$older_pair" \
    -v grown_pair="$grown_pair" -v shrunk_pair="$shrunk_pair" -v startup_cases="$startup_cases" '
  function ns(v, unit) { return v * (unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1) }
  function shown(v) {
    if (v == "") return "?"
    if (v < 1e6) { v /= 1e3; u = " µs" } else { v /= 1e6; u = " ms" }
    return sprintf(v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v) u
  }
  function ratio(p, r) { return p == "" || r == "" ? "?" : sprintf("%.2f", p / r) }
  # A case run once (no repetitions of its own) has no median: its one run stands for it.
  $1 ~ /^BM_/ && $1 !~ /_(mean|median|stddev|cv)$/ || $1 ~ /^BM_.*_median$/ {
    name = $1; sub(/_median$/, "", name)
    split(name, part, "/")
    # The size, and for the changed-rows cases the rows changed too.
    at = part[1] "/" part[2] (part[3] ~ /^[0-9]+$/ ? "/" part[3] : "")
    median[at] = ns($2, $3)
    for (i = 4; i <= NF; ++i) {
      if ($i ~ /^round_trips=/) { t = $i; sub(/^round_trips=/, "", t); trips[at] = t }
      if ($i ~ /^(files_ms|ratio|start_ms)=/) { split($i, kv, "="); counter[at, kv[1]] = kv[2] }
    }
  }
  # Next after another desk changed N rows: one row per N.
  function changed(pair, title, sizes, more,   f, k, n, i, p, r, t, m) {
    split(pair, f, " ")
    print ""
    print "| " title " (100000 contracts) | server | files | ratio | round trips |"
    print "|---|---:|---:|---:|---:|"
    k = split(sizes, n, " ")
    for (i = 1; i <= k; ++i) {
      p = median[f[1] "/100000/" n[i]]; r = median[f[2] "/100000/" n[i]]; t = trips[f[1] "/100000/" n[i]]
      print "| N = " n[i] " | " shown(p) " | " shown(r) " | " ratio(p, r) " | " (t == "" ? "?" : t) " |"
    }
    # With `more`, each of its pairs at N = 100000 in a row of its own.
    k = split(more, m, "\n")
    for (i = 1; i <= k; ++i) {
      split(m[i], f, " ")
      p = median[f[1] "/100000/100000"]; r = median[f[2] "/100000/100000"]; t = trips[f[1] "/100000/100000"]
      print "| N = 100000, a database made before such a change was one log row" \
            (f[1] ~ /Upgraded/ ? ", then upgraded by server-upgrade" : "") " | " shown(p) " | " shown(r) " | " ratio(p, r) " | " (t == "" ? "?" : t) " |"
    }
  }
  # One row per pair; with trips_shown, the round trips of the first case of the pair too.
  function rows(list, trips_shown,   n, i, f, row, s, size, p, r, t) {
    n = split(list, line, "\n")
    for (i = 1; i <= n; ++i) {
      split(line[i], f, " ")
      row = "| `" f[1] "` | `" f[2] "`"
      for (s = 1; s <= 2; ++s) {
        size = s == 1 ? 32767 : 100000
        p = median[f[1] "/" size]; r = median[f[2] "/" size]
        row = row " | " shown(p) " | " shown(r) " | " ratio(p, r)
        if (trips_shown) {
          t = trips[f[1] "/" size]; row = row " | " (t == "" ? "?" : t)
          d1 = median[f[1] "_1ms/" size]; d20 = median[f[1] "_20ms/" size]
          row = row " | " (d1 == "" ? "–" : shown(d1)) " | " (d20 == "" ? "–" : shown(d20))
        }
      }
      print row " |"
    }
  }
  END {
    print "| case | raw twin | 32767: program | raw | ratio | 100000: program | raw | ratio |"
    print "|---|---|---:|---:|---:|---:|---:|---:|"
    rows(pairs, 0)
    print ""
    print "| on the server | on files | 32767: server | files | ratio | round trips | at 1 ms | at 20 ms | 100000: server | files | ratio | round trips | at 1 ms | at 20 ms |"
    print "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    rows(server_pairs, 1)
    changed(changed_pair, "Next after another workstation changed N rows", "1 100 10000 100000", older_pair)
    changed(grown_pair, "Next after another workstation made N held phones longer", "1000 10000 20000", "")
    changed(shrunk_pair, "Next after another workstation made N held phones shorter", "1000 10000 20000", "")
    split(startup_cases, f, " ")
    print ""
    # The sizes run: a million when it was.
    k = split("32767 100000" (median[f[1] "/1000000"] == "" ? "" : " 1000000"), size, " ")
    head = "| start-up and the first click"; rule = "|---"
    for (i = 1; i <= k; ++i) {
      head = head " | " size[i] ": server | files | ratio | round trips"; rule = rule "|---:|---:|---:|---:"
    }
    print head " |"
    print rule "|"
    row = "| process until the main window is shown"
    for (i = 1; i <= k; ++i) {
      at = f[1] "/" size[i]
      row = row " | " shown(median[at]) " | " (counter[at, "files_ms"] == "" ? "?" : counter[at, "files_ms"] " ms") " | " (counter[at, "ratio"] == "" ? "?" : counter[at, "ratio"]) " | –"
    }
    print row " |"
    row = "| first click (Prev) after the start"
    for (i = 1; i <= k; ++i) {
      s = size[i]
      row = row " | " shown(median[f[2] "/" s]) " | " shown(median[f[3] "/" s]) " | " ratio(median[f[2] "/" s], median[f[3] "/" s]) " | " (trips[f[2] "/" s] == "" ? "?" : trips[f[2] "/" s])
    }
    print row " |"
  }'
exit $failed
