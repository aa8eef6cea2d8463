#!/usr/bin/env bash
# Makes MPEG-1 system streams joined end to end, as `cat` joins files, for
# the converter's tests. In each part two white frames show while a click
# sounds, so that a test can tell whether picture and sound stay together.
#   tools/make_joined_streams.sh output-dir
# ff_joined.mpg     two ffmpeg streams, 320x240 at 29.97 fps with 44.1 kHz
#                   Layer II; the second one's sound starts 0.3 s after its
#                   picture (a time stamp offset)
# mj_joined.mpg     two mpeg2enc + twolame + mplex streams, 176x144 at 25 fps
# sizes_joined.mpg  a 64x48 ffmpeg stream, then an 80x64 one
# rates_joined.mpg  a stream with 44.1 kHz sound, then one with 48 kHz sound
set -euo pipefail
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quiet=(-nostdin -hide_banner -loglevel error -y)

# flash SIZE RATE FRAME: black, white on FRAME and the one after
flash() { echo "color=black:size=$1:rate=$2,drawbox=c=white:t=fill:enable=between(n\\,$3\\,$(($3 + 1)))"; }
# click SECONDS: a 2 ms click at SECONDS
click() { echo "aevalsrc=if(between(t\\,$1\\,$1+0.002)\\,0.9\\,0):s=44100:c=stereo"; }

# ffmpeg_part NAME FRAME AUDIO-DELAY: 2 s at 29.97 fps
ffmpeg_part() {
  local seconds
  seconds=$(awk "BEGIN { print $2 * 1001 / 30000 - $3 }")
  ffmpeg "${quiet[@]}" -f lavfi -i "$(flash 320x240 30000/1001 "$2")" -itsoffset "$3" -f lavfi -i "$(click "$seconds")" \
    -t 2 -fps_mode:v passthrough -c:v mpeg1video -q:v 4 -c:a mp2 -ac 2 -b:a 192k -f mpeg "$work/$1.mpg"
}

# mjpeg_part NAME FRAME: 2 s at 25 fps
mjpeg_part() {
  ffmpeg "${quiet[@]}" -f lavfi -i "$(flash 176x144 25 "$2")" -frames:v 50 -pix_fmt yuv420p -f yuv4mpegpipe - |
    mpeg2enc -v 0 -f 0 -o "$work/$1.m1v"
  ffmpeg "${quiet[@]}" -f lavfi -i "$(click "$(awk "BEGIN { print $2 / 25 }")")" -t 2 -f s16le "$work/$1.raw"
  twolame --quiet -r -s 44100 -N 2 -b 192 "$work/$1.raw" "$work/$1.mp2"
  mplex -v 0 -f 0 -r 1500 -o "$work/$1.mpg" "$work/$1.m1v" "$work/$1.mp2"
}

ffmpeg_part ff1 31 0
ffmpeg_part ff2 21 0.3
cat "$work/ff1.mpg" "$work/ff2.mpg" >"$out/ff_joined.mpg"

mjpeg_part mj1 31
mjpeg_part mj2 21
cat "$work/mj1.mpg" "$work/mj2.mpg" >"$out/mj_joined.mpg"

for size in 64x48 80x64; do
  ffmpeg "${quiet[@]}" -f lavfi -i "testsrc=size=$size:rate=25" -frames:v 12 -c:v mpeg1video -f mpeg "$work/s$size.mpg"
done
cat "$work/s64x48.mpg" "$work/s80x64.mpg" >"$out/sizes_joined.mpg"

for rate in 44100 48000; do
  ffmpeg "${quiet[@]}" -f lavfi -i "testsrc=size=64x48:rate=25" -f lavfi -i "sine=sample_rate=$rate" -t 1 \
    -c:v mpeg1video -c:a mp2 -b:a 128k -f mpeg "$work/r$rate.mpg"
done
cat "$work/r44100.mpg" "$work/r48000.mpg" >"$out/rates_joined.mpg"
