#!/usr/bin/env bash
# HACKING.md names only what exists. Every name in backticks is resolved
# against the source tree:
#   - a function, written `Name()`, must be defined in a C or C++ source
#     (a line at the left margin that names it before "(" and is no
#     declaration, i.e. does not end in ";");
#   - a path (with a "/", or a file name with an extension) must exist;
#   - an identifier with a capital or "_" (a type, a table, a constant, an
#     option) must occur as a whole word in a source, CMake or shell file;
# and every path in its command blocks and tables must exist. Build
# folders (build*/) are not in the tree and are not resolved; lower-case
# words (labels, verbs) and options are prose.
#
#   hacking_names_test.sh SOURCE_DIR [FILE]    (FILE: HACKING.md)
set -euo pipefail
set -f   # the words of a name are never file patterns
root=$(realpath "$1")
doc=${2:-$root/HACKING.md}
cd "$root"
[ -f "$doc" ] || { echo "FAIL: no $doc" >&2; exit 1; }

# The sources searched, once: everything the tree holds but build folders,
# installed npm packages and version control.
mapfile -d '' sources < <(find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
mapfile -d '' texts < <(find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cmake' -o -name CMakeLists.txt \
  -o -name '*.sh' -o -name '*.js' \) -print0)
[ ${#sources[@]} -gt 0 ] || { echo "FAIL: no sources under $root" >&2; exit 1; }

failures=0
checked=0
fail() { echo "FAIL: $doc: $*" >&2; failures=$((failures + 1)); }

defined() {   # name
  grep -qP -- "^(?![ \\t#/*])(?!.*;\\s*(//.*)?\$).*(^|[^A-Za-z0-9_])$1\\s*\\(" "${sources[@]}"
}
is_path() {   # word
  [[ $1 == */* || $1 =~ ^[A-Za-z0-9_.-]+\.(cpp|h|c|sh|md|cmake|txt|cases|js|json|py|supp|1)$ ]]
}
resolve_path() {   # word, where it was
  local p=${1#./}
  case $p in build* | BUILD* | -* | *://*) return ;; esac
  checked=$((checked + 1))
  [ -e "$p" ] || fail "$2: no file or folder '$1'"
}
resolve_word() {   # word, where it was
  local w=$1
  w=${w%[,.;:]}
  if [[ $w =~ ^([A-Za-z_][A-Za-z0-9_]*)\(\)$ ]]; then
    checked=$((checked + 1))
    defined "${BASH_REMATCH[1]}" || fail "$2: no definition of ${BASH_REMATCH[1]}()"
  elif is_path "$w"; then
    resolve_path "$w" "$2"
  elif [[ $w =~ ^[A-Za-z_][A-Za-z0-9_]*$ && $w =~ [A-Z_] ]]; then
    checked=$((checked + 1))
    grep -qw -- "$w" "${texts[@]}" || fail "$2: '$w' occurs in no source"
  fi
}

number=0
in_block=0
while IFS= read -r line; do
  number=$((number + 1))
  if [[ $line == '```'* ]]; then in_block=$((1 - in_block)); continue; fi
  if [ $in_block -eq 1 ] || [[ $line == '    '* && $line != *'`'* ]]; then
    # A command: its paths.
    for word in $line; do
      if is_path "$word"; then resolve_path "$word" "line $number"; fi
    done
    continue
  fi
  ticks=${line//[^\`]/}
  if [ $((${#ticks} % 2)) -ne 0 ]; then fail "line $number: a name in backticks breaks across lines"; continue; fi
  rest=$line
  while [[ $rest == *'`'*'`'* ]]; do
    rest=${rest#*'`'}
    span=${rest%%'`'*}
    rest=${rest#*'`'}
    for word in $span; do resolve_word "$word" "line $number"; done
  done
done <"$doc"

[ $checked -gt 0 ] || fail "names nothing in backticks"
[ $failures -eq 0 ] || { echo "$failures names of $doc do not resolve" >&2; exit 1; }
echo "all $checked names of $doc resolve"
