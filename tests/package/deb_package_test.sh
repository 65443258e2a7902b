#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from the build, its control fields and
# files, its desktop entry, icons, manual pages, metainfo, copyright and changelog, the
# packaged program started offscreen from an unpacked root up to its first paint, directly and
# through the desktop entry's "Open with" helper, and the packaged veskasend-cli sending to a
# pseudo-terminal pair (socat). Changes nothing on the machine: all of it happens in a temporary
# folder, and the installation is only simulated.
#
#   deb_package_test.sh <cpack> <build dir> <first-paint preload library> <version> <LICENSE>
#
# A search that may stop before its input ends (grep -q) reads a variable, never a pipe: under
# pipefail the writer's broken pipe would count as a failure.
set -euo pipefail
cpack=$1 build=$2 probe=$3 version=$4 licence=$5

failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }
stop() { printf 'FAIL: %s\n' "$*"; exit 1; }
# Says ok when the section that started with $mark failed nothing.
section() { mark=$failures; }
passed() { if ((failures == mark)); then printf 'ok: %s\n' "$*"; fi; }

for tool in dpkg-deb dpkg-query dpkg-shlibdeps desktop-file-validate appstreamcli file readelf ldd apt-get man socat; do
  command -v "$tool" >/dev/null || stop "$tool is missing (scripts/setup.sh installs it)"
done

[[ -f $probe ]] || stop "no preload library $probe"

