# Sourced by the setup scripts: makes Debian source packages reachable for `apt-get source`.
#
# ensure_deb_src FROM[:TO]...
#   For every enabled binary ("deb") entry of this machine's apt sources whose suite is FROM, adds a
#   source ("deb-src") entry with the same URIs and the same Signed-By, for suite TO (default FROM),
#   component main. Nothing is added for a suite that already has source entries, and a suite the
#   machine takes no binary packages from is left out (a fresh system lists only the release); it
#   fails only when none of the suites can be had. The URIs are copied from the machine's own
#   configuration, so no host name lives in the repository.
#
# Example: ensure_deb_src bookworm bookworm-updates            # the release and its updates
#          ensure_deb_src bookworm:trixie                      # the next release's sources only
#
# The source lists are the ones apt itself reads (so $APT_CONFIG can point the functions elsewhere).

# The file the added entries go to, among apt's source parts.
_kavrel_deb_src_file() {
    echo "$(_kavrel_apt_path Dir::Etc::sourceparts/d)kavrel-deb-src.sources"
}

# Prints the path apt's configuration gives for item $1 (an apt-config shell item, e.g. Dir::Etc::sourcelist/f).
_kavrel_apt_path() {
    local path=""
    eval "$(apt-config shell path "$1")"
    echo "$path"
}

# Prints the suites that already have source entries, one a line.
_kavrel_source_suites() {
    apt-get indextargets --format '$(RELEASE)' 'Created-By: Sources' 2>/dev/null | sort -u
}

# Prints a deb822 source stanza for every binary entry of suite $1, naming suite $2.
_kavrel_deb_src_stanzas() {
    local from="$1" to="$2" file list parts own
    list="$(_kavrel_apt_path Dir::Etc::sourcelist/f)"
    parts="$(_kavrel_apt_path Dir::Etc::sourceparts/d)"
    own="$(_kavrel_deb_src_file)"
    for file in "$list" "$parts"*.list; do
        [ -f "$file" ] || continue
        # One-line form: deb [options] URI SUITE COMPONENTS...
        awk -v from="$from" -v to="$to" '
            $1 != "deb" { next }
            {
                signed = ""; i = 2
                if ($2 ~ /^\[/) {
                    while (i <= NF) {
                        opt = $i; gsub(/[\[\]]/, "", opt)
                        if (opt ~ /^signed-by=/) { sub(/^signed-by=/, "", opt); signed = opt }
                        if ($i ~ /\]$/) { i++; break }
                        i++
                    }
                }
                if ($(i + 1) != from) next
                printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n", $i, to
                if (signed != "") printf "Signed-By: %s\n", signed
                printf "\n"
            }' "$file"
    done
    for file in "$parts"*.sources; do
        [ -f "$file" ] || continue
        [ "$file" = "$own" ] && continue
        # deb822 form: stanzas separated by blank lines; Signed-By may continue on indented lines.
        awk -v from="$from" -v to="$to" '
            function flush() {
                if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no" && uris != "") {
                    n = split(suites, list, /[ \t]+/)
                    for (k = 1; k <= n; k++) if (list[k] == from) {
                        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n", uris, to
                        if (signed != "") printf "Signed-By:%s\n", signed
                        printf "\n"
                        break
                    }
                }
                types = uris = suites = signed = enabled = ""; field = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { if (field == "signed-by") signed = signed "\n" $0; next }
            {
                field = tolower($0); sub(/:.*/, "", field)
                value = $0; sub(/^[^:]*:/, "", value)
                if (field == "types") types = value
                else if (field == "uris") { uris = value; sub(/^[ \t]+/, "", uris) }
                else if (field == "suites") suites = value
                else if (field == "signed-by") signed = value
                else if (field == "enabled") { enabled = value; gsub(/[ \t]/, "", enabled) }
            }
            END { flush() }' "$file"
    done
}

