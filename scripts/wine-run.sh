#!/usr/bin/env bash
# CTest's emulator for Windows test programs: runs one under Wine with the
# project's private prefix. scripts/test.sh exports PELMORA_WINEPREFIX; a
# developer running ctest by hand gets the default prefix under build/.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${PELMORA_WINEPREFIX:-$here/../build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Debian's wine script starts the 32-bit loader first; on a kernel without
# 32-bit emulation that cannot run at all, so 64-bit programs go straight to
# the 64-bit loader.
loader=(wine)
if ! /usr/lib/wine/wine --version >/dev/null 2>&1 && [ -x /usr/lib/wine/wine64 ]; then
  export WINELOADER=/usr/lib/wine/wine64
  loader=(/usr/lib/wine/wine64)
fi
# A Wine process started from inside the program (the desktop process when it
# has to start again, a service) inherits the program's output and may live
# on long after it. Were that output ctest's pipe, ctest would wait for the
# stray process and time the test out although it had ended. So the program
# writes to a file of its own, which is followed until the program ends.
dir=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
# PELMORA_DUMP_AFTER=s (ctest sets it a little below a test's time-out): a
# program still running then has its threads' stacks written to stderr, so a
# hang shows where it waits.
dump_stacks() { # unix pid, seconds
  local t
  # Short steps: the run waits for this watcher once the program ends.
  for ((t = 0; t < $2 * 5; t++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.2
  done
  local exe wpid
  exe=$(basename "${program//\\//}")
  wpid=$(echo "info process" | timeout 20 "${loader[@]}" winedbg 2>/dev/null | grep -F "'$exe'" | awk '{print $1}' | tail -1)
  [ -n "$wpid" ] || return 0
  echo "=== $exe still runs after $2 s; its threads:"
  printf 'attach 0x%s\nbt all\ndetach\nquit\n' "$wpid" | timeout 60 "${loader[@]}" winedbg 2>&1 |
    awk -v want="$wpid" 'function strip(x) { sub(/^0+/, "", x); return x }
      /^Backtracing for thread/ { n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] == "process") show = strip(w[i+1]) == strip(want) }
      show' | name_frames "$program"
}
# Names the program's own frames (winedbg reads no MinGW debug information).
name_frames() { # program
  local tool=x86_64-w64-mingw32-addr2line line
  case $(x86_64-w64-mingw32-objdump -f "$1" 2>/dev/null) in *pei-i386*) tool=i686-w64-mingw32-addr2line ;; esac
  while IFS= read -r line; do
    echo "$line"
    if [[ $line =~ ^\ +[0-9]+\ (0x[0-9a-f]+)\ in\ [^\ ]+\ \(\+0x ]]; then
      "$tool" -f -C -p -e "$1" "${BASH_REMATCH[1]}" 2>/dev/null | sed 's/^/        /'
    fi
  done
}
program=$1
pid=
trap 'kill $pid 2>/dev/null' TERM INT
for try in 1 2 3; do
  # Made before the followers start: they could otherwise look before the
  # program's redirections exist, give up, and drop all its output.
  : >"$dir/out"
  : >"$dir/err"
  "${loader[@]}" "$@" >"$dir/out" 2>"$dir/err" </dev/null &
  pid=$!
  tail -s 0.2 -n +1 -f --pid=$pid "$dir/out" &
  follow_out=$!
  tail -s 0.2 -n +1 -f --pid=$pid "$dir/err" >&2 &
  follow_err=$!
  dumper=
  if [ "${PELMORA_DUMP_AFTER:-0}" -gt 0 ] 2>/dev/null; then
    dump_stacks $pid "$PELMORA_DUMP_AFTER" >&2 &
    dumper=$!
  fi
  wait $pid
  status=$?
  wait $follow_out $follow_err $dumper
  # Now and then Wine cannot lay out a new process's address space (a random
  # mapping sits where the shared user data goes) and the program never
  # runs: that start is made again.
  if [ $status -ne 0 ] && [ ! -s "$dir/out" ] && grep -q "failed to map the shared user data" "$dir/err"; then
    continue
  fi
  break
done
rm -rf "$dir"
exit $status
