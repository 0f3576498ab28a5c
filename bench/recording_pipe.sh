#!/usr/bin/env bash
# Times `pelomar --video` against ffmpeg alone on the very same frames with the very same
# arguments, side by side in one run. A stand-in ffmpeg first catches what pelomar hands to
# ffmpeg (its arguments, the picture and the sound) into files; then, ROUNDS times, the real
# recording and the real ffmpeg reading those files are timed one after the other. Prints
# wall, user and system seconds of each (the recording's include its ffmpeg) and the ratio
# of the wall times. Needs a built tree and ffmpeg, and room in TMPDIR for the frames
# (about 5.8 MB each at the default size).
#   bench/recording_pipe.sh [path/to/pelomar] [-- pelomar options, e.g. --video-chroma 420]
#   FRAMES=1401 ROUNDS=3 bench/recording_pipe.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
pelomar="${PELOMAR_BUILD_DIR:-$top/build}/app/pelomar"
if [[ $# -gt 0 && "$1" != "--" ]]; then
    pelomar="$1"
    shift
fi
[[ $# -gt 0 && "$1" == "--" ]] && shift
frames="${FRAMES:-1401}"
rounds="${ROUNDS:-3}"
ffmpeg="$(command -v ffmpeg)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Scenes 1 and 2: the first Escape moves on to scene 2 at frame 700.
run=(--headless -q --keys "1 esc@700" --stop-after "$((frames - 1))" "$@")

mkdir "$work/catch"
cat >"$work/catch/ffmpeg" <<CATCH
#!/usr/bin/env bash
printf '%s\n' "\$@" >"$work/args"
cat <&3 >"$work/sound.raw" &
cat >"$work/picture.raw"
wait
printf x >"\${@: -1}"
CATCH
chmod +x "$work/catch/ffmpeg"
PATH="$work/catch:$PATH" "$pelomar" "${run[@]}" --video "$work/caught.mp4" >/dev/null

# The same arguments, reading the files in place of the pipes.
mapfile -t args <"$work/args"
for i in "${!args[@]}"; do
    case "${args[$i]}" in
    pipe:0) args[$i]="$work/picture.raw" ;;
    pipe:3) args[$i]="$work/sound.raw" ;;
    esac
done
unset 'args[${#args[@]}-1]'
case "$(sed -n '$p' "$work/args")" in
*.mkv) ext=mkv ;;
*) ext=mp4 ;;
esac
printf '%d frames, %s MB through the pipe\n' "$frames" \
    "$(($(stat -c %s "$work/picture.raw") / 1000000))"

measure() {  # wall user system, with children
    local label="$1"
    shift
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null
    read -r wall user system <"$work/time"
    printf '%-16s wall %6.2f s  user %6.2f s  system %6.2f s\n' "$label" "$wall" "$user" "$system"
    echo "$wall" >>"$work/$label.walls"
}
for ((r = 1; r <= rounds; ++r)); do
    measure "pelomar --video" "$pelomar" "${run[@]}" --video "$work/recorded.$ext"
    measure "ffmpeg alone" "$ffmpeg" "${args[@]}" "$work/alone.$ext"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk -v p="$(median "$work/pelomar --video.walls")" -v f="$(median "$work/ffmpeg alone.walls")" \
    'BEGIN { printf "median wall: pelomar --video %.2f s, ffmpeg alone %.2f s: %.2f x\n", p, f, p / f }'
