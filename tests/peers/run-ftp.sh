#!/usr/bin/env bash
# vsftpd, anonymous, passive mode on the same address.
source "$(dirname "$0")/common.sh"
need vsftpd
mkdir -p "$DIR/ftp/pub/folder" "$DIR/empty"
chmod 755 "$DIR" "$DIR/ftp"
printf 'ftp file\n' > "$DIR/ftp/pub/hello.txt"
printf '<HTML><BODY>ftp page</BODY></HTML>\n' > "$DIR/ftp/pub/page.html"
printf 'inner\n' > "$DIR/ftp/pub/folder/inner.txt"
if is_root; then
  chown -R ftp "$DIR/ftp/pub"
  users="ftp_username=ftp
nopriv_user=nobody"
else
  # vsftpd keeps to the starting user; anonymous files are then that user's.
  users="run_as_launching_user=YES
ftp_username=$ME
nopriv_user=$ME"
fi
cat > "$DIR/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=$ADDR
listen_port=$PORT
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
anon_root=$DIR/ftp
pasv_enable=YES
pasv_address=$ADDR
pasv_min_port=30000
pasv_max_port=30999
secure_chroot_dir=$DIR/empty
seccomp_sandbox=NO
isolate_network=NO
isolate=NO
xferlog_enable=NO
vsftpd_log_file=$DIR/vsftpd.log
pam_service_name=vsftpd
$users
CONF
exec timeout "$LIFETIME" vsftpd "$DIR/vsftpd.conf"
