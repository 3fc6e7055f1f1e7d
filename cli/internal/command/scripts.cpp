/*
 * Holds the bash, zsh and fish completion scripts as templates and fills in the program's name and
 * a function name made from it. Each script runs the program's hidden `__complete` command with
 * the words typed so far, reads candidate lines and a final ":<number>" directive line, and offers
 * only candidates starting with the word at the cursor. Directive bit 1 makes a script offer
 * nothing; when no candidate matches, each script falls back to file name completion unless bit 4
 * is set. The bash script splits and requotes the line itself, zsh passes descriptions through
 * _describe, and fish prints the lines as they are.
 */
#include <cctype>
#include <string_view>

#include "cli/internal/command/command.h"

namespace command {

namespace {

// The scripts below use two placeholders: @PROG@, the program's name as typed at the prompt,
// and @FUNC@, a shell function name made from it. Every script asks
// "@PROG@ __complete <words typed> <word at the cursor>" for candidates: one per line,
// "value" or "value<Tab>description", then ":<directive>".

// Bash has no place for descriptions beside inserted values, so they go into the list it
// prints when the candidates share nothing more than what was typed.
constexpr std::string_view kBash = R"script(# bash completion for @PROG@
#
# Install: @PROG@ completion bash > ~/.local/share/bash-completion/completions/@PROG@

# Splits the line up to the cursor into words as the shell will read them, without their
# quotes and backslashes. Sets @FUNC@_words, the last one being the word at the cursor, and
# @FUNC@_quote, the quote mark left open in that word.
@FUNC@_split_line() {
    local line=${COMP_LINE:0:COMP_POINT} word="" quote="" inword=0 c i
    @FUNC@_words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            if [[ $c == "$quote" ]]; then
                quote=""
            elif [[ $quote == '"' && $c == '\' && ${line:i+1:1} == [\"\\\$\`] ]]; then
                word+=${line:i+1:1}
                i=$((i + 1))
            else
                word+=$c
            fi
        elif [[ $c == [[:space:]] ]]; then
            ((inword)) && @FUNC@_words+=("$word")
            word="" inword=0
        elif [[ $c == [\"\'] ]]; then
            quote=$c inword=1
        elif [[ $c == '\' ]]; then
            word+=${line:i+1:1}
            i=$((i + 1)) inword=1
        else
            word+=$c inword=1
        fi
    done
    @FUNC@_words+=("$word")
    @FUNC@_quote=$quote
}

# The part of the word that bash keeps when it inserts a candidate: everything up to its last
# word-break character (in an address such as ana@example.com, bash replaces only the text
# after the "@").
@FUNC@_kept_part() {
    local word=$1 i c
    for ((i = ${#word} - 1; i >= 0; i--)); do
        c=${word:i:1}
        [[ $c != [[:space:]] && $COMP_WORDBREAKS == *"$c"* ]] && break
    done
    printf '%s' "${word:0:i+1}"
}

# Sets the variable named $1 to the text that types the value $3 where the cursor is, $2
# being the quote mark left open there: inside quotes the text stays literal for that quote
# (the shell closes it after a single candidate), elsewhere every special character is
# escaped. History expansion keeps the backslash of \! inside double quotes, so the quote is
# closed around it.
@FUNC@_quoted() {
    local text=$3
    case $2 in
    "'") text=${text//\'/"'\\''"} ;;
    '"')
        text=${text//\\/'\\'}
        text=${text//\$/'\$'}
        text=${text//\`/'\`'}
        text=${text//\"/'\"'}
        text=${text//!/'"\!"'}
        ;;
    *) [[ -n $text ]] && printf -v text %q "$text" ;;
    esac
    printf -v "$1" %s "$text"
}

@FUNC@() {
    local -a @FUNC@_words lines values descriptions
    local @FUNC@_quote
    @FUNC@_split_line
    local cur=${@FUNC@_words[${#@FUNC@_words[@]}-1]}

    local out
    out=$(@PROG@ __complete "${@FUNC@_words[@]:1}" 2>/dev/null)
    mapfile -t lines <<<"$out"
    local last=${lines[${#lines[@]}-1]}
    [[ $last =~ ^:([0-9]+)$ ]] || return 0
    local directive=${BASH_REMATCH[1]}
    lines=("${lines[@]:0:${#lines[@]}-1}")
    ((directive & 1)) && return 0

    # A value offered twice is kept once: identical entries would reach the shell as a
    # single match, and it would insert the description with it.
    local kept="" line value offered=$'\n'
    [[ -z $@FUNC@_quote ]] && kept=$(@FUNC@_kept_part "$cur")
    for line in "${lines[@]}"; do
        value=${line%%$'\t'*}
        [[ $value == "$cur"* && $offered != *$'\n'"$value"$'\n'* ]] || continue
        offered+=$value$'\n'
        @FUNC@_quoted value "$@FUNC@_quote" "${value#"$kept"}"
        values+=("$value")
        if [[ $line == *$'\t'* ]]; then
            descriptions+=("${line#*$'\t'}")
        else
            descriptions+=("")
        fi
    done

    if ((${#values[@]} == 0)); then
        ((directive & 4)) || compopt -o default
        COMPREPLY=()
        return 0
    fi

    # What the candidates share beyond the typed word is inserted first; the list with
    # descriptions comes once there is nothing more to insert.
    local typed common=${values[0]}
    @FUNC@_quoted typed "$@FUNC@_quote" "${cur#"$kept"}"
    for value in "${values[@]:1}"; do
        while [[ $value != "$common"* ]]; do
            common=${common:0:${#common}-1}
        done
    done
    if ((${#values[@]} == 1 || ${#common} > ${#typed})); then
        COMPREPLY=("${values[@]}")
        return 0
    fi

    local width=0 i padding
    for value in "${values[@]}"; do
        ((${#value} > width)) && width=${#value}
    done
    COMPREPLY=()
    for i in "${!values[@]}"; do
        line=${values[i]}
        if [[ -n ${descriptions[i]} ]]; then
            printf -v padding '%*s' $((width - ${#line})) ''
            line+="$padding  (${descriptions[i]})"
        fi
        COMPREPLY+=("$line")
    done
}

complete -F @FUNC@ @PROG@
)script";

// Autoloaded from a directory of $fpath as the file _@PROG@, or sourced directly.
constexpr std::string_view kZsh = R"script(#compdef @PROG@
# zsh completion for @PROG@
#
# Install: @PROG@ completion zsh > ~/.zfunc/_@PROG@
# then add fpath=(~/.zfunc $fpath) and compinit to ~/.zshrc

@FUNC@() {
    local -a typed lines entries
    local cur=${(Q)PREFIX} out last directive line value

    typed=("${(@Q)words[2,CURRENT-1]}")
    out=$(@PROG@ __complete "${typed[@]}" "$cur" 2>/dev/null)
    lines=("${(@f)out}")
    last=${lines[-1]}
    [[ $last == :<-> ]] || return 1
    directive=${last#:}
    lines[-1]=()
    (( directive & 1 )) && return 1

    for line in "${lines[@]}"; do
        value=${line%%$'\t'*}
        [[ $value == "$cur"* ]] || continue
        # _describe splits "value:description" at the first colon not escaped, and takes
        # backslashes as escapes.
        value=${value//\\/\\\\}
        value=${value//:/\\:}
        if [[ $line == *$'\t'* ]]; then
            entries+=("$value:${line#*$'\t'}")
        else
            entries+=("$value")
        fi
    done

    if (( ${#entries} == 0 )); then
        (( directive & 4 )) && return 1
        _files
        return
    fi
    _describe -t values 'values' entries
}

if [[ ${funcstack[1]} == @FUNC@ ]]; then
    @FUNC@ "$@"
else
    compdef @FUNC@ @PROG@
fi
)script";

// Fish prints "value<Tab>description" lines as they are, descriptions beside the values.
constexpr std::string_view kFish = R"script(# fish completion for @PROG@
#
# Install: @PROG@ completion fish > ~/.config/fish/completions/@PROG@.fish

function @FUNC@
    set -l typed (commandline -opc)
    set -e typed[1]
    set -l cur (commandline -ct)
    set -l unquoted (string unescape -- "$cur" 2>/dev/null)
    and set cur $unquoted

    set -l lines (@PROG@ __complete $typed "$cur" 2>/dev/null)
    string match -qr '^:[0-9]+$' -- "$lines[-1]"
    or return
    set -l directive (string sub -s 2 -- $lines[-1])
    set -e lines[-1]
    test (math "bitand($directive, 1)") -eq 0
    or return

    set -l found 0
    set -l length (string length -- "$cur")
    for line in $lines
        set -l value (string split -m 1 \t -- $line)[1]
        if test "$(string sub -l $length -- $value)" = "$cur"
            printf '%s\n' $line
            set found 1
        end
    end
    if test $found -eq 0; and test (math "bitand($directive, 4)") -eq 0
        __fish_complete_path "$cur"
    end
end

complete -c @PROG@ -f -a '(@FUNC@)'
)script";

// A name the shells accept for a function: the program's name with every other character
// than letters, digits and '_' made '_'.
std::string functionName(const std::string& prefix, const std::string& program) {
  // Each character that is not a letter or digit (underscores included) becomes '_': prefix "__"
  // and program "my-tool" give "__my_tool", to which bash and fish add "_complete".
  std::string name = prefix;
  for (char c : program) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

std::string filled(std::string_view script, const std::string& program,
                   const std::string& function) {
  std::string text(script);
  // The pairs hold references to program and function, which outlive the loop, so no string is
  // copied.
  for (const auto& [placeholder, value] :
       {std::pair<std::string_view, const std::string&>{"@PROG@", program},
        std::pair<std::string_view, const std::string&>{"@FUNC@", function}}) {
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

}  // namespace

std::optional<std::string> completionScript(const Command& root, const std::string& shell) {
  // The root command's name is both the program word the scripts run and the name they register
  // completion for, so completion applies only to the program under that name.
  const std::string program = root.name();
  if (shell == "bash") {
    // Bash and fish get "__<name>_complete"; zsh gets "_<name>", for a program like "app" the name
    // "_app" of the install line's file, which the script's funcstack test compares with to tell
    // autoloading from sourcing.
    return filled(kBash, program, functionName("__", program) + "_complete");
  }
  if (shell == "zsh") {
    return filled(kZsh, program, functionName("_", program));
  }
  if (shell == "fish") {
    return filled(kFish, program, functionName("__", program) + "_complete");
  }
  // Shell names are compared exactly, so "Bash" or an empty name gives nullopt and the caller
  // decides what to report.
  return std::nullopt;
}

}  // namespace command
