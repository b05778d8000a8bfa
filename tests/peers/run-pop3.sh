#!/usr/bin/env bash
# dovecot's POP3 server with one user and three messages.
source "$(dirname "$0")/common.sh"
need dovecot
md="$DIR/mail/carol/Maildir"
mkdir -p "$DIR/run" "$md/cur" "$md/new" "$md/tmp"
chmod 755 "$DIR"
printf 'From: Ann Sender <ann@example.invalid>\r\nSubject: First message\r\nDate: Mon, 1 Jan 2024 10:01:00 +0000\r\n\r\nFirst body\r\n.leading dot\r\n' > "$md/new/1001.M1P1.test"
printf 'From: ben@example.invalid\r\nDate: Mon, 1 Jan 2024 10:02:00 +0000\r\n\r\nSecond body, no subject\r\n' > "$md/new/1002.M1P1.test"
printf 'From: "Cy <b>" <cy@example.invalid>\r\nSubject: Third <script>x</script>\r\nDate: Mon, 1 Jan 2024 10:03:00 +0000\r\n\r\nThird body\r\n' > "$md/new/1003.M1P1.test"
if is_root; then
  chown -R nobody "$DIR/mail"
  user=nobody group=nogroup
else
  user=$ME group=$ME_GROUP
fi
printf 'carol:{PLAIN}mailpw::::::\n' > "$DIR/passwd"
cat > "$DIR/dovecot.conf" <<CONF
protocols = pop3
listen = $ADDR
base_dir = $DIR/run
state_dir = $DIR/run
log_path = $DIR/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
mail_location = maildir:$DIR/mail/%u/Maildir
passdb {
  driver = passwd-file
  args = $DIR/passwd
}
userdb {
  driver = static
  args = uid=$user gid=$group home=$DIR/mail/%u
}
service pop3-login {
  chroot =
  inet_listener pop3 {
    address = $ADDR
    port = $PORT
  }
}
service anvil {
  chroot =
}
default_login_user = $user
default_internal_user = $user
default_internal_group = $group
CONF
exec timeout "$LIFETIME" dovecot -F -c "$DIR/dovecot.conf"
