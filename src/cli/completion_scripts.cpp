// Shell scripts that hand completion over to the program's own __complete answers.
#include <string>

#include "cli/completion.h"

namespace tolvane::cli {
namespace {

constexpr std::string_view kBash = R"SH(# bash completion for @PROG@
# Load it in this shell with:  source <(@PROG@ completion bash)
# Candidates come from the program itself; bash shows them without descriptions.

@FUNC@() {
    local words=() i w
    # bash splits "--flag=value" at "=" and "field:bucket" at ":"; join the pieces again.
    for (( i = 1; i <= COMP_CWORD; i++ )); do
        w=${COMP_WORDS[i]}
        if (( ${#words[@]} > 0 )) && [[ $w == [=:] || ${words[-1]} == *[=:] ]]; then
            words[-1]+=$w
        else
            words+=("$w")
        fi
    done
    (( ${#words[@]} > 0 )) || words=("")

    # bash replaces only the text after the last break character; candidates lose the rest.
    # The word goes to the program as typed: it writes each candidate for the quote the word
    # left open.
    local lead=${words[-1]%"${COMP_WORDS[COMP_CWORD]}"}

    local out
    out=$(@VAR@=bash "${COMP_WORDS[0]}" @QUERY@ "${words[@]}" 2>/dev/null) || return 0
    local directive=${out##*$'\n'}
    out=${out%"$directive"}
    directive=${directive#:}
    [[ $directive =~ ^[0-9]+$ ]] || return 0

    COMPREPLY=()
    local line
    while IFS= read -r line; do
        [[ -n $line ]] || continue
        line=${line%%$'\t'*}
        COMPREPLY+=("${line#"$lead"}")
    done <<< "$out"

    # Directive 4: never fall back to file names.
    if (( ${#COMPREPLY[@]} == 0 && (directive & 4) != 0 )); then
        compopt +o default 2>/dev/null
    fi
    return 0
}

complete -o default -F @FUNC@ @PROG@
)SH";

constexpr std::string_view kZsh = R"SH(#compdef @PROG@
# zsh completion for @PROG@
# Load it in this shell with:  source <(@PROG@ completion zsh)
# or save it as _@PROG@ in a folder of $fpath.

@FUNC@() {
    local -a lines candidates
    local out directive line
    out=$("${words[1]}" @QUERY@ "${(@)words[2,CURRENT]}" 2>/dev/null) || return 1
    lines=("${(@f)out}")
    directive=${lines[-1]#:}
    lines=("${(@)lines[1,-2]}")
    for line in "${lines[@]}"; do
        [[ -z $line ]] && continue
        # _describe reads a backslash as an escape and a colon as the end of the value.
        line=${line//\\/\\\\}
        if [[ $line == *$'\t'* ]]; then
            candidates+=("${${line%%$'\t'*}//:/\\:}:${line#*$'\t'}")
        else
            candidates+=("${line//:/\\:}")
        fi
    done
    if (( ${#candidates} > 0 )); then
        _describe 'values' candidates
    elif (( (directive & 4) == 0 )); then
        _files
    fi
}

if [[ "${funcstack[1]}" == "_@PROG@" ]]; then
    @FUNC@ "$@"
else
    compdef @FUNC@ @PROG@
fi
)SH";

constexpr std::string_view kFish = R"SH(# fish completion for @PROG@
# Load it in this shell with:  @PROG@ completion fish | source

function @FUNC@
    set -l tokens (commandline -opc)
    set -l program $tokens[1]
    set -e tokens[1]
    set -l current (commandline -ct)
    set -l out ($program @QUERY@ $tokens "$current" 2>/dev/null)
    or return
    set -l directive (string replace -r '^:' '' -- $out[-1])
    set -e out[-1]
    if test (count $out) -gt 0
        printf '%s\n' $out
    else if test (math "bitand($directive, 4)") -eq 0
        __fish_complete_path $current
    end
end

complete -c @PROG@ -f -a '(@FUNC@)'
)SH";

constexpr std::string_view kPowershell = R"SH(# powershell completion for @PROG@
# Load it in this session with:  @PROG@ completion powershell | Out-String | Invoke-Expression

Register-ArgumentCompleter -Native -CommandName '@PROG@' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $elements = @($commandAst.CommandElements |
        Where-Object { $_.Extent.StartOffset -lt $cursorPosition } |
        ForEach-Object { $_.ToString() })
    $program = $elements[0]
    $words = @($elements | Select-Object -Skip 1)
    if ($wordToComplete -eq '') {
        # An empty argument reaches a native program only when quoted on older versions.
        if ($PSVersionTable.PSVersion -lt [version]'7.3') { $words += '""' } else { $words += '' }
    }
    $out = @(& $program @QUERY@ @words 2>$null)
    if ($out.Count -eq 0) { return }
    $directive = [int]($out[-1].TrimStart(':'))
    foreach ($line in $out[0..($out.Count - 2)]) {
        if ($out.Count -lt 2 -or $line -eq '') { continue }
        $parts = $line -split "`t", 2
        $tip = if ($parts.Count -gt 1) { $parts[1] } else { $parts[0] }
        [System.Management.Automation.CompletionResult]::new($parts[0], $parts[0], 'ParameterValue', $tip)
    }
    if ($out.Count -lt 2 -and ($directive -band 4) -eq 0) {
        Get-ChildItem -Path "$wordToComplete*" | ForEach-Object {
            [System.Management.Automation.CompletionResult]::new($_.Name, $_.Name, 'ProviderItem', $_.Name)
        }
    }
}
)SH";

std::string identifier(std::string_view program) {
  std::string id = "__";
  for (char c : program) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    id += plain ? c : '_';
  }
  return id + "_complete";
}

std::string fill(std::string_view script, std::string_view program, std::string_view query) {
  const std::string func = identifier(program);
  std::string out;
  out.reserve(script.size() + 64);
  for (std::size_t i = 0; i < script.size();) {
    if (script.compare(i, 6, "@PROG@") == 0) {
      out += program;
      i += 6;
    } else if (script.compare(i, 6, "@FUNC@") == 0) {
      out += func;
      i += 6;
    } else if (script.compare(i, 7, "@QUERY@") == 0) {
      out += query;
      i += 7;
    } else if (script.compare(i, 5, "@VAR@") == 0) {
      out += kWordSyntaxVariable;
      i += 5;
    } else {
      out += script[i++];
    }
  }
  return out;
}

}  // namespace

std::string bashScript(std::string_view program, std::string_view queryCommand) {
  return fill(kBash, program, queryCommand);
}
std::string zshScript(std::string_view program, std::string_view queryCommand) {
  return fill(kZsh, program, queryCommand);
}
std::string fishScript(std::string_view program, std::string_view queryCommand) {
  return fill(kFish, program, queryCommand);
}
std::string powershellScript(std::string_view program, std::string_view queryCommand) {
  return fill(kPowershell, program, queryCommand);
}

}  // namespace tolvane::cli
