#!/usr/bin/env bash
# Whether two revisions of Glimra behave the same, byte for byte, on the same
# sample BBSs: each run's standard output and error, its exit code, every
# file it leaves (by content), how many system calls of each kind it makes,
# and the last screen of a run on an 80x25 terminal; for the Linux build and,
# where mingw-w64 and wine are installed, for the Windows build under wine.
# For a change meant to leave behaviour alone, such as a restructuring.
#
#   tools/compare_behaviour.sh BASE [NEW]
#
# BASE and NEW are revisions; NEW defaults to the work tree as it stands
# (tracked and untracked files, not ignored ones). Needs cmake, a C++
# compiler, faketime, strace and tmux. Exits 0 when every result is the
# same, 1 when one differs (the differences are listed), 2 on a usage or
# build error. KEEP=1 keeps the work directory and says where it is.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then echo "usage: $0 BASE [NEW]" >&2; exit 2; fi
top=$(git rev-parse --show-toplevel)
work=$(mktemp -d)
[ "${KEEP:-}" = 1 ] || trap 'rm -rf "$work"' EXIT
for tool in cmake faketime strace tmux; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is needed" >&2; exit 2; }
done
windows=yes
for tool in x86_64-w64-mingw32-g++ wine wineserver; do
  command -v "$tool" > /dev/null || windows="no ($tool is missing)"
done

# One moment for every run: the month's users and the reports' dates follow it.
DATE="2027-01-15 10:00:00"
# (users conferences seed): one batch of postings; more than one.
SAMPLES=("40 2 7" "1000 3 5")

jobs=$(nproc 2> /dev/null || echo 2)

# The source of a side: a revision's tree, or the work tree.
export_source() {  # REV|"" DIR
  mkdir -p "$2"
  if [ -n "$1" ]; then
    git -C "$top" archive "$1" | tar -x -C "$2"
  else
    (cd "$top" && git ls-files -co --exclude-standard -z | tar --null -T - -cf -) | tar -x -C "$2"
  fi
}

build_side() {  # SIDE
  local d="$work/$1"
  # (Called under ||, where set -e does not hold: each step says its failure.)
  cmake -S "$d/src" -B "$d/linux" -DCMAKE_BUILD_TYPE=Release -DGLIMRA_TESTS=OFF > "$d/build.log" 2>&1 || return 1
  cmake --build "$d/linux" -j "$jobs" --target glimra glimra-bbs >> "$d/build.log" 2>&1 || return 1
  if [ "$windows" = yes ]; then
    # The test clock lets GLIMRA_TEST_DATE stand for the date, as faketime does on Linux.
    cmake -S "$d/src" -B "$d/windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DGLIMRA_TESTS=OFF -DGLIMRA_TEST_CLOCK=ON >> "$d/build.log" 2>&1 || return 1
    cmake --build "$d/windows" -j "$jobs" --target glimra >> "$d/build.log" 2>&1 || return 1
  fi
}

# Every run works in the same place, so that the paths its words name are the
# same on both sides.
run_dir="$work/run"

fresh_copy() {  # SAMPLE
  rm -rf "$run_dir"
  mkdir -p "$run_dir"
  cp -a "$work/samples/$1/." "$run_dir/"
}

