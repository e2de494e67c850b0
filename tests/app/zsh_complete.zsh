# Completes LINE in an interactive zsh on a pseudo-terminal, with the
# completion system loaded from FPATH_DIR first, and prints each word
# offered, one a line: what pressing Tab would offer.
# usage: zsh -f zsh_complete.zsh FPATH_DIR LINE
zmodload zsh/zpty || exit 1
zpty z ZC_FPATH=$1 zsh -f -i
zpty -w z "source ${0:A:h}/zsh_capture.zsh"
zpty -w z "$2"$'\t'
local line
integer nulls=0 waits=0
while (( nulls < 2 )); do
  if ! zpty -r -t z line 2>/dev/null; then
    (( ++waits < 200 )) || { print -u2 "zsh offered nothing within 10 s"; exit 1; }
    sleep 0.05
    continue
  fi
  [[ $line == *$'\0'* ]] && (( ++nulls ))
  [[ $line == *'<hit>'* ]] && print -r -- "${${line#*<hit>}%%$'\r'*}"
done
zpty -d z
