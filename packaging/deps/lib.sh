# shellcheck shell=bash
# What build-mingw.sh and build-web.sh share, sourced by both:
#   . packaging/deps/lib.sh
# Libraries that need none of the others build side by side: `beside CMD...` starts one in the
# background, `wait_beside` waits for every one started so far and fails when any of them did.
pids=()
beside() { "$@" & pids+=($!); }
wait_beside() {
  local pid status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  pids=()
  return $status
}