# What a tree holds: each file's path and content hash.
tree_of() {  # DIR
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

linux_env=(env -i PATH=/usr/bin:/bin HOME="$work" TZ=UTC0 LC_ALL=C.UTF-8 TERM=dumb
           GLIMRA_DRIVE_C="$run_dir" GLIMRA_PAUSE_SCALE=0)

run_linux() {  # SIDE SAMPLE OUT
  local glimra="$work/$1/linux/glimra" out="$3"
  mkdir -p "$out"
  # The month run, then a second start in the same month.
  fresh_copy "$2"
  for n in 1 2; do
    (cd "$run_dir/GLIMRA" && "${linux_env[@]}" faketime "$DATE" "$glimra" \
      > "$out/run$n.out" 2> "$out/run$n.err" < /dev/null; echo $? > "$out/run$n.exit") || true
  done
  tree_of "$run_dir" > "$out/run.tree"
  # What --check says, in both forms, on a BBS not yet run.
  fresh_copy "$2"
  for form in text json; do
    local args=(--check)
    [ "$form" = json ] && args+=(--json)
    (cd "$run_dir/GLIMRA" && "${linux_env[@]}" faketime "$DATE" "$glimra" "${args[@]}" \
      > "$out/check-$form.out" 2> "$out/check-$form.err" < /dev/null; echo $? > "$out/check-$form.exit") || true
  done
  tree_of "$run_dir" > "$out/check.tree"
  # System calls by kind (strace -c's name and count columns).
  fresh_copy "$2"
  (cd "$run_dir/GLIMRA" && "${linux_env[@]}" faketime "$DATE" strace -f -c -o "$out/calls.raw" \
    "$glimra" > /dev/null 2>&1 < /dev/null) || true
  awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { print $NF, $4 }' \
    "$out/calls.raw" | sort > "$out/calls"
  rm -f "$out/calls.raw"
  # The last screen on an 80x25 terminal, colours included.
  fresh_copy "$2"
  local sock="$work/tmux.sock"
  tmux -S "$sock" new-session -d -x 80 -y 25 -c "$run_dir/GLIMRA" \
    "env GLIMRA_DRIVE_C='$run_dir' GLIMRA_PAUSE_SCALE=0 TERM=xterm LC_ALL=C.UTF-8 TZ=UTC0 \
     faketime '$DATE' '$glimra'; echo EXIT=\$?; sleep 600"
  for _ in $(seq 600); do
    tmux -S "$sock" capture-pane -p -t 0 | grep -q '^EXIT=' && break
    sleep 0.1
  done
  tmux -S "$sock" capture-pane -p -e -t 0 > "$out/screen"
  tmux -S "$sock" kill-server 2> /dev/null || true
}

wine_env=(HOME="$work" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")

run_wine() {  # SIDE SAMPLE OUT
  local exe="$work/$1/windows/glimra.exe" out="$3" z
  mkdir -p "$out"
  z="Z:${run_dir//\//\\}"
  fresh_copy "$2"
  for n in 1 2; do
    (cd "$run_dir/GLIMRA" && env "${wine_env[@]}" GLIMRA_DRIVE_C="$z" GLIMRA_PAUSE_SCALE=0 \
      GLIMRA_TEST_DATE="$DATE" wine "$exe" > "$out/run$n.out" 2> "$out/run$n.err" < /dev/null;
     echo $? > "$out/run$n.exit") || true
  done
  tree_of "$run_dir" > "$out/run.tree"
}

export_source "$1" "$work/base/src"
export_source "${2:-}" "$work/new/src"
for side in base new; do
  build_side "$side" || { echo "$0: the $side side does not build: see $work/$side/build.log" >&2;
                          trap - EXIT; exit 2; }
done

# The same input for both sides, made by the base's own tool where the runs
# will find it (its GLIMRA.CFG names C:\TRIBBS).
for s in "${SAMPLES[@]}"; do
  read -r users conferences seed <<< "$s"
  name="u$users-c$conferences-s$seed"
  rm -rf "$run_dir"
  GLIMRA_DRIVE_C="$run_dir" faketime "$DATE" "$work/base/linux/glimra-bbs" init "$run_dir" \
    --users "$users" --conferences "$conferences" --seed "$seed" > /dev/null
  mkdir -p "$work/samples/$name"
  cp -a "$run_dir/." "$work/samples/$name/"
done

if [ "$windows" = yes ]; then
  # One prefix for both sides, its server and services kept until the end.
  env "${wine_env[@]}" wine wineboot --init > /dev/null 2>&1
  env "${wine_env[@]}" wineserver -k 2> /dev/null || true
  env "${wine_env[@]}" wineserver -w 2> /dev/null || true
  env "${wine_env[@]}" sh -c 'exec wineserver -p < /dev/null > /dev/null 2>&1'
  env "${wine_env[@]}" sh -c 'exec wine wineboot < /dev/null > /dev/null 2>&1'
fi

for s in "${SAMPLES[@]}"; do
  read -r users conferences seed <<< "$s"
  name="u$users-c$conferences-s$seed"
  for side in base new; do
    run_linux "$side" "$name" "$work/results/$side/linux/$name"
    [ "$windows" = yes ] && run_wine "$side" "$name" "$work/results/$side/wine/$name"
  done
done
[ "$windows" = yes ] && { env "${wine_env[@]}" wineserver -k 2> /dev/null || true; }

# A comparison of two runs that failed shows nothing: the base's month must
# have gone through.
for f in "$work"/results/base/*/*/run1.exit; do
  [ "$(cat "$f")" = 0 ] || { echo "$0: the base's run failed (${f#"$work"/results/}):" >&2;
                             cat "${f%.exit}.err" >&2; exit 2; }
done

echo "compared: Linux; the Windows build under wine: $windows; samples: ${SAMPLES[*]}"
if diff -r "$work/results/base" "$work/results/new" > "$work/differences"; then
  echo "the same: every output, exit code, file and system-call count"
  exit 0
fi
echo "they differ:"
cat "$work/differences"
exit 1
