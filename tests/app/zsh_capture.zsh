# Sourced in the interactive zsh of zsh_complete.zsh: compinit with the
# completion under test, Tab bound to complete, and compadd wrapped to print
# what it is given between two NUL lines.
PROMPT=
fpath=($ZC_FPATH $fpath)
autoload -U compinit
compinit -u -D
bindkey '^M' undefined
bindkey '^J' undefined
bindkey '^I' complete-word
null-line() { echo -E - $'\0' }
compprefuncs=( null-line )
comppostfuncs=( null-line exit )
zstyle ':completion:*' list-grouped false
zstyle ':completion:*' insert-tab false
compadd() {
    # Calls that only ask which words match are the system's own.
    if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
        builtin compadd "$@"
        return $?
    fi
    typeset -a hits
    builtin compadd -A hits "$@"
    local hit
    for hit in $hits; do echo -E - "<hit>$hit"; done
}
