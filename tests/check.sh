# Sourced by the scripts that check built files: one line per check, [met] or [MISSED] with
# what was expected and what was found; `failed` becomes 1 at the first miss.
#   check DESCRIPTION EXPECTED ACTUAL
failed=0
check() {
  if [[ $2 == "$3" ]]; then
    echo "[met]    $1"
  else
    echo "[MISSED] $1"
    echo "         expected: $(tr '\n' ' ' <<<"$2")"
    echo "         found:    $(tr '\n' ' ' <<<"$3")"
    failed=1
  fi
}
