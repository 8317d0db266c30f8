#!/usr/bin/env python3
"""The compile commands of the browser's own sources (app/web, platform/web), which only emcc
compiles, written for clang-tidy: emcc's own flags (its target, sysroot and defines, from
`em++ --cflags`) put in, its response files read out, its backend-only -mllvm switches left out.

  web_compile_db.py WEB_BUILD_DIR OUT_DIR   reads WEB_BUILD_DIR/compile_commands.json and
                                            writes OUT_DIR/compile_commands.json
"""
import json
import os
import shlex
import subprocess
import sys

WEB_FOLDERS = ('/app/web/', '/platform/web/')


def emcc_flags():
    words = shlex.split(subprocess.check_output(['em++', '--cflags'], text=True))
    kept, i = [], 0
    while i < len(words):
        if words[i] == '-mllvm':  # an option of the wasm backend, which clang-tidy does not load
            i += 2
            continue
        kept.append(words[i])
        i += 1
    return kept


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: web_compile_db.py WEB_BUILD_DIR OUT_DIR')
    source = os.path.join(sys.argv[1], 'compile_commands.json')
    try:
        with open(source, encoding='utf-8') as f:
            entries = json.load(f)
    except (OSError, ValueError) as e:
        sys.exit(f'web_compile_db.py: cannot read {source}: {e}')
    flags = emcc_flags()
    out = []
    for e in entries:
        if not any(d in e['file'] for d in WEB_FOLDERS):
            continue
        words = e['arguments'][1:] if 'arguments' in e else shlex.split(e['command'])[1:]
        args = []
        for w in words:
            if w.startswith('@'):
                with open(os.path.join(e['directory'], w[1:]), encoding='utf-8') as f:
                    args += shlex.split(f.read())
            else:
                args.append(w)
        out.append({'directory': e['directory'], 'file': e['file'],
                    'arguments': ['clang++'] + flags + args})
    if not out:
        sys.exit(f'web_compile_db.py: no browser sources in {source}')
    os.makedirs(sys.argv[2], exist_ok=True)
    with open(os.path.join(sys.argv[2], 'compile_commands.json'), 'w', encoding='utf-8') as f:
        json.dump(out, f, indent=1)
        f.write('\n')


if __name__ == '__main__':
    main()
