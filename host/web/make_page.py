#!/usr/bin/env python3
"""Writes the page as one file: the template with the page's script, the CRT look's shader (the
window's own, host/crt.glsl), the program's script and its WebAssembly (base64) written into it
where it says <!-- page.js -->, <!-- crt.glsl -->, <!-- zorvex.js --> and <!-- zorvex.wasm -->,
so that the page needs no other request and plays from a file as well.

make_page.py TEMPLATE PAGE_JS CRT_GLSL ZORVEX_JS ZORVEX_WASM OUTPUT
"""
import base64
import json
import sys


def script(name, text):
    if "</script" in text.lower():
        sys.exit(f"make_page.py: {name} holds \"</script\": it cannot be written inside a <script> element")
    return f"<script>{text}</script>"


def main():
    template, page_js, crt_glsl, zorvex_js, zorvex_wasm, output = sys.argv[1:]
    with open(template, encoding="utf-8") as f:
        html = f.read()
    with open(page_js, encoding="utf-8") as f:
        page = f.read()
    with open(crt_glsl, encoding="utf-8") as f:
        shader = f.read()
    with open(zorvex_js, encoding="utf-8") as f:
        program = f.read()
    with open(zorvex_wasm, "rb") as f:
        wasm = base64.b64encode(f.read()).decode("ascii")
    parts = {
        "<!-- page.js -->": script(page_js, page),
        "<!-- crt.glsl -->": script(crt_glsl, f"page.crtShader = {json.dumps(shader)};"),
        "<!-- zorvex.js -->": script(zorvex_js, program),
        "<!-- zorvex.wasm -->": script(zorvex_wasm, f'page.start("{wasm}");'),
    }
    for marker, text in parts.items():
        if html.count(marker) != 1:
            sys.exit(f"make_page.py: {template} should hold one {marker} line")
        html = html.replace(marker, text)
    with open(output, "w", encoding="utf-8") as f:
        f.write(html)


main()
