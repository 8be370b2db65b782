#!/usr/bin/env bash
# The defaults pulvax-run takes for everyday footage, through the built tool
# on clips that ffmpeg makes: a picture stored on its side turned upright
# before the filter (landscape and portrait clips, every quarter turn; the
# bounce along the axes shown, about the centre shown), the output without
# a rotation; --no-autorotate; the reference point and phase length said on
# stderr; the phase length at 24, 30, 50 and 60 fps.
# usage: footage_test.sh TOOL WORKDIR
source "$(dirname "${BASH_SOURCE[0]}")/test_lib.sh"
tool=$1 work=$2
need ffmpeg ffprobe
start_in "$work"
probe() {  # file entries
  ffprobe -v error -select_streams v -show_entries "$1" -of default=nw=1:nk=1 "$2" | tr '\n' ' ' | sed 's/ $//'
}
# The frames of a YUV4MPEG2 stream or video file, as raw bytes.
frames_md5() { ffmpeg -v error -nostdin -i "$1" -f rawvideo - | md5sum | cut -d' ' -f1; }

# ffmpeg's own upright decode of a tagged clip, through the tool as a stream,
# is what the tool must make of the clip itself: frames 0..29 with the
# default beat (the last four of every ten frames bounce: 12 of 30).
for stored in 320x180 180x320; do
  ff -f lavfi -i "testsrc2=size=$stored:rate=30" -t 1 -c:v libx264 -pix_fmt yuv420p "plain_$stored.mp4"
  w=${stored%x*} h=${stored#*x}
  for turn in 90 180 270; do
    clip="rot${turn}_$stored.mp4"
    ff -i "plain_$stored.mp4" -c copy -metadata:s:v:0 rotate=$turn "$clip"
    case $turn in 180) shown="${w}x${h}";; *) shown="${h}x${w}";; esac
    sw=${shown%x*} sh=${shown#*x}
    ff -i "$clip" -f yuv4mpegpipe upright.y4m
    [ "$(head -1 upright.y4m | grep -o 'W[0-9]* H[0-9]*')" = "W$sw H$sh" ] || fail "$clip: ffmpeg shows $(head -1 upright.y4m)"
    "$tool" -y upright.y4m -o want.y4m 2> /dev/null || fail "$clip: the upright stream failed"
    "$tool" -y "$clip" -o got.y4m 2> err.txt || fail "$clip: status $?: $(cat err.txt)"
    grep -q "turned .* degrees clockwise, upright as it is shown ($shown)" err.txt || fail "$clip: no note: $(cat err.txt)"
    grep -q "reference point x $((sw / 2)), y $((sh / 2)): the centre of the $shown picture" err.txt ||
      fail "$clip: reference point: $(cat err.txt)"
    grep -q "30 frames, 12 changed" err.txt || fail "$clip: summary: $(cat err.txt)"
    [ "$(frames_md5 got.y4m)" = "$(frames_md5 want.y4m)" ] || fail "$clip: frames differ from the upright stream's"
    # A video file out: upright, and no rotation for players to apply again.
    "$tool" -y "$clip" -o out.mp4 --crf 0 2> err.txt || fail "$clip: mp4 status $?: $(cat err.txt)"
    [ "$(probe stream=width,height out.mp4)" = "$sw $sh" ] || fail "$clip: out.mp4 is $(probe stream=width,height out.mp4)"
    [ -z "$(probe stream_side_data=rotation out.mp4)" ] || fail "$clip: out.mp4 keeps a rotation"
  done
done

# --no-autorotate: as stored, the rotation kept for players.
"$tool" -y rot90_320x180.mp4 -o kept.y4m --no-autorotate 2> err.txt || fail "no-autorotate: status $?: $(cat err.txt)"
head -1 kept.y4m | grep -q "W320 H180" || fail "no-autorotate: $(head -1 kept.y4m)"
grep -q "turned" err.txt && fail "no-autorotate: a note of turning: $(cat err.txt)"
grep -q "reference point x 160, y 90:" err.txt || fail "no-autorotate: reference point: $(cat err.txt)"
"$tool" -y rot90_320x180.mp4 -o kept.mp4 --no-autorotate 2> /dev/null || fail "no-autorotate: mp4 failed"
[ "$(probe stream_side_data=rotation kept.mp4)" = "$(probe stream_side_data=rotation rot90_320x180.mp4)" ] ||
  fail "no-autorotate: rotation '$(probe stream_side_data=rotation kept.mp4)'"

# 4:2:2 cannot take a quarter turn: processed as stored, and said so.
ff -f lavfi -i "testsrc2=size=320x180:rate=30" -t 0.2 -c:v libx264 -pix_fmt yuv422p p422.mp4
ff -i p422.mp4 -c copy -metadata:s:v:0 rotate=90 r422.mp4
"$tool" -y r422.mp4 -o r422.y4m 2> err.txt || fail "4:2:2: status $?: $(cat err.txt)"
head -1 r422.y4m | grep -q "W320 H180" || fail "4:2:2: $(head -1 r422.y4m)"
grep -q "cannot be turned by here: processed as stored" err.txt || fail "4:2:2: note: $(cat err.txt)"

# The phase length for the rate, said with the summary and set in the track;
# a number given is kept and not remarked on.
for case in "24 1" "30 1" "50 2" "60 2" "30000/1001 1"; do
  read -r fps want <<<"$case"
  ff -f lavfi -i "testsrc2=size=64x48:rate=$fps" -frames 2 -pix_fmt yuv420p -f yuv4mpegpipe r.y4m
  "$tool" -y r.y4m --print-tracks 2> err.txt || fail "$fps fps: status $?"
  grep -q "tracks .*stretch-frames=$want " err.txt || fail "$fps fps: $(cat err.txt)"
  grep -q "^pulvax-run: stretch-frames $want: bounces of about 0.13 s at " err.txt || fail "$fps fps: note: $(cat err.txt)"
done
ff -f lavfi -i "testsrc2=size=64x48:rate=60" -frames 2 -pix_fmt yuv420p -f yuv4mpegpipe r60.y4m
"$tool" -y r60.y4m --print-tracks --stretch-frames 3 --stretch-frames auto 2> err.txt || fail "stretch auto: status $?"
grep -q "stretch-frames=2 " err.txt && grep -q "^pulvax-run: stretch-frames 2:" err.txt || fail "stretch auto: $(cat err.txt)"
"$tool" -y r.y4m --print-tracks --stretch-frames 3 2> err.txt || fail "stretch 3: status $?"
grep -q "stretch-frames=3 " err.txt || fail "stretch 3: $(cat err.txt)"
grep -q "^pulvax-run: stretch-frames 3:" err.txt && fail "stretch 3: remarked on: $(cat err.txt)"
"$tool" -y r.y4m --print-tracks --ref-x 5 --ref-y 6 2> err.txt || fail "ref given: status $?"
grep -q "reference point" err.txt && fail "ref given: remarked on: $(cat err.txt)"
grep -q "ref-x=5 ref-y=6 " err.txt || fail "ref given: $(cat err.txt)"

# --- the threaded frame loop against the serial one (PULVAX_RUN_THREADS=1) --
# The same packets in the same order, frames and both audio streams, and
# for a cut file the same frames written before the same message and status.
packets() { ffmpeg -v error -nostdin -i "$1" -map 0 -c copy -f framemd5 - | grep -v '^#'; }
said() { sed 's/; module time per frame.*//' "$1"; }  # the module's times vary from run to run
ff -f lavfi -i "testsrc2=size=160x90:rate=30" -f lavfi -i sine=frequency=440:sample_rate=48000 \
   -f lavfi -i sine=frequency=660:sample_rate=44100 -t 2 -map 0 -map 1 -map 2 \
   -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest two_audio.mkv
"$tool" -y two_audio.mkv -o threaded.mkv 2> threaded.txt || fail "threaded: status $?: $(cat threaded.txt)"
PULVAX_RUN_THREADS=1 "$tool" -y two_audio.mkv -o serial.mkv 2> serial.txt || fail "serial: status $?: $(cat serial.txt)"
packets threaded.mkv > threaded.md5
packets serial.mkv > serial.md5
cmp -s threaded.md5 serial.md5 || fail "threaded and serial runs differ: $(diff threaded.md5 serial.md5 | head -5)"
[ "$(cut -d, -f1 threaded.md5 | sort -u | tr '\n' ' ')" = "0 1 2 " ] || fail "threaded: streams $(cut -d, -f1 threaded.md5 | sort -u)"
[ "$(said threaded.txt)" = "$(said serial.txt)" ] || fail "threaded and serial say different things: $(cat threaded.txt serial.txt)"
head -c 60000 two_audio.mkv > cut.mkv
"$tool" -y cut.mkv -o - > cut_threaded.y4m 2> cut_threaded.txt
t=$?
PULVAX_RUN_THREADS=1 "$tool" -y cut.mkv -o - > cut_serial.y4m 2> cut_serial.txt
[ "$t" = $? ] || fail "cut: status $t threaded, $? serial"
cmp -s cut_threaded.y4m cut_serial.y4m || fail "cut: different frames"
[ "$(said cut_threaded.txt)" = "$(said cut_serial.txt)" ] || fail "cut: $(cat cut_threaded.txt cut_serial.txt)"
# A writer that fails (a full disk) stops the loop with its message.
"$tool" -y two_audio.mkv -o /dev/full 2> full.txt
[ $? = 1 ] && grep -q "/dev/full" full.txt || fail "full: $(cat full.txt)"

finish "all footage tests passed"
