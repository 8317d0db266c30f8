# Emscripten's environment for the browser build, sourced by the scripts that run emcc:
#   . packaging/deps/web-env.sh DEPSDIR
# Debian's emscripten ships a frozen, read-only cache: a copy of it under DEPSDIR is made once
# and used instead. The JS optimiser finds Debian's acorn through NODE_PATH.
# Absolute: emcc runs in many folders of the build, and a relative cache would be a new one in each.
_kes_deps=$(mkdir -p "${1:?usage: . web-env.sh DEPSDIR}" && cd "$1" && pwd)
export EM_CACHE=$_kes_deps/emcache
export EM_FROZEN_CACHE=
export NODE_PATH=/usr/share/nodejs
if [ ! -f "$EM_CACHE/.copied" ]; then
  rm -rf "$EM_CACHE"
  cp -a /usr/share/emscripten/cache "$EM_CACHE"
  touch "$EM_CACHE/.copied"
fi
unset _kes_deps
