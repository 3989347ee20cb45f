#!/usr/bin/env bash
# Installs what is missing for playing, builds the game program and the demo game, and
# plays it: the game folder is both the program's folder and the current folder, and
# start mode 3 compiles the story's sources there and plays them. Other arguments
# replace the mode.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh play
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELM_TESTS=OFF -DVELM_BENCH=OFF >/dev/null
cmake --build build-play -j "$(nproc)"
game=$PWD/build-play/demo/game
if [ ! -x "$game/velm" ]; then
  echo "play.sh: the demo game was not built ($game/velm is missing)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${VELM_PLATFORM:-}" != headless ]; then
  cat >&2 <<MSG
play.sh: there is no display to open the game's window on.
  Run it on a virtual display:   xvfb-run -a -s '-screen 0 1024x768x24' bash tools/play.sh
  or headless, with a few scripted inputs, saving every frame as a PNG:
    printf '3500 press DOWN\n+300 press RETURN\n+4000 click left 400 300\n+3000 click left 400 300\n' > /tmp/velm-input.txt
    cd $game && VELM_PLATFORM=headless VELM_HEADLESS_INPUT=/tmp/velm-input.txt \\
      VELM_HEADLESS_CAPTURE=/tmp/velm-frames VELM_HEADLESS_LOG=/tmp/velm.log ./velm 3
  (the frames are /tmp/velm-frames/frame_000001.png and on; see README.md for the input format)
MSG
  exit 1
fi
cd "$game"
rm -f compile.log
status=0
./velm "${@:-3}" || status=$?
# The compiler's reasons and warnings are in compile.log (CP932): shown here in UTF-8.
if [ -f compile.log ]; then
  echo "play.sh: the story's compiler reported problems (compile.log):" >&2
  if command -v iconv >/dev/null; then iconv -f CP932 -t UTF-8 compile.log >&2; else cat compile.log >&2; fi
fi
exit "$status"
