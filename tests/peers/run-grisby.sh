#!/usr/bin/env bash
# Our own server with the extended publishing methods (grisby.py).
source "$(dirname "$0")/common.sh"
need /usr/bin/python3
exec timeout "$LIFETIME" /usr/bin/python3 "$PEERS/grisby.py" "$DIR" "$ADDR" "$PORT"
