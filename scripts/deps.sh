#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
set -euo pipefail
pkgs=(cmake g++ ninja-build pkg-config libncurses-dev libgtest-dev libbenchmark-dev tmux attr
      samba samba-common-bin nbtscan iproute2)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  # samba is there for its tools (the network tests start nmbd themselves): no system nmbd or
  # smbd may start while it installs, so every service start is refused meanwhile.
  policy=/usr/sbin/policy-rc.d
  own_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    own_policy=1
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" || status=$?
  [ -n "$own_policy" ] && $sudo rm -f "$policy"
  [ "${status:-0}" -eq 0 ] || exit "$status"
  for svc in nmbd smbd samba-ad-dc; do
    if [ -d /run/systemd/system ]; then
      $sudo systemctl disable --now "$svc" >/dev/null 2>&1 || true
    elif [ -x "/etc/init.d/$svc" ]; then
      $sudo update-rc.d "$svc" disable >/dev/null 2>&1 || true
      $sudo "/etc/init.d/$svc" stop >/dev/null 2>&1 || true
    fi
  done
  for pidfile in /run/samba/nmbd.pid /run/samba/smbd.pid; do
    if [ -s "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      echo "deps.sh: a system $(basename "$pidfile" .pid) still runs after the install of samba" >&2
      exit 1
    fi
  done
fi
