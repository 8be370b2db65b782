#!/usr/bin/env bash
# What pulvax-run leaves at its outputs' names when a run fails or is stopped:
# files are written under a temporary name and renamed when complete; a fault
# or a stop keeps the frames before it in a finished file where nothing was
# there before, and never replaces a file that was.
# usage: output_test.sh RUNNER TOOL MAKE_INPUT WORKDIR
#   RUNNER: "" for native programs, else the command that runs Windows ones
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
runner=$1 tool=$2 make_input=$3 work=$4
start_in "$work"
use_tools "$runner" "$tool" "$make_input"
header_len() { head -n 1 "$1" | wc -c; }
no_leftovers() {  # what
  local left; left=$(ls -A | grep -F '.part-')
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

# 16x10 4:2:0: frames of 240 bytes, 246 with their FRAME line.
mk y4m in.y4m 16 10 420jpeg 6
hlen=$(header_len in.y4m)
head -c $((hlen + 100)) in.y4m > cut0.y4m                   # ends within frame 0
head -c $((hlen + 2 * 246 + 100)) in.y4m > cut2.y4m         # ends within frame 2
printf 'an older file\n' > old.txt

# --- a fault: what was there stays; else the frames before it are kept -------
#   input  status  message  frames-kept ("old": the file there before;
#   "refused": the input refused before any output is made)
cases=(
  "in.y4m   0 '6 frames'                               6"
  "cut0.y4m 1 'frame 0 is truncated (94 of 240 bytes)' refused"
  "cut2.y4m 1 'holds the first 2 frames'               2"
)
for c in "${cases[@]}"; do
  eval "set -- $c"
  for before in none old; do
    rm -f out.y4m
    [ "$before" = old ] && cp old.txt out.y4m
    cat "$1" | run - -y -o out.y4m 2> err.txt  # a pipe: the fault is met while writing
    s=$?
    want=$4
    [ "$before" = old ] && [ "$2" != 0 ] && want=old
    what="$1 over $before"
    [ "$s" = "$2" ] || fail "$what: status $s, want $2: $(cat err.txt)"
    if [ "$4" = refused ]; then
      grep -qF "$3" err.txt || fail "$what: message $(cat err.txt), want $3"
      if [ "$before" = old ]; then
        cmp -s old.txt out.y4m || fail "$what: the file there before was changed"
      else
        [ -e out.y4m ] && fail "$what: an output was made"
      fi
    elif [ "$want" = old ]; then
      cmp -s old.txt out.y4m || fail "$what: the file there before was replaced"
      grep -q "'out.y4m' is left as it was" err.txt || fail "$what: message $(cat err.txt)"
    else
      grep -qF "$3" err.txt || fail "$what: message $(cat err.txt), want $3"
      if [ "$want" = none ]; then
        [ -e out.y4m ] && fail "$what: an empty output was left"
      else
        [ "$(wc -c < out.y4m)" = $((hlen + want * 246)) ] || fail "$what: $(wc -c < out.y4m) bytes, want $want frames"
        cmp -s -n $((hlen + want * 246)) in.y4m out.y4m || fail "$what: the frames kept differ from the input's"
      fi
    fi
    no_leftovers "$what"
  done
done

# A file too short for its first frame is refused before anything is made.
cp old.txt out.y4m
run cut0.y4m -y -o out.y4m 2> err.txt
[ $? = 1 ] && grep -q "frame 0 is truncated (the file holds 100 bytes after the header, a frame needs 246)" err.txt ||
  fail "cut0.y4m as a file: $(cat err.txt)"
cmp -s old.txt out.y4m || fail "cut0.y4m as a file: the file there was changed"

# A pipe declaring a huge frame and ending at once is refused from the data
# that came, before the editor's buffers (some 500 MB for this size) are made.
if (ulimit -v 300000 && run --version > /dev/null 2>&1); then
  (ulimit -v 300000 && printf 'YUV4MPEG2 W16384 H2441 F30:1 C444\nFRAME\nabc' | run - -y -o huge.y4m) 2> err.txt
  s=$?
  [ "$s" = 1 ] && grep -qF "frame 0 is truncated (3 of 119980032 bytes)" err.txt ||
    fail "huge frame through a pipe under 300 MB: status $s: $(cat err.txt)"
  [ -e huge.y4m ] && fail "huge frame through a pipe: an output was made"
else
  echo "the tool does not start under a memory limit (sanitizers?): the huge frame is not tried" >&2
fi

# A contact sheet that cannot be made leaves what was there.
cp old.txt sheet.png
run in.y4m --start-frame 50 -y --sheet sheet.png 2> err.txt && fail "sheet past the input: status 0"
cmp -s old.txt sheet.png || fail "sheet past the input: the old file was replaced"
no_leftovers "sheet"

# --- a file already there: -y replaces it, -n keeps it, else ask or refuse ----
# Refusals come before anything is read (the input here does not exist).
#   args  status  message  kept?
overwrites=(
  "-o over.y4m          1 'already exists; give -y to overwrite it' kept"
  "-n -o over.y4m       1 'not overwriting it (-n)'                 kept"
  "--sheet over.y4m     1 'already exists; give -y to overwrite it' kept"
  "-y -n -o over.y4m    2 'exclude each other'                      kept"
  "--null -o over.y4m   2 'cannot go with -o'                       kept"
  "-y -o over.y4m       1 \"cannot open 'missing.y4m'\"               kept"
)
for c in "${overwrites[@]}"; do
  eval "set -- $c"
  n=$#
  args=("${@:1:n-3}") status=${*:n-2:1} message=${*:n-1:1}
  cp old.txt over.y4m
  run missing.y4m "${args[@]}" < /dev/null 2> err.txt
  s=$?
  [ "$s" = "$status" ] && grep -qF -- "$message" err.txt || fail "${args[*]}: status $s: $(cat err.txt)"
  cmp -s old.txt over.y4m || fail "${args[*]}: the file there was changed"
done
cp old.txt over.y4m
run in.y4m -y -o over.y4m 2> err.txt && cmp -s in.y4m over.y4m || fail "-y: not replaced: $(cat err.txt)"
run in.y4m -n -o new.y4m 2> err.txt && cmp -s in.y4m new.y4m || fail "-n, no file there: $(cat err.txt)"
run in.y4m -o - < /dev/null > /dev/null 2> err.txt || fail "-o - : $(cat err.txt)"
# Nothing written: a note, unless said so on purpose.
run in.y4m 2> err.txt && grep -q "note: no -o or --sheet, so nothing will be written" err.txt ||
  fail "no -o: $(cat err.txt)"
run in.y4m --null 2> err.txt && ! grep -q "note:" err.txt || fail "--null: $(cat err.txt)"
# On a terminal the question is asked, and only y replaces.
if [ -z "$runner" ] && command -v script > /dev/null; then
  for answer in n y; do
    cp old.txt asked.y4m
    printf '%s\n' "$answer" | script -qec "'$tool' in.y4m -o asked.y4m" /dev/null > tty.txt 2>&1
    grep -qF "File 'asked.y4m' already exists. Overwrite? [y/N]" tty.txt || fail "ask: $(cat tty.txt)"
    if [ "$answer" = y ]; then
      cmp -s in.y4m asked.y4m || fail "ask y: not replaced: $(cat tty.txt)"
    else
      cmp -s old.txt asked.y4m && grep -q "not overwriting 'asked.y4m'" tty.txt || fail "ask n: $(cat tty.txt)"
    fi
  done
fi
no_leftovers "overwrite"

# --- a file the run reads is never written: by identity, links seen through --
module=$(dirname "$tool")/pulvax.so
[ -n "$runner" ] && module=$(dirname "$tool")/pulvax.auf
read_files() {  # afresh for each case: one that went wrong may have split a link
  rm -f read.y4m read_hard.y4m read_soft.y4m song.wav song_hard mod.so mod_hard
  cp in.y4m read.y4m && ln read.y4m read_hard.y4m && ln -s read.y4m read_soft.y4m
  printf 'RIFF-not-really' > song.wav && ln song.wav song_hard
  cp "$module" mod.so && ln mod.so mod_hard
}
#   the arguments (run through the shell: redirections)  the message
guards=(
  "read_soft.y4m -y -o read_hard.y4m              |'read_hard.y4m' is the input; write to another file"
  "read.y4m -y --sheet read_soft.y4m              |'read_soft.y4m' is the input; write to another file"
  "read.y4m --beat-from song.wav -y -o song_hard  |'song_hard' is the --beat-from song"
  "--beat-from song.wav -y --sheet song.wav       |'song.wav' is the --beat-from song"
  "--module mod.so -y -o mod_hard                 |'mod_hard' is the module"
  "--module mod_hard -y --sheet mod.so            |'mod.so' is the module"
  "read.y4m -y -o both.y4m --sheet both.y4m       |-o and --sheet name one file, 'both.y4m'"
)
# Standard input and output given by the shell. (Wine's handles for them
# cannot be asked which file they are, as Windows' own can: Linux only.)
if [ -z "$runner" ]; then
  guards+=(
    "- -y -o read.y4m < read.y4m                    |'read.y4m' is standard input"
    "- -y -o read_hard.y4m < read.y4m               |'read_hard.y4m' is standard input"
    "read.y4m -o - >> read.y4m                      |standard output is the input"
    "- -o - < read.y4m >> read_hard.y4m             |standard output is standard input"
  )
fi
for c in "${guards[@]}"; do
  args=${c%%|*} message=${c#*|}
  read_files
  eval "run $args" 2> err.txt
  s=$?
  [ "$s" = 2 ] && grep -qF -- "$message" err.txt || fail "$args: status $s: $(cat err.txt)"
  cmp -s in.y4m read.y4m && cmp -s "$module" mod.so && [ "$(cat song.wav)" = RIFF-not-really ] ||
    fail "$args: a file read was changed"
done
# Devices are no files to lose: /dev/null in and out is an empty run.
if [ -z "$runner" ]; then
  run - -o /dev/null < /dev/null 2> err.txt
  [ $? = 1 ] && grep -q "standard input: the stream is empty" err.txt || fail "/dev/null both ways: $(cat err.txt)"
fi

# --- signals (Linux): the run stops at the next frame and finishes its files --
# The input comes through a named pipe that stays open after six frames, so
# the run waits for more when the signal comes: the frames kept are known.
if [ -z "$runner" ] && mkfifo feed; then
  set -m  # background jobs of their own, which see SIGINT
  # stop_after SIGNAL OUTPUT [ARGS...]: sets $status and $stopped (the frames
  # the tool says it wrote).
  stop_after() {
    local sig=$1 out=$2; shift 2
    "$tool" feed -o "$out" "$@" 2> err.txt &
    local pid=$! i
    exec 3> feed
    cat in.y4m >&3
    for ((i = 0; i < 100; i++)); do
      [ -n "$(ls -A | grep -F '.part-')" ] && break
      sleep 0.05
    done
    sleep 0.5
    kill "-$sig" "$pid"
    wait "$pid"
    status=$?
    exec 3>&-
    stopped=$(sed -n 's/.*stopped by .* after \([0-9]*\) frames.*/\1/p' err.txt)
  }
  stop_after INT stopped.y4m
  [ "$status" = 130 ] || fail "SIGINT: status $status: $(cat err.txt)"
  [ "$stopped" = 6 ] || fail "SIGINT: message $(cat err.txt)"
  cmp -s in.y4m stopped.y4m || fail "SIGINT: the six frames are not kept as they were read"
  no_leftovers "SIGINT y4m"
  # A run that never waits for its input stops as soon.
  "$tool" --frames 1000000 -o - > /dev/null 2> err.txt &
  pid=$!
  sleep 0.5
  kill -INT "$pid"
  for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2> /dev/null; then
    kill -KILL "$pid"
    fail "SIGINT, busy: still running 5 s after the signal"
  fi
  wait "$pid"
  status=$?
  [ "$status" = 130 ] && grep -q "stopped by Ctrl-C (SIGINT) after" err.txt || fail "SIGINT, busy: status $status: $(cat err.txt)"
  cp old.txt there.y4m
  stop_after HUP there.y4m -y
  [ "$status" = 129 ] || fail "SIGHUP: status $status: $(cat err.txt)"
  cmp -s old.txt there.y4m || fail "SIGHUP: the file there before was replaced"
  no_leftovers "SIGHUP y4m"
  if command -v ffprobe > /dev/null && run --help | grep -q 'video file'; then
    for ext in mkv mp4; do
      stop_after TERM "stopped.$ext"
      [ "$status" = 143 ] || fail "SIGTERM $ext: status $status: $(cat err.txt)"
      got=$(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "stopped.$ext")
      [ "$stopped" = 6 ] && [ "$got" = 6 ] || fail "SIGTERM $ext: ffprobe reads '$got' frames, the tool wrote '$stopped'"
      no_leftovers "SIGTERM $ext"
    done
    # An input failing at frame 0 leaves the video file there as it was.
    cp old.txt there.mkv
    cat cut0.y4m | run - -y -o there.mkv 2> err.txt
    [ $? = 1 ] && cmp -s old.txt there.mkv || fail "mkv over a file, input failing: $(cat err.txt)"
    no_leftovers "mkv over a file"
  fi
  set +m
fi

finish "all output tests passed"
