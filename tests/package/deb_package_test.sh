#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from the build, its control fields and
# files, its desktop entry and icons, and the packaged program started offscreen from an unpacked
# root up to its first paint. Changes nothing on the machine: all of it happens in a temporary
# folder, and the installation is only simulated.
#
#   deb_package_test.sh <cpack> <build dir> <first-paint preload library> <version>
set -euo pipefail
cpack=$1 build=$2 probe=$3 version=$4

failures=0
fail() { printf 'FAIL: %s\n' "$*"; failures=$((failures + 1)); }
stop() { printf 'FAIL: %s\n' "$*"; exit 1; }
# Says ok when the section that started with $mark failed nothing.
section() { mark=$failures; }
passed() { if ((failures == mark)); then printf 'ok: %s\n' "$*"; fi; }

for tool in dpkg-deb dpkg-query dpkg-shlibdeps desktop-file-validate file readelf ldd apt-get; do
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
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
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
depends=$(field Depends)
echo "Depends: $depends"
depended=$(names "$depends")
depends_on() { grep -qxF "$1" <<<"$depended"; }
for font in fonts-wine fonts-ipafont-gothic; do
  depends_on "$font" || fail "Depends lacks $font"
done
passed "control fields"

# --- files: exactly the program, the desktop entry and five icons, root-owned, usual modes
section
expected=$(printf '%s\n' \
  '-rwxr-xr-x root/root ./usr/bin/veskasend' \
  '-rw-r--r-- root/root ./usr/share/applications/veskasend.desktop' \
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
passed "7 files, as installed"

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/veskasend"

# --- the program file: for this architecture, no library path of its own (nothing is taken from
# the build tree), every library it links of a package named in Depends (what shlibdeps found)
section
file -b "$program" | grep -q 'ELF 64-bit LSB .*x86-64' || fail "the program is $(file -b "$program")"
if readelf -d "$program" | grep -Eq 'RPATH|RUNPATH'; then
  fail "the program carries a library path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
fi
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
qt_needed=$(grep -c '^libQt6' <<<"$needed" || true)
((qt_needed > 0)) || fail "the program links no Qt library: $needed"
resolved=$(ldd "$program")
paths=()
for lib in $needed; do
  path=$(awk -v l="$lib" '$1 == l && $2 == "=>" { print $3; exit }' <<<"$resolved")
  if [[ $path == /* ]]; then paths+=("$path"); else fail "$lib is not found here"; fi
done
owned=$(owners "${paths[@]}")
for path in "${paths[@]}"; do
  pkg=$(owner_of "$path" "$owned")
  depends_on "$pkg" || fail "the program links $path of '${pkg:-no package}', not in Depends"
done
passed "the program links $(wc -w <<<"$needed") libraries ($qt_needed of Qt), each of a package in Depends"

# --- desktop entry and icons
section
entry="$root/usr/share/applications/veskasend.desktop"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed: $report"
[[ -z $report ]] || fail "desktop-file-validate reports: $report"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[[ -n $exec_name && -x $root/usr/bin/$exec_name ]] || fail "the entry starts '$exec_name', not a packaged program"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 24 32 48 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  if [[ ! -f $png ]]; then fail "no icon '$icon' of ${size}x$size"; continue; fi
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png is $(file -b "$png")"
done
passed "desktop entry valid, starts $exec_name; icon $icon in 5 sizes"

# --- the packaged program, started from a folder holding the installer, up to its first paint
section
run="$work/run"
mkdir "$run"
printf '10 PRINT "HELLO"\r\n' >"$run/VESKA.BAS"
set +e
(cd "$run" && env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH QT_QPA_PLATFORM=offscreen \
   LD_PRELOAD="$probe" timeout 60 "$program" >"$work/probe.out" 2>"$work/probe.err" </dev/null)
status=$?
set -e
grep -v '^loaded ' "$work/probe.out" || true
[[ $status -eq 0 ]] || fail "the program ended with status $status: $(tail -20 "$work/probe.err")"
probe_says() { grep -qxF "$1" "$work/probe.out"; }
probe_says "program $program" || fail "the process did not run the packaged program"
probe_says "window VESKA インストーラ転送ツール" || fail "no first paint of the main window"
# The fonts the package depends on give the window its face.
probe_says "font Tahoma" || fail "the window's font did not resolve to Tahoma (fonts-wine)"
# It found the installer in its folder: the transfer can be started.
probe_says "button Transfer VESKA installer=enabled" ||
  fail "the transfer button is not enabled with VESKA.BAS present"
# What the running program loaded, its platform plugin included (no link names it, so shlibdeps
# cannot see it), all comes with the package's dependencies.
mapfile -t loaded < <(sed -n 's/^loaded //p' "$work/probe.out" | grep -vxF "$(readlink -f "$probe")")
((${#loaded[@]} > 0)) || fail "the probe saw nothing loaded"
printf '%s\n' "${loaded[@]}" | grep -q '/plugins/platforms/' || fail "no platform plugin was loaded"
brought=$(closure "$depends")
owned=$(owners "${loaded[@]}")
for path in "${loaded[@]}"; do
  pkg=$(owner_of "$path" "$owned")
  [[ -n $pkg ]] || { fail "the program loaded $path, of no package"; continue; }
  grep -qxF "$pkg" <<<"$brought" || fail "the program loaded $path of $pkg, which Depends does not bring"
done
passed "the program painted its window; the ${#loaded[@]} shared objects it loaded are of $(wc -l <<<"$brought") packages Depends brings"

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