work=$(mktemp -d "$PWD/deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package names in a dependency field, one a line: no versions, alternatives each on its own.
names() { tr ',|' '\n\n' <<<"$1" | sed -e 's/(.*)//' -e 's/:.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u; }

# The installed packages that the given dependency field brings in, directly or through theirs,
# one a line; a virtual name brings in its installed providers.
closure() {
  dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
    awk -F'\t' -v seeds="$1" '
      function names(s, out,   n, parts, i, x) {
        gsub(/\([^)]*\)/, "", s); gsub(/\|/, ",", s)
        n = split(s, parts, ",")
        for (i = 1; i <= n; i++) {
          x = parts[i]; gsub(/[ \t]/, "", x); sub(/:.*/, "", x)
          if (x != "") out[x] = 1
        }
      }
      $1 ~ /^ii/ {
        installed[$2] = 1
        deps[$2] = deps[$2] ", " $4
        split("", provided); names($3, provided)
        for (p in provided) providers[p] = providers[p] " " $2
      }
      END {
        n = 0
        split("", want); names(seeds, want)
        for (w in want) { queued[w] = 1; queue[++n] = w }
        for (i = 1; i <= n; i++) {
          w = queue[i]
          m = split(((w in installed) ? w : "") " " providers[w], found, " ")
          for (j = 1; j <= m; j++) {
            c = found[j]
            if (c == "" || (c in done)) continue
            done[c] = 1; print c
            split("", more); names(deps[c], more)
            for (d in more) if (!(d in queued)) { queued[d] = 1; queue[++n] = d }
          }
        }
      }' | sort -u
}

# "<real path> <package>" for each given file the dpkg database lists. dpkg knows a file by the
# path its package ships: the link or its target, with or without /usr in front (merged /usr).
owners() {
  local f real candidates=() line pkg path
  for f in "$@"; do
    real=$(readlink -f "$f")
    candidates+=("$f" "$real" "${real#/usr}")
  done
  { dpkg-query -S "${candidates[@]}" 2>/dev/null || true; } | while IFS= read -r line; do
    [[ $line == diversion* ]] && continue
    pkg=${line%%: /*} path=/${line#*: /}
    pkg=${pkg%%,*} && pkg=${pkg%%:*}
    echo "$(readlink -f "$path") $pkg"
  done | sort -u
}
owner_of() { awk -v f="$(readlink -f "$1")" '$1 == f { print $2; exit }' <<<"$2"; }

# --- the package file
# Under a group-writable umask, as some builders have it: the package's modes must not follow it.
(umask 0002 && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  stop "cpack failed: $(tail -20 "$work/cpack.log")"
deb="$work/out/veskasend_${version}_amd64.deb"
[[ -f $deb ]] || stop "no $(basename "$deb"); cpack made: $(cd "$work/out" && ls)"
echo "ok: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# --- control fields
section
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == veskasend ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == amd64 ]] || fail "Architecture is '$(field Architecture)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
[[ $(field Section) == comm ]] || fail "Section is '$(field Section)', not comm"
# Debian's tools show the description as it is: no line beyond 80 columns.
long=$(field Description | awk 'length($0) > 80')
[[ -z $long ]] || fail "Description lines longer than 80 columns: $long"
depends=$(field Depends)
echo "Depends: $depends"
depended=$(names "$depends")
depends_on() { grep -qxF "$1" <<<"$depended"; }
for font in fonts-wine fonts-ipafont-gothic; do
  depends_on "$font" || fail "Depends lacks $font"
done
# The trial without a device needs a virtual null-modem.
[[ $(field Suggests) == socat ]] || fail "Suggests is '$(field Suggests)', not socat"
[[ $(field Homepage) == https://* ]] || fail "Homepage is '$(field Homepage)'"
passed "control fields"

# --- files: exactly what the install rules name, root-owned, usual modes
section
expected=$(printf '%s\n' \
  '-rwxr-xr-x root/root ./usr/bin/veskasend' \
  '-rwxr-xr-x root/root ./usr/bin/veskasend-cli' \
  '-rwxr-xr-x root/root ./usr/libexec/veskasend/veskasend-open' \
  '-rw-r--r-- root/root ./usr/share/applications/veskasend.desktop' \
  '-rw-r--r-- root/root ./usr/share/doc/veskasend/changelog.gz' \
  '-rw-r--r-- root/root ./usr/share/doc/veskasend/copyright' \
  '-rw-r--r-- root/root ./usr/share/doc/veskasend/README' \
  '-rw-r--r-- root/root ./usr/share/doc/veskasend/examples/VESKA.BAS' \
  '-rw-r--r-- root/root ./usr/share/man/man1/veskasend.1.gz' \
  '-rw-r--r-- root/root ./usr/share/man/man1/veskasend-cli.1.gz' \
  '-rw-r--r-- root/root ./usr/share/metainfo/local.veskasend.veskasend.metainfo.xml' \
  '-rw-r--r-- root/root ./usr/share/mime/packages/veskasend.xml' \
  '-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/veskasend.png' \
  '-rw-r--r-- root/root ./usr/share/icons/hicolor/24x24/apps/veskasend.png' \
  '-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/veskasend.png' \
  '-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/veskasend.png' \
  '-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/veskasend.png' | sort)
listing=$(dpkg-deb -c "$deb")
echo "$listing"
files=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$listing" | sort)
[[ $files == "$expected" ]] || fail "the package's files are not what the install rules name:
$(diff <(echo "$expected") <(echo "$files") || true)"
folders=$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1, $6 }' <<<"$listing")
[[ -z $folders ]] || fail "folders not 0755 (the builder's umask leaked in): $folders"
passed "$(wc -l <<<"$expected") files, as installed"

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/veskasend"
cli="$root/usr/bin/veskasend-cli"

# --- the program files: for this architecture, no library path of their own (nothing is taken
# from the build tree), every library they link of a package named in Depends (what shlibdeps
# found); the window links Qt, the command-line program does not
check_program_file() {
  local file=$1 wants_qt=$2 kind dynamic needed qt_needed resolved paths=() lib path owned pkg
  kind=$(file -b "$file")
  grep -q 'ELF 64-bit LSB .*x86-64' <<<"$kind" || fail "$file is $kind"
  dynamic=$(readelf -d "$file")
  if grep -Eq 'RPATH|RUNPATH' <<<"$dynamic"; then
    fail "$file carries a library path: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")"
  fi
  needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  qt_needed=$(grep -c '^libQt6' <<<"$needed" || true)
  if [[ $wants_qt == yes ]]; then
    ((qt_needed > 0)) || fail "$file links no Qt library: $needed"
  else
    ((qt_needed == 0)) || fail "$file links Qt: $(grep '^libQt6' <<<"$needed" | tr '\n' ' ')"
  fi
  resolved=$(ldd "$file")
  for lib in $needed; do
    path=$(awk -v l="$lib" '$1 == l && $2 == "=>" { print $3; exit }' <<<"$resolved")
    if [[ $path == /* ]]; then paths+=("$path"); else fail "$lib is not found here"; fi
  done
  owned=$(owners "${paths[@]}")
  for path in "${paths[@]}"; do
    pkg=$(owner_of "$path" "$owned")
    depends_on "$pkg" || fail "$file links $path of '${pkg:-no package}', not in Depends"
  done
  echo "${file##*/}: $(wc -w <<<"$needed") libraries ($qt_needed of Qt)"
}
section
check_program_file "$program" yes
check_program_file "$cli" no
passed "the programs link only libraries of packages in Depends; only the window links Qt"

# --- desktop entry and icons
section
entry="$root/usr/share/applications/veskasend.desktop"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed: $report"
[[ -z $report ]] || fail "desktop-file-validate reports: $report"
entry_key() { sed -n "s/^$1=//p" "$entry"; }
# English by default, the Japanese title for Japanese.
[[ $(entry_key Name) == "VESKA installer transfer tool" ]] || fail "Name is '$(entry_key Name)'"
[[ $(entry_key 'Name\[ja\]') == "VESKA インストーラ転送ツール" ]] || fail "Name[ja] is '$(entry_key 'Name\[ja\]')'"
[[ -n $(entry_key Comment) && -n $(entry_key Keywords) ]] || fail "no Comment or no Keywords"
# "Open with" on BASIC files, whose MIME type the package defines.
[[ ";$(entry_key MimeType)" == *";text/x-basic;"* ]] || fail "MimeType is '$(entry_key MimeType)', not text/x-basic"
mime="$root/usr/share/mime/packages/veskasend.xml"
grep -q '<mime-type type="text/x-basic">' "$mime" && grep -q '<glob pattern="\*.bas"/>' "$mime" ||
  fail "the package's MIME type does not make *.bas text/x-basic"
exec_line=$(entry_key Exec)
exec_path=${exec_line%% *}
[[ $exec_line == "$exec_path %f" ]] || fail "Exec is '$exec_line', not a program given the file (%f)"
[[ $exec_path == /usr/* && -x $root$exec_path ]] || fail "the entry starts '$exec_path', not a packaged program"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 24 32 48 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  if [[ ! -f $png ]]; then fail "no icon '$icon' of ${size}x$size"; continue; fi
  kind=$(file -b "$png")
  grep -q "PNG image data, $size x $size," <<<"$kind" || fail "$png is $kind"
done
passed "desktop entry valid, English with Name[ja], opens text/x-basic with $exec_path; icon $icon in 5 sizes"

# --- documents: manual page, metainfo, copyright, changelog
section
manual="$root/usr/share/man/man1/veskasend.1.gz"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >"$work/man.txt") ||
  fail "man cannot show the manual page: $man_warnings"
[[ -z $man_warnings ]] || fail "the manual page draws warnings: $man_warnings"
for text in "veskasend - send the VESKA installer" "QT_SCALE_FACTOR" "dialout" "Error: 13" "EXIT STATUS" "VESKAC.BAS"; do
  grep -qF -- "$text" "$work/man.txt" || fail "the manual page does not say '$text'"
done
metainfo="$root/usr/share/metainfo/local.veskasend.veskasend.metainfo.xml"
validation=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $validation"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo names no release $version"
grep -q '<launchable type="desktop-id">veskasend.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch veskasend.desktop"
copyright="$root/usr/share/doc/veskasend/copyright"
[[ $(head -1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not machine-readable: $(head -1 "$copyright")"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat licence"
# The stand-alone licence paragraph is LICENSE's text below its copyright line, as the format
# indents it.
body=$(awk 'prev == "" && $0 == "License: Expat" { on = 1 } { prev = $0 } on && NR > 1' "$copyright" |
  tail -n +2 | sed -e 's/^ \.$//' -e 's/^ //')
licence_body=$(sed -n '/^Permission is hereby granted/,$p' "$licence")
[[ $body == "$licence_body" ]] || fail "the copyright file's licence is not LICENSE's:
$(diff <(echo "$licence_body") <(echo "$body") || true)"
changelog="$root/usr/share/doc/veskasend/changelog.gz"
# Compressed at the highest level, without a name or time stamp (bytes 4-7: the time).
header=$(od -An -tx1 -N 10 "$changelog" | tr -d ' \n')
[[ $header == 1f8b0800000000000203 ]] || fail "changelog.gz has the header $header, not gzip -9n's"
first=$(zcat "$changelog" | sed -n 1p)
[[ $first =~ ^veskasend\ \($version\)\ [a-z]+\;\ urgency= ]] || fail "the changelog begins '$first'"
zcat "$changelog" >"$work/changelog"
grep -Eq '^ -- .+  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} ' "$work/changelog" ||
  fail "the changelog has no trailer line: $(cat "$work/changelog")"
# The command-line program's page names every option and exit status its --help names, so it
# cannot fall behind the program.
cli_manual="$root/usr/share/man/man1/veskasend-cli.1.gz"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$cli_manual" 2>&1 >"$work/cli-man.txt") ||
  fail "man cannot show the veskasend-cli manual page: $man_warnings"
[[ -z $man_warnings ]] || fail "the veskasend-cli manual page draws warnings: $man_warnings"
# man hyphenates at the line end and justifies with extra blanks; the texts are looked for in the
# page joined up again, blanks squeezed.
cli_man_text=$(sed -e ':a' -e '/[a-z]\xe2\x80\x90$/N; s/\xe2\x80\x90\n *//; ta' "$work/cli-man.txt" | tr -s ' ')
help=$("$cli" --help) || fail "veskasend-cli --help failed"
help_options=$(grep -oE -- '(^|[ ,])--[a-z][a-z-]+' <<<"$help" | sed 's/^[ ,]*//' | sort -u)
[[ -n $help_options ]] || fail "veskasend-cli --help names no options: $help"
for option in $help_options "veskasend-cli - send the VESKA installer" "EXIT STATUS"; do
  grep -qF -- "$option" <<<"$cli_man_text" || fail "the veskasend-cli manual page does not say '$option'"
done
help_statuses=$(sed -n '/^Exit status/,$p' <<<"$help" | grep -oE '^ +[0-9]+ ' | tr -d ' ')
[[ -n $help_statuses ]] || fail "veskasend-cli --help names no exit statuses: $help"
# Each status is a tag of its own, at the section's indent, alone or followed by its text.
man_statuses=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$work/cli-man.txt" | sed -nE 's/^ {7}([0-9]+)( {2,}.*)?$/\1/p')
[[ $(sort -n <<<"$help_statuses") == $(sort -n <<<"$man_statuses") ]] ||
  fail "exit statuses: --help names $(echo $help_statuses), the manual page $(echo $man_statuses)"
passed "manual pages ($(wc -w <<<"$help_options") options and $(wc -w <<<"$help_statuses") exit statuses of veskasend-cli), metainfo, copyright and changelog"

# --- the packaged program, started from a folder holding the installer, up to its first paint
section
run="$work/run"
mkdir "$run"
printf '10 PRINT "HELLO"\r\n' >"$run/VESKA.BAS"
# Runs a command of the unpacked package in folder $1 with the probe; its report goes to $2.
start_packaged() {
  local folder=$1 out=$2 status
  shift 2
  set +e
  (cd "$folder" && env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH QT_QPA_PLATFORM=offscreen \
     LD_PRELOAD="$probe" timeout 60 "$@" >"$out" 2>"$out.err" </dev/null)
  status=$?
  set -e
  grep -v '^loaded ' "$out" || true
  [[ $status -eq 0 ]] || fail "$* ended with status $status: $(tail -20 "$out.err")"
}
start_packaged "$run" "$work/probe.out" "$program"
probe_says() { grep -qxF "$1" "$work/probe.out"; }
probe_says "program $program" || fail "the process did not run the packaged program"
probe_says "window VESKA インストーラ転送ツール" || fail "no first paint of the main window"
# The fonts the package depends on give the window its face.
probe_says "font Tahoma" || fail "the window's font did not resolve to Tahoma (fonts-wine)"
# It found the installer in its folder: the transfer can be started.
probe_says "button Transfer VESKA installer=enabled" ||
  fail "the transfer button is not enabled with VESKA.BAS present"
passed "the program painted its window and found the installer"

# --- what the package promises to bring: the libraries the program links (checked above), and
# the platform plugins that draw its window with the libraries they link. Qt may load more
# (image formats, input methods, icon engines of whatever else is installed); those are not the
# package's to bring, so they are not judged.
section
mapfile -t loaded < <(sed -n 's/^loaded //p' "$work/probe.out")
platform=$(printf '%s\n' "${loaded[@]}" | sed -n '\|/plugins/platforms/|p')
[[ -n $platform ]] || fail "no platform plugin was loaded"
plugins=()
for plugin in $platform; do
  plugins+=("$plugin")
  # Desktops draw through xcb, whichever plugin this offscreen run took.
  [[ -f ${plugin%/*}/libqxcb.so ]] && plugins+=("${plugin%/*}/libqxcb.so")
done
mapfile -t plugins < <(printf '%s\n' "${plugins[@]}" | sort -u)
judged=("${plugins[@]}")
for plugin in "${plugins[@]}"; do
  links=$(ldd "$plugin")
  grep -q 'not found' <<<"$links" && fail "$plugin links a library not found here: $(grep 'not found' <<<"$links")"
  while read -r lib; do judged+=("$lib"); done < <(awk '$2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$links")
done
brought=$(closure "$depends")
owned=$(owners "${judged[@]}")
for path in "${judged[@]}"; do
  pkg=$(owner_of "$path" "$owned")
  [[ -n $pkg ]] || { fail "$path, of a platform plugin, is of no package"; continue; }
  grep -qxF "$pkg" <<<"$brought" || fail "$path (of a platform plugin) is of $pkg, which Depends does not bring"
done
passed "the platform plugins ($(printf '%s ' "${plugins[@]##*/}")) and the $((${#judged[@]} - ${#plugins[@]})) libraries they link come with Depends"

# --- "Open with": the desktop entry's helper starts the program in the folder of the file it is
# given, whatever the folder it is started in
section
elsewhere="$work/elsewhere"
mkdir "$elsewhere" "$work/installer folder"
printf '10 PRINT "HELLO"\r\n' >"$work/installer folder/VESKA.BAS"
start_packaged "$elsewhere" "$work/open.out" "$root$exec_path" "$work/installer folder/VESKA.BAS"
grep -qxF "program $program" "$work/open.out" || fail "the helper did not start the packaged program"
grep -qxF "folder $(cd "$work/installer folder" && pwd -P)" "$work/open.out" || fail "the helper did not start it in the file's folder"
grep -qxF "button Transfer VESKA installer=enabled" "$work/open.out" ||
  fail "started by the helper, the program did not find the installer beside the file"
passed "the helper started the program in the file's folder"

# --- "Open with" on a file whose folder cannot be entered: started from the desktop there is no
# terminal, so the program's error box says it, and no main window opens in another folder
section
gone="$work/gone folder/VESKA.BAS"
set +e
(cd "$elsewhere" && env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH QT_QPA_PLATFORM=offscreen \
   LD_PRELOAD="$probe" timeout 60 "$root$exec_path" "$gone" >"$work/gone.out" 2>"$work/gone.err" </dev/null)
gone_status=$?
set -e
gone_message="Cannot open the folder of $gone: No such file or directory"
[[ $gone_status -eq 1 ]] || fail "the helper ended with status $gone_status, not 1: $(tail -5 "$work/gone.err")"
# The box carries the title of every box of the program: the program file's name.
grep -qxF "window veskasend" "$work/gone.out" || fail "no box with the program's title: $(cat "$work/gone.out")"
grep -qxF "label $gone_message." "$work/gone.out" || fail "the box does not say '$gone_message.': $(grep '^label' "$work/gone.out")"
grep -q '^button Transfer' "$work/gone.out" && fail "the main window opened"
grep -qxF "veskasend-open: $gone_message" "$work/gone.err" || fail "standard error does not say it: $(cat "$work/gone.err")"
passed "a folder that cannot be entered is shown in the program's error box, status 1"

# --- the packaged veskasend-cli: its version, and a transfer to a pseudo-terminal pair standing
# in for the cable and the device
section
cli_version=$(env -u LD_LIBRARY_PATH "$cli" --version) || fail "veskasend-cli --version failed"
[[ $cli_version == "veskasend-cli $version" ]] || fail "veskasend-cli --version says '$cli_version'"
cli_run="$work/cli"
mkdir "$cli_run"
printf '10 PRINT "HELLO"\r\n20 END\r\n' >"$cli_run/VESKA.BAS"
socat pty,raw,echo=0,link="$cli_run/device" pty,raw,echo=0,link="$cli_run/port" 2>"$cli_run/socat.err" &
socat_pid=$!
for _ in $(seq 100); do [[ -e $cli_run/device && -e $cli_run/port ]] && break; sleep 0.05; done
timeout 60 cat "$cli_run/device" >"$cli_run/received" &
reader_pid=$!
set +e
(cd "$cli_run" && env -u LD_LIBRARY_PATH timeout 60 "$cli" -p "$cli_run/port" >"$cli_run/out" 2>"$cli_run/err" </dev/null)
cli_status=$?
set -e
expected_bytes=$(printf '10 PRINT "HELLO"\r\n20 END\r\n\x1a' | od -An -tx1 | tr -s ' \n' ' ')
for _ in $(seq 100); do
  (($(stat -c %s "$cli_run/received") >= 25)) && break
  sleep 0.05
done
sleep 0.2  # anything after the end would arrive now
kill "$reader_pid" "$socat_pid" 2>/dev/null || true
wait "$reader_pid" "$socat_pid" 2>/dev/null || true
received_bytes=$(od -An -tx1 "$cli_run/received" | tr -s ' \n' ' ')
[[ $cli_status -eq 0 ]] || fail "veskasend-cli ended with status $cli_status: $(cat "$cli_run/err")"
[[ $received_bytes == "$expected_bytes" ]] ||
  fail "the device got$received_bytes, not$expected_bytes (socat: $(cat "$cli_run/socat.err"))"
passed "the packaged veskasend-cli ($cli_version) sent VESKA.BAS to a pseudo-terminal, status 0"

# --- installable here: apt resolves its dependencies (a simulation; nothing is installed)
section
if simulation=$(apt-get install -s "$deb" 2>&1); then
  if grep -q '^Inst veskasend ' <<<"$simulation"; then
    echo "$(grep '^Inst veskasend ' <<<"$simulation")"
  elif ! grep -q 'veskasend is already the newest version' <<<"$simulation"; then
    fail "apt-get would not install it: $simulation"
  fi
else
  fail "apt-get cannot install it: $simulation"
fi
passed "apt-get resolves its dependencies"

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "all checks passed"