ensure_deb_src() {
    local have added=0 found=0 pair from to stanzas
    have="$(_kavrel_source_suites)"
    for pair in "$@"; do
        from="${pair%%:*}"
        to="${pair#*:}"
        if grep -qx -- "$to" <<<"$have"; then
            found=1
            continue
        fi
        stanzas="$(_kavrel_deb_src_stanzas "$from" "$to")"
        if [ -z "$stanzas" ]; then
            echo "deb-src: no apt source for suite $from; $to is left out"
            continue
        fi
        echo "deb-src: adding source entries for $to"
        printf '%s\n\n' "$stanzas" >>"$(_kavrel_deb_src_file)"
        added=1
        found=1
    done
    if [ "$found" = 0 ]; then
        echo "deb-src: no apt source for any of the suites $*; add a deb-src entry by hand" >&2
        return 1
    fi
    if [ "$added" = 1 ]; then
        apt-get update -qq
    fi
}

# fetch_next_release_source FROM TO PACKAGE DEST
#   Fetches source package PACKAGE from suite TO (the next release) through an apt state of its own
#   under DEST/apt, with source entries copied from this machine's entries for suite FROM, and
#   unpacks it into DEST/PACKAGE-VERSION; prints that folder. The machine's own apt sources are
#   left alone, so newest-version look-ups of other source packages never see the next release.
#   Where the mirror serves the upstream tarball but not Debian's packaging files, the tarball
#   (checked against the signed index's SHA-256) is unpacked on its own.
fetch_next_release_source() {
    local from="$1" to="$2" package="$3" dest="$4" state version folder uris orig sum
    state="$dest/apt"
    mkdir -p "$state/etc/sources.list.d" "$state/lists/partial" "$state/cache/archives/partial"
    : >"$state/etc/sources.list"
    _kavrel_deb_src_stanzas "$from" "$to" >"$state/etc/sources.list.d/next.sources"
    if [ ! -s "$state/etc/sources.list.d/next.sources" ]; then
        echo "deb-src: no apt source for suite $from to copy for $to" >&2
        return 1
    fi
    local apt_options=(-o "Dir::Etc::SourceList=$state/etc/sources.list"
        -o "Dir::Etc::SourceParts=$state/etc/sources.list.d" -o "Dir::State::Lists=$state/lists"
        -o "Dir::Cache=$state/cache" -o APT::Sandbox::User=root)
    apt-get -qq "${apt_options[@]}" update >/dev/null
    version="$(apt-cache "${apt_options[@]}" showsrc --only-source "$package" | awk '/^Version:/ { print $2; exit }')"
    if [ -z "$version" ]; then
        echo "deb-src: no source package $package in $to" >&2
        return 1
    fi
    folder="$dest/$package-$version"
    if [ -f "$folder/.complete" ]; then
        echo "$folder"
        return
    fi
    rm -rf "$folder" "$dest/download"
    mkdir -p "$dest/download"
    (cd "$dest/download" && apt-get -qq "${apt_options[@]}" source "$package=$version" >/dev/null 2>&1) || true
    local unpacked
    unpacked="$(find "$dest/download" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)"
    if [ -z "$unpacked" ]; then
        # Asked from a folder without the tarball: apt lists only what it would still fetch.
        uris="$(cd "$state" && apt-get -qq "${apt_options[@]}" source --print-uris "$package=$version")"
        orig="$(awk '$2 ~ /\.orig\.tar\./ { print $2; exit }' <<<"$uris")"
        sum="$(awk '$2 ~ /\.orig\.tar\./ { sub(/^SHA256:/, "", $4); print $4; exit }' <<<"$uris")"
        if [ -z "$orig" ] || [ ! -f "$dest/download/$orig" ] ||
            [ "$(sha256sum "$dest/download/$orig" | cut -d' ' -f1)" != "$sum" ]; then
            echo "deb-src: could not fetch the source of $package $version" >&2
            return 1
        fi
        mkdir -p "$dest/download/unpacked"
        tar -xf "$dest/download/$orig" -C "$dest/download/unpacked"
        unpacked="$(find "$dest/download/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    fi
    mv "$unpacked" "$folder"
    rm -rf "$dest/download"
    touch "$folder/.complete"
    echo "$folder"
}
