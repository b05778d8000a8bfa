# Shared by the run-*.sh scripts: arguments, the bounded lifetime, and a
# check that the server program is installed.
set -euo pipefail
DIR=$1
ADDR=$2
PORT=$3
shift 3
LIFETIME=${PEER_LIFETIME:-600}
# The servers live in /usr/sbin, which a normal user's PATH lacks on Debian.
PATH="$PATH:/usr/sbin:/sbin"
PEERS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$DIR"
# A test that dies without stopping its peer (a crash) takes the peer with it.
if [ -n "${PEER_PARENT:-}" ]; then
  ( while kill -0 "$PEER_PARENT" 2>/dev/null; do sleep 1; done; kill -TERM -- -$$ 2>/dev/null ) </dev/null &
fi
# Servers that would switch to a system user as root run as whoever started
# them otherwise (the tests pass as a normal user too).
ME=$(id -un)
ME_GROUP=$(id -gn)
is_root() { [ "$(id -u)" = 0 ]; }
need() {
  if ! command -v "$1" >/dev/null 2>&1 && [ ! -x "$1" ]; then
    echo "peer: $1 is not installed (run scripts/setup)" >&2
    exit 127
  fi
}
