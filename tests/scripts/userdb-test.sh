#!/usr/bin/env bash
# The private cluster of scripts/userdb stays private however it is started:
# made by scripts/userdb, then started by hand with pg_ctl, it has no TCP
# listener and lets no other local user in; forced open (a TCP listener, a
# socket everybody may reach) it still refuses every login but its owner's.
# Its files are mended in a cluster stopped with open ones, and in one
# running with them.
#
#   userdb-test.sh BUILD_DIR SOURCE_DIR
#
# The other local user is "nobody", reached through runuser, so that part
# needs root; without root (or without that user) it is left out and the test
# ends as skipped (77) after the rest has passed. Without PostgreSQL it is skipped, except under
# CI=true.
set -euo pipefail
build=$1
source=$2

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

bindir=${PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for v in 17 16 15; do
    if [ -x "/usr/lib/postgresql/$v/bin/initdb" ]; then bindir=/usr/lib/postgresql/$v/bin; break; fi
  done
fi
if [ -z "$bindir" ]; then
  [ "${CI:-}" = true ] && fail "no PostgreSQL server binaries"
  skip "no PostgreSQL server binaries"
fi

# Nothing of the test server's environment reaches these connections.
unset PGHOST PGHOSTADDR PGPORT PGDATABASE PGUSER PGPASSWORD PGPASSFILE PGSERVICE PGSERVICEFILE PGSSLMODE

other=
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  as_owner() { (cd / && runuser -u postgres -- "$@"); }
  as_other() { (cd / && runuser -u nobody -- "$@"); }
  id -u nobody >/dev/null 2>&1 && other=nobody
else
  owner=$(id -un)
  as_owner() { "$@"; }
fi

# Under /tmp, which the server's user can always enter (as root it is "postgres").
tmp=$(mktemp -d /tmp/velnor-userdb-test.XXXXXX)
chmod 755 "$tmp"
base=$tmp/velnor
data=$base/pgdata
sock=$base/run
# A socket folder anybody may enter, for the cluster forced open.
public=$tmp/public
mkdir -m 1777 "$public"
userdb() { VELNOR_USERDB_DIR=$base VELNOR_CLI=$build/cli/velnor-cli "$source/scripts/userdb" "$@"; }
pgctl() { as_owner "$bindir/pg_ctl" -D "$data" -l "$base/by-hand.log" -w -t 60 "$@" >/dev/null; }
cleanup() {
  if [ -f "$data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# psql as whoever runs it; prints the answer, or the error when it fails.
sql() {
  local conninfo=$1 query=$2
  "$bindir/psql" -XtA -d "$conninfo dbname=postgres connect_timeout=10" -c "$query" 2>&1
}
# Expects a refusal: the command fails and says why.
refused() {
  local what=$1 expected=$2 out
  shift 2
  if out=$("$@" 2>&1); then
    fail "$what: let in ($out)"
  fi
  grep -q "$expected" <<<"$out" || fail "$what: refused, but not for the expected reason ($out)"
  echo "ok: $what: ${out%%$'\n'*}"
}

# A TCP port nothing listens on.
free_port() {
  local p
  for p in $(seq 55500 55599); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  fail "no free TCP port"
}

# The number of TCP sockets the server (postmaster) listens on.
tcp_listeners() {
  local pid inodes
  pid=$(head -n 1 "$data/postmaster.pid")
  inodes=$(as_owner find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' | sed 's/socket:\[\(.*\)\]/\1/')
  # In /proc/net/tcp*, state 0A is LISTEN and column 10 the inode.
  awk -v inodes="$inodes" 'BEGIN { n = split(inodes, a, "\n"); for (i = 1; i <= n; i++) ours[a[i]] = 1 }
    FNR > 1 && $4 == "0A" && ($10 in ours) { count++ } END { print count + 0 }' \
    $(ls /proc/net/tcp /proc/net/tcp6 2>/dev/null)
}

# The cluster started by hand with nothing but its files, then forced open.
check_private() {
  local stage=$1 port
  echo "-- $stage"
  pgctl start
  [ "$(sql "host=$sock user=$owner" 'SELECT 1' || true)" = 1 ] ||
    fail "$stage: the owner cannot log in through the private socket"
  [ "$(tcp_listeners)" = 0 ] || fail "$stage: the server started by hand listens on TCP"
  echo "ok: no TCP listener"
  if [ -n "$other" ]; then
    refused "$stage: $other through the private socket" "Permission denied" \
      as_other "$bindir/psql" -XtA -d "host=$sock user=$owner dbname=postgres" -c 'SELECT 1'
  fi
  pgctl stop

  port=$(free_port)
  pgctl -o "-c listen_addresses=127.0.0.1 -p $port -k $public -c unix_socket_permissions=0777" start
  [ "$(tcp_listeners)" != 0 ] || fail "$stage: the server forced open has no TCP listener"
  refused "$stage: TCP as $owner" "pg_hba.conf rejects connection" \
    sql "host=127.0.0.1 port=$port user=$owner" 'SELECT 1'
  [ "$(sql "host=$public port=$port user=$owner" 'SELECT 1' || true)" = 1 ] ||
    fail "$stage: the owner cannot log in through the open socket"
  if [ -n "$other" ]; then
    refused "$stage: $other through a socket open to all" "Peer authentication failed" \
      as_other "$bindir/psql" -XtA -d "host=$public port=$port user=$owner dbname=postgres" -c 'SELECT 1'
  fi
  pgctl stop
}

# The files of a cluster made before they were private: everybody trusted,
# TCP on localhost.
spoil() {
  printf '%s\n' 'local all all trust' 'host all all 127.0.0.1/32 trust' 'host all all ::1/128 trust' |
    as_owner sh -c 'cat >"$1"' spoil "$data/pg_hba.conf"
  as_owner sh -c ': >"$1"' spoil "$data/pg_ident.conf"
}

echo "-- made by scripts/userdb"
userdb start >/dev/null
userdb stop
check_private "started by hand"

# Stopped with the files of an older cluster: the next start mends them.
spoil
as_owner sed -i "/^include 'velnor.conf'$/d" "$data/postgresql.conf"
as_owner rm -f "$data/velnor.conf"
userdb start >/dev/null
userdb stop
check_private "mended while stopped"

# Running with them (the socket open to all): the next start mends and reloads.
if [ -n "$other" ]; then
  echo "-- running with open files"
  pgctl -o "-k $sock,$public -c unix_socket_permissions=0777" start
  spoil
  as_owner "$bindir/pg_ctl" -D "$data" reload >/dev/null
  sleep 1
  [ "$(as_other "$bindir/psql" -XtA -d "host=$public user=$owner dbname=postgres" -c 'SELECT 1' 2>&1)" = 1 ] ||
    fail "the open files did not let $other in: this test would prove nothing"
  echo "ok: with the open files $other gets in"
  userdb start >/dev/null
  sleep 1
  refused "mended while running: $other through a socket open to all" "Peer authentication failed" \
    as_other "$bindir/psql" -XtA -d "host=$public user=$owner dbname=postgres" -c 'SELECT 1'
  userdb stop
fi

if [ -z "$other" ]; then
  skip "no other local user to try (that needs root and the user nobody); the rest passed"
fi
echo "the private cluster stays private"
