# Fetches pinned npm packages into a cache outside the work tree, each checked against its integrity.
# Sourced by scripts/setup-host and scripts/setup-windows.

# npm_data_folder CACHE NAME VERSION: where a package is unpacked ("@scope/name" becomes "scope-name").
npm_data_folder() {
    local name="${2#@}"
    printf '%s/%s-%s\n' "$1" "${name//\//-}" "$3"
}

# fetch_npm_data WHO LIST CACHE: each "name version integrity" line of LIST (# starts a comment) that CACHE
# lacks is packed from the registry, checked and unpacked there; a finished folder holds ".integrity".
fetch_npm_data() {
    local who="$1" list="$2" cache="$3" name version integrity folder work tarball actual
    while read -r name version integrity; do
        case "$name" in '' | '#'*) continue ;; esac
        folder="$(npm_data_folder "$cache" "$name" "$version")"
        if [ -f "$folder/.integrity" ] && [ "$(cat "$folder/.integrity")" = "$integrity" ]; then
            continue
        fi
        echo "$who: fetching $name@$version into $folder"
        work="$(mktemp -d)"
        (cd "$work" && npm pack --silent "$name@$version" >/dev/null)
        tarball="$(find "$work" -maxdepth 1 -name '*.tgz' | head -n 1)"
        if [ -z "$tarball" ]; then
            echo "$who: npm pack $name@$version produced no package" >&2
            rm -rf "$work"
            return 1
        fi
        actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w 0)"
        if [ "$actual" != "$integrity" ]; then
            echo "$who: $name@$version does not match its pinned integrity (got $actual)" >&2
            rm -rf "$work"
            return 1
        fi
        mkdir -p "$work/unpacked"
        tar -xzf "$tarball" -C "$work/unpacked" --strip-components=1 --no-same-owner
        printf '%s\n' "$integrity" >"$work/unpacked/.integrity"
        mkdir -p "$(dirname "$folder")"
        rm -rf "$folder"
        mv "$work/unpacked" "$folder"
        chmod -R a+rX "$folder"
        rm -rf "$work"
    done <"$list"
}
