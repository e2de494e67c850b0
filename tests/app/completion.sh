#!/bin/sh
# Loads the generated completion in its own shell and asks for the words it
# offers after "maskcraft-report s", "maskcraft-report split --" and
# "maskcraft-report vlsm 10.0.0.0/24 --"; they must be the ones the parser
# takes (the same list as --help).
# usage: completion.sh bash|zsh|fish SCRIPT
shell=$1 script=$2
fail() { echo "$*" >&2; exit 1; }
command -v "$shell" >/dev/null || fail "$shell is not installed"

case $shell in
  bash)
    ask() {
      bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _maskcraft_report
        printf "%s\n" "${COMPREPLY[@]}" | sort' bash "$script" "$@"
    } ;;
  zsh)
    # The completion system's own functions stand in as printers of what
    # they are handed, filtered by the word typed as compadd would.
    ask() {
      zsh -f -c '
        _describe() {
          local name=${@[-1]} item
          for item in "${(@P)name}"; do
            [[ ${item%%:*} == ${words[CURRENT]}* ]] && print -r -- "${item%%:*}"
          done
        }
        _files() { print -r -- "<files>"; }
        source "$1"; shift
        words=("$@"); CURRENT=$#
        _maskcraft-report | sort' zsh "$script" "$@"
    } ;;
  fish)
    ask() {
      line=$*
      fish --no-config -c "source $script; complete -C '$line'" | cut -f1 | sort
    } ;;
  *) fail "unknown shell: $shell" ;;
esac

expect() {
  expected=$1
  shift
  got=$(ask "$@" | tr '\n' ' ')
  [ "$got" = "$expected" ] || fail "$shell, $*: got \"$got\", expected \"$expected\""
}

expect "split " maskcraft-report s
expect "--all --csv --help --json --output --rfc950 " maskcraft-report split --
expect "--csv --help --json --output --requests " maskcraft-report vlsm 10.0.0.0/24 --
