#!/usr/bin/env bash
# The core compiled to WebAssembly plays exactly the native frames: one whole cycle with Escape
# held at its end, run by the native zorvex-digest and by its WebAssembly build under Node; the
# digests of every frame, the program's output and its exit code must be the same.
# frames.sh NATIVE_ZORVEX_DIGEST WEB_BUILD_DIR
set -euo pipefail
native=$1
wasm_tool=$2/tools/digest/zorvex-digest.js
if [ ! -f "$wasm_tool" ]; then
  echo "skipped: $wasm_tool is not there (make web builds it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$native" 15387 >"$work/native"
node "$wasm_tool" 15387 >"$work/wasm"

frames=$(grep -c '^[0-9]' "$work/native" || true)
if [ "$frames" -ne 15387 ] || [ "$(tail -1 "$work/native")" != "exit 0" ]; then
  echo "FAIL: the native run showed $frames frames and ended with \"$(tail -1 "$work/native")\";" \
    "expected 15387 frames and exit 0"
  exit 1
fi
if ! cmp -s "$work/native" "$work/wasm"; then
  echo "FAIL: the WebAssembly build differs from the native build (was build-web made from these sources?)"
  echo "first difference (native <, WebAssembly >):"
  diff "$work/native" "$work/wasm" | head -6 || true
  echo "WebAssembly lines: $(wc -l <"$work/wasm"), native lines: $(wc -l <"$work/native")"
  exit 1
fi
echo "same digests for all $frames frames, same output and exit code"
