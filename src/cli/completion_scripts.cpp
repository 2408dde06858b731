// Shell scripts that hand completion over to the program's own __complete answers.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/completion.h"
#include "platform/shell_words/powershell_words.h"

namespace tolvane::cli {
namespace {

// The program prints one candidate per line, perhaps with a tab and a description, and then a last
// line such as ":4" holding the directive. Take "--sort=na" as the typed word: bash passes
// "--sort", "=" and "na", and the loop joins them again. The lead is then "--sort=", so the
// candidate "--sort=name" is cut to "name", the only part bash replaces. The function is
// registered with "-o default", so an empty reply brings file names unless compopt turns that off
// for this call.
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

// Only the words up to the cursor are sent, and the quoted (@) form keeps an empty last word.
// Backslashes are doubled before colons are escaped, otherwise the escapes added for the colons
// would be doubled too: "a:b", a tab and "text" become "a\:b:text". The closing test tells the two
// ways of loading apart: autoloaded from $fpath, the script runs inside a function named after the
// file and must complete at once; sourced, it only registers the function.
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

// Candidate lines pass through unchanged because fish itself reads a tab as the break between
// value and description. The quotes around $current keep an empty word as an argument, so the
// program can tell a new word from the end of the previous one. The directive is removed from the
// output before the count, so zero means no candidates. Since "-f" turns file names off, they have
// to be asked for explicitly when bit 4 is clear.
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

// The finally block puts the console encoding and the variable back even if the program cannot be
// started, because both belong to the user's session. With the directive as the sole line, the
// range is 0..-1, which PowerShell counts downwards, so the loop would visit the directive itself;
// the Count test inside the loop skips it. @NAMES@ is not known to fill() and is replaced by
// powershellScript().
constexpr std::string_view kPowershell = R"SH(# powershell completion for @PROG@
# Load it in this session with:  @PROG@ completion powershell | Out-String | Invoke-Expression
# The program reads the words as typed and quotes its candidates for PowerShell itself.

Register-ArgumentCompleter -Native -CommandName @NAMES@ -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $elements = @($commandAst.CommandElements |
        Where-Object { $_.Extent.StartOffset -lt $cursorPosition })
    $first = $commandAst.CommandElements[0]
    $program = if ($first -is [System.Management.Automation.Language.StringConstantExpressionAst]) { $first.Value } else { $first.Extent.Text }
    $words = @($elements | Select-Object -Skip 1 | ForEach-Object { $_.Extent.Text })
    # An empty word typed as quotes: it reaches the program on every PowerShell version.
    if ($wordToComplete -eq '') { $words += "''" }
    $encoding = [Console]::OutputEncoding
    $shell = $env:@VAR@
    try {
        [Console]::OutputEncoding = [System.Text.Encoding]::UTF8
        $env:@VAR@ = 'powershell'
        $out = @(& $program @QUERY@ @words 2>$null)
    } finally {
        [Console]::OutputEncoding = $encoding
        $env:@VAR@ = $shell
    }
    if ($out.Count -eq 0) { return }
    $directive = [int]($out[-1].TrimStart(':'))
    foreach ($line in $out[0..($out.Count - 2)]) {
        if ($out.Count -lt 2 -or $line -eq '') { continue }
        $parts = $line -split "`t", 2
        $tip = if ($parts.Count -gt 1) { $parts[1] } else { $parts[0] }
        [System.Management.Automation.CompletionResult]::new($parts[0], $parts[0], 'ParameterValue', $tip)
    }
    if ($out.Count -lt 2 -and ($directive -band 4) -eq 0) {
        $typed = $wordToComplete.Trim("'", '"')
        $folder = Split-Path -Path $typed -Parent
        Get-ChildItem -Path "$typed*" -ErrorAction SilentlyContinue | ForEach-Object {
            $path = if ($folder) { Join-Path $folder $_.Name } else { $_.Name }
            # Quoted by the program's own rules: every space, quote and special PowerShell reads.
            if ($path -cmatch @NEEDSQUOTES@) { $path = "'" + ($path -creplace @SINGLEQUOTE@, '$0$0') + "'" }
            [System.Management.Automation.CompletionResult]::new($path, $_.Name, 'ProviderItem', $_.Name)
        }
    }
}
)SH";

// Builds a function name the shells accept: "my-app" becomes "__my_app_complete".
std::string identifier(std::string_view program) {
  std::string id = "__";
  for (char c : program) {
    // Plain range checks do not depend on the locale; each byte of a non-ASCII character fails
    // them and becomes its own underscore.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    id += plain ? c : '_';
  }
  return id + "_complete";
}

// Replaces the placeholders in a single pass. Inserted text is not scanned again, so a placeholder
// inside the program name stays as it is. Any other "@", as in "${words[@]}" or "@words", is
// copied character by character.
std::string fill(std::string_view script, std::string_view program, std::string_view query) {
  const std::string func = identifier(program);
  std::string out;
  out.reserve(script.size() + 64);
  for (std::size_t i = 0; i < script.size();) {
    // compare() shortens its range at the end of the script, so a cut-off placeholder there is
    // unequal and nothing is read past the end.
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
std::string powershellScript(std::string_view program, std::string_view queryCommand,
                             std::string_view ownFileName) {
  // The names a user types: the bare name, the .exe, and a release file's own name.
  std::vector<std::string> names = {std::string(program), std::string(program) + ".exe"};
  if (!ownFileName.empty()) {
    std::string stem(ownFileName);
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".exe") == 0)
      stem.resize(stem.size() - 4);
    for (const std::string& name : {stem, stem + ".exe"}) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  std::string list;
  for (const std::string& name : names) {
    list += (list.empty() ? "" : ", ") + shell_words::powerShellSingleQuoted(name);
  }
  std::string script = fill(kPowershell, program, queryCommand);
  const auto put = [&script](std::string_view marker, const std::string& text) {
    const std::size_t at = script.find(marker);
    script.replace(at, marker.size(), text);
  };
  put("@NAMES@", list);
  put("@NEEDSQUOTES@",
      shell_words::powerShellSingleQuoted(shell_words::powerShellNeedsQuotesPattern()));
  put("@SINGLEQUOTE@",
      shell_words::powerShellSingleQuoted(shell_words::powerShellSingleQuotePattern()));
  return script;
}

}  // namespace tolvane::cli
