#!/usr/bin/env bash
# tinyproxy; option "auth" asks for bob:proxypw.
source "$(dirname "$0")/common.sh"
need tinyproxy
auth=""
if [ "${1:-}" = "auth" ]; then auth="BasicAuth bob proxypw"; fi
cat > "$DIR/tinyproxy.conf" <<CONF
Port $PORT
Listen $ADDR
Timeout 30
MaxClients 20
Allow 127.0.0.0/8
$auth
LogLevel Info
DisableViaHeader Yes
LogFile "$DIR/tinyproxy.log"
CONF
exec timeout "$LIFETIME" tinyproxy -d -c "$DIR/tinyproxy.conf"
