# Step timing for the build scripts: wall time and the processor time of
# everything a step ran (user and system, all cores together).
#   timing_start; cmake --build ...; timing_end "build"
# Each step prints one line; with $VMB_TIMES set, the line is appended to that
# file too (.ci/run prints them all at its end).

_timing_file="$(mktemp "${TMPDIR:-/tmp}/vmb-times-XXXXXX")"
trap 'rm -f "$_timing_file"' EXIT

# "wall user system" now: the clock, and the time of the finished children
# from `times`, which must run in this shell (in a subshell it would only
# count the subshell's own children), so it writes to a file first.
_timing_read() {
  awk -v wall="$(date +%s.%N)" 'NR == 2 {
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t[i] = p[1] * 60 + p[2] }
    printf "%s %.2f %.2f\n", wall, t[1], t[2] }' "$_timing_file"
}

timing_start() {
  times > "$_timing_file"
  _timing_begin="$(_timing_read)"
}

timing_end() {
  local now line
  times > "$_timing_file"
  now="$(_timing_read)"
  line=$(awk -v step="$1" -v jobs="${VMB_JOBS:-?}" -v a="$_timing_begin" -v b="$now" 'BEGIN {
      split(a, x, " "); split(b, y, " ");
      u = y[2] - x[2]; s = y[3] - x[3];
      printf "%-16s %8.1f s wall %9.1f s processor (%.1f user + %.1f system), %s jobs\n",
             step, y[1] - x[1], u + s, u, s, jobs }')
  echo "time: $line"
  if [ -n "${VMB_TIMES:-}" ]; then echo "$line" >> "$VMB_TIMES"; fi
  return 0
}
