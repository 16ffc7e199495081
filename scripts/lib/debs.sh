# Debian packages unpacked privately under build/ rather than installed:
# sourced by scripts/setup-arm (the armel sysroot) and scripts/setup-sdl12-compat
# (sdl12-compat for the end-to-end run on it). Nothing goes through the host's
# dpkg: apt works out what to fetch and downloads it, dpkg-deb -x unpacks it.
#
# The caller sets, before calling debs_unpack:
#   debs_apt      apt-get options (a private configuration, or none for the
#                 host's own lists and status)
#   debs_runtime  packages taken with whatever of their dependencies the
#                 status apt is given lacks, as `apt-get install` would
#   debs_alone    packages taken without their dependencies
#   debs_wanted   one line that names the set, kept in the tree, so that a
#                 changed set is unpacked afresh
#   debs_work     a directory of the caller's for the downloads and apt's log

# True when DIR already holds the set $debs_wanted.
debs_current() {
  local stamp=$1/.tumblegrit-packages
  [[ -f "$stamp" ]] && [[ "$(head -n 1 "$stamp")" == "$debs_wanted" ]]
}

# One set-up of DIR at a time (scripts/test and scripts/bench may start
# together): holds a lock beside DIR on descriptor 9 until the caller exits.
debs_lock() {
  mkdir -p "$(dirname "$1")"
  exec 9>"$1.lock"
  flock 9
}

# Downloads and unpacks the set into DIR (see above). It is unpacked beside
# DIR and moved into place at the end, so an interrupted run never leaves a
# half tree that looks complete; absolute symlinks are made relative to DIR,
# so that they point into it, not into the host. apt's output goes to
# $debs_work/log and is shown when it fails.
debs_unpack() {
  local dir=$1 log=$debs_work/log tool
  for tool in apt-get dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
      echo "${0##*/}: $tool is missing" >&2
      return 1
    fi
  done
  mkdir -p "$debs_work/debs"
  : >"$log"

  local closure=()
  if ((${#debs_runtime[@]} > 0)); then
    mapfile -t closure < <(apt-get "${debs_apt[@]}" -s install "${debs_runtime[@]}" 2>>"$log" |
      awk '/^Inst / {print $2}')
  fi
  local packages=()
  mapfile -t packages < <(printf '%s\n' "${closure[@]}" "${debs_alone[@]}" | sed '/^$/d' | sort -u)
  if ((${#packages[@]} == 0)); then
    echo "${0##*/}: apt found no packages for: ${debs_runtime[*]} ${debs_alone[*]}" >&2
    cat "$log" >&2
    return 1
  fi

  rm -f "$debs_work"/debs/*.deb
  if ! (cd "$debs_work/debs" && apt-get "${debs_apt[@]}" download "${packages[@]}" >>"$log" 2>&1); then
    cat "$log" >&2
    return 1
  fi

  local new=$dir.new deb link target
  rm -rf "$new"
  mkdir -p "$new"
  {
    echo "$debs_wanted"
    for deb in "$debs_work"/debs/*.deb; do
      dpkg-deb -x "$deb" "$new"
      dpkg-deb -W --showformat='${Package} ${Version}\n' "$deb"
    done
  } >"$new.list"
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfnr "$new$target" "$link"
  done < <(find "$new" -type l -lname '/*' -print0)
  mv "$new.list" "$new/.tumblegrit-packages"
  rm -rf "$dir"
  mv "$new" "$dir"
}
