#!/usr/bin/env bash
# danted speaking SOCKS v4 to loopback targets only.
source "$(dirname "$0")/common.sh"
need danted
cat > "$DIR/danted.conf" <<CONF
logoutput: $DIR/danted.log
internal: $ADDR port = $PORT
external: 127.0.0.1
socksmethod: none
clientmethod: none
$(if is_root; then echo "user.privileged: root"; echo "user.unprivileged: nobody"; else echo "user.privileged: $ME"; echo "user.unprivileged: $ME"; fi)
client pass {
  from: 127.0.0.0/8 to: 0.0.0.0/0
}
socks block {
  from: 0.0.0.0/0 to: 0.0.0.0/0 port = 1
  command: connect
}
socks pass {
  from: 127.0.0.0/8 to: 127.0.0.0/8
  command: connect
  protocol: tcp
  log: connect
}
CONF
exec timeout "$LIFETIME" danted -f "$DIR/danted.conf" -N 1 -p "$DIR/danted.pid"
