#!/usr/bin/env bash
# form_recorder.py serving DIR/www and recording form submissions in
# DIR/requests.log.
source "$(dirname "$0")/common.sh"
need python3
mkdir -p "$DIR/www"
exec timeout "$LIFETIME" python3 "$PEERS/form_recorder.py" "$DIR" "$ADDR" "$PORT"
