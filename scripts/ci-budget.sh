#!/usr/bin/env bash
# Measures on this machine what a CI run costs on two cores: `.ci/run` (what CI
# runs: ./test.sh and what it adds) in a fresh clone, pinned to two cores with
# taskset, twice:
#   cold  a clone that compiles every file: nothing is read from the compiler
#         cache (CCACHE_RECACHE; the results are still stored, which costs a
#         little, so the figure errs on the long side)
#   warm  a second clone in another folder, reading the cache the cold run
#         filled, as CI does after earlier builds on the same machine
# and prints both with their build and test parts. Other work on the machine
# makes the figures longer; the load average at the start is printed too.
#
# Usage: scripts/ci-budget.sh [--tsan] [--cold-only] [--worktree] [--cores LIST] [--keep]
#   --tsan      also time ./test.sh --tsan in each clone after .ci/run (CI runs
#               it itself only on four cores or more)
#   --cold-only the cold run alone (half the time)
#   --worktree  measure the working tree as it is (tracked and new files)
#               instead of the last commit
#   --cores     the CPUs to pin to (default 0,1)
#   --keep      keep the clones and their logs (they are printed)
# Takes about as long as two CI runs; run it under nohup and read its log. As
# root it raises its own priority, so that other work on the machine disturbs
# the figures less.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
worktree=0
tsan=0
cold_only=0
cores=0,1
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --tsan) tsan=1 ;;
    --cold-only) cold_only=1 ;;
    --worktree) worktree=1 ;;
    --cores) cores="$2"; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    *) echo "ci-budget.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
command -v taskset >/dev/null || { echo "ci-budget.sh: taskset is missing (util-linux)" >&2; exit 1; }
command -v ccache >/dev/null || { echo "ci-budget.sh: ccache is missing" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/lumbrix-ci-budget.XXXXXX")"
if [ "$keep" = 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi

# A clone of the commit, plus the working tree's files with --worktree.
make_clone() {
  local dest="$1"
  git clone --quiet --no-hardlinks "$repo" "$dest"
  if [ "$worktree" = 1 ]; then
    (cd "$repo" && git ls-files -z --cached --others --exclude-standard) |
      (cd "$repo" && xargs -0 cp --parents -t "$dest" 2>/dev/null || true)
  fi
}

fmt() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# step <clone> <label> <log> <env...> -- <command...>: one timed command in the
# clone on the pinned cores; prints its line.
step() {
  local dir="$1" label="$2" log="$3"
  shift 3
  local envs=()
  while [ "$1" != "--" ]; do
    envs+=("$1")
    shift
  done
  shift
  local start=$SECONDS status=0
  (cd "$dir" && env "${envs[@]}" CI=true taskset -c "$cores" "$@") >"$log" 2>&1 || status=$?
  local took=$((SECONDS - start))
  local parts
  parts=$(awk '
    /^test.sh: build-[a-z]+ built in [0-9]+ s$/ { tree = $2; built = $5; next }
    /^Total Test time \(real\) =/ { printf "%s%s %ds + tests %ds", sep, tree, built, $6; sep = "; " }
    END { print "" }' "$log")
  printf '  %-22s %s  (%s)' "$label" "$(fmt "$took")" "$parts"
  if [ "$status" != 0 ]; then
    printf '  FAILED (exit %d), log: %s' "$status" "$log"
    failed=1
  fi
  printf '\n'
  last=$took
}

# run <name> <env...>: .ci/run (and ./test.sh --tsan) in a new clone.
declare -A total
failed=0
run() {
  local name="$1"
  shift
  local dir="$work/$name"
  make_clone "$dir"
  step "$dir" "$name: .ci/run" "$work/$name.log" "$@" -- bash .ci/run
  total[$name]=$last
  if [ "$tsan" = 1 ] && ! grep -q '^test.sh: build-tsan built' "$work/$name.log"; then
    step "$dir" "$name: ./test.sh --tsan" "$work/$name-tsan.log" "$@" -- ./test.sh --tsan
    total[$name-tsan]=$last
  fi
  # The build trees are large; the warm run needs only the cache.
  if [ "$keep" = 0 ] && [ "$failed" = 0 ]; then
    rm -rf "$dir"
  fi
}

if [ "$(id -u)" = 0 ]; then
  renice -n -10 -p $$ >/dev/null
fi
commit=$(git -C "$repo" rev-parse --short HEAD)
what="commit $commit"
[ "$worktree" = 1 ] && what="working tree on $commit"
echo "ci-budget: .ci/run on CPUs $cores ($(taskset -c "$cores" nproc) cores) of the $what"
echo "  load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
run cold CCACHE_RECACHE=1
if [ "$cold_only" = 0 ]; then
  run warm
fi
if [ "$cold_only" = 0 ]; then
  echo "ci-budget: .ci/run cold $(fmt "${total[cold]}"), warm $(fmt "${total[warm]}")"
else
  echo "ci-budget: .ci/run cold $(fmt "${total[cold]}")"
fi
if [ -n "${total[cold-tsan]:-}" ]; then
  echo "ci-budget: ./test.sh --tsan cold $(fmt "${total[cold-tsan]}"), warm $(fmt "${total[warm-tsan]:-0}")"
fi
if [ "$keep" = 1 ] || [ "$failed" = 1 ]; then
  trap - EXIT
  echo "clones and logs kept in $work"
fi
exit "$failed"
