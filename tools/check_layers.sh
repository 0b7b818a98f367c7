#!/usr/bin/env bash
# Checks that every include in src/ points down the layers or stays in its own
# folder: never up, never sideways to a folder on the same layer. However it is
# written (`#  include`, a tab, angle brackets, a path through ..), an include is
# read as the compiler reads it. Checks as well that no header of the terminal,
# the printer, chafa or POSIX is included above src/platform, that each
# folder's library (velomar_layer in its CMakeLists.txt) links only to layers
# below it, and that every source is listed in one. Prints each offence; exit 1
# when any.
#   tools/check_layers.sh [SRC]    (SRC: the tree to check, src/ beside this script by default)
set -euo pipefail
src=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../src}" && pwd)

# Lowest first. Folders on one line are side by side and must not include each
# other; the files at the top of src/ (main, main_menu) stand above them all.
layers=(
  "base"
  "platform"
  "screen"
  "widgets"
  "core"
  "exchange help lists reports rides"
  "cli"
)
declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done
top=${#layers[@]}
rank[.]=$top
platform=${rank[platform]}

# Headers of the terminal (curses, terminfo), the printer (CUPS), chafa and its
# glib, and of POSIX beyond the C and C++ libraries: the platform's alone.
system_headers='^(n?curses|ncursesw/|term\.h|termcap\.h|unctrl\.h|cups/|chafa|glib|gio/|unistd\.h|fcntl\.h|dirent\.h|termios\.h|poll\.h|signal\.h|pwd\.h|grp\.h|dlfcn\.h|pthread\.h|sched\.h|semaphore\.h|spawn\.h|syslog\.h|libgen\.h|fnmatch\.h|glob\.h|wordexp\.h|langinfo\.h|iconv\.h|nl_types\.h|utime\.h|utmpx\.h|netdb\.h|mqueue\.h|aio\.h|sys/|arpa/|net/|netinet/|linux/|asm/)'

# An include however it is spaced: the kind of quote, then the name.
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'

bad=0
offence() {
  echo "$1"
  bad=1
}

# The folder of a path relative to src/ (its first part, "." for the top
# files) into $folder; no subshells, as the tree has many includes.
folder_of() {
  case $1 in
    */*) folder=${1%%/*} ;;
    *) folder=. ;;
  esac
}

# A path with its "." and ".." parts resolved into $path; "../" first when it leaves the root.
normalise() {
  local -a parts=() out=()
  local part
  IFS=/ read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..) if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  local IFS=/
  path="${out[*]}"
}

check_include() {
  local rel=$1 number=$2 line=$3 kind=$4 name=$5
  local own dir
  folder_of "$rel"
  own=$folder
  dir=${rel%/*}
  [ "$dir" = "$rel" ] && dir=.
  # The compiler looks beside the including file first (quoted includes only),
  # then in src/, which every library has on its include path.
  if [ "$kind" = '"' ] && [ -e "$src/$dir/$name" ]; then
    normalise "$dir/$name"
  elif [ -e "$src/$name" ]; then
    normalise "$name"
  else
    # Not the program's own: a header of the system or of a library.
    if [ "${rank[$own]}" -gt "$platform" ] && [[ $name =~ $system_headers ]]; then
      offence "system header above the platform: $rel:$number: $line"
    fi
    return
  fi
  case $path in
    ../* | ..)
      offence "include from outside src/: $rel:$number: $line"
      return
      ;;
  esac
  folder_of "$path"
  [ "$folder" = "$own" ] && return
  if [ -z "${rank[$folder]+set}" ]; then
    offence "include of a folder outside the layers ($folder): $rel:$number: $line"
  elif [ "${rank[$folder]}" -gt "${rank[$own]}" ]; then
    offence "upward include: $rel:$number: $line"
  elif [ "${rank[$folder]}" -eq "${rank[$own]}" ]; then
    offence "sideways include: $rel:$number: $line"
  fi
}

mapfile -d '' sources < <(find "$src" \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.inc' \) -print0)
for file in "${sources[@]}"; do
  rel=${file#"$src"/}
  folder_of "$rel"
  if [ -z "${rank[$folder]+set}" ]; then
    offence "folder outside the layers: $rel (add it to the layers in tools/check_layers.sh)"
  fi
done
if [ ${#sources[@]} -gt 0 ]; then
  while IFS= read -r hit; do
    file=${hit%%:*}
    hit=${hit#*:}
    number=${hit%%:*}
    line=${hit#*:}
    rel=${file#"$src"/}
    folder_of "$rel"
    [ -n "${rank[$folder]+set}" ] || continue
    [[ $line =~ $include ]] || continue
    check_include "$rel" "$number" "$line" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include' "${sources[@]}" || true)
fi

# Every source is built: listed in its folder's CMakeLists.txt (the top's for
# main.cpp and main_menu.cpp), the sources of subfolders in their folder's.
for file in "${sources[@]}"; do
  [[ $file == *.cpp ]] || continue
  rel=${file#"$src"/}
  folder_of "$rel"
  if [ "$folder" = . ]; then list=$src/CMakeLists.txt name=$rel; else list=$src/$folder/CMakeLists.txt name=${rel#*/}; fi
  if [ ! -f "$list" ] || ! sed 's/#.*//' "$list" | grep -qE "(^|[[:space:](/])${name//./\\.}([[:space:])]|$)"; then
    offence "source in no library: $rel (list it in ${list#"$src"/})"
  fi
done

# Each velomar_layer(<folder> ... BELOW velomar_<folder>...) links only downward.
while IFS= read -r -d '' list; do
  rel=${list#"$src"/}
  dir=$(dirname "$rel")
  calls=$(sed 's/#.*//' "$list" | tr '\n\t' '  ' | grep -o 'velomar_layer([^)]*)' || true)
  [ -n "$calls" ] || continue
  while IFS= read -r call; do
    read -r -a words <<<"${call#velomar_layer(}"
    words[-1]=${words[-1]%)}
    name=${words[0]}
    own=$([ "$dir" = . ] && echo . || echo "$dir")
    if [ "$own" != . ] && [ "$name" != "$own" ]; then
      offence "library velomar_$name is made in $rel, not in the folder of its name"
    fi
    [ -n "${rank[$own]+set}" ] || continue
    below=0
    for word in "${words[@]:1}"; do
      case $word in
        BELOW) below=1 ;;
        SOURCES) below=0 ;;
        velomar_*)
          if [ $below = 1 ]; then
            under=${word#velomar_}
            if [ -z "${rank[$under]+set}" ] || [ "${rank[$under]}" -ge "${rank[$own]}" ]; then
              offence "library velomar_$name links to $word, which is not below it: $rel"
            fi
          fi
          ;;
      esac
    done
  done <<<"$calls"
done < <(find "$src" -name CMakeLists.txt -print0)
exit $bad
