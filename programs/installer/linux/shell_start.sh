
Z
# Started by sh (a downloaded file has no run bit): a copy of this file with
# the run bit runs, told this file's path, and goes when it ends.
f=$0; case $f in /*) ;; *) f=$(pwd)/${f#./} ;; esac
t=
trap 'rm -rf "$t"' EXIT
trap 'exit 130' INT TERM HUP
for d in "${XDG_RUNTIME_DIR:-}" "${TMPDIR:-/tmp}" "${HOME:-}/.cache"; do
  [ -n "$d" ] && [ -d "$d" ] || continue
  t=$(mktemp -d "$d/lumivert-installer.XXXXXX" 2>/dev/null) || continue
  if cat -- "$f" >"$t/installer" && chmod 700 "$t/installer" && "$t/installer" --version >/dev/null 2>&1; then
    LUMIVERT_INSTALLER_FILE=$f "$t/installer" "$@"
    exit $?
  fi
  rm -rf "$t"
  t=
done
echo "$0: cannot be started by sh here; make it executable (chmod +x $0) and start it" >&2
exit 1
