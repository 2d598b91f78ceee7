# Sourced by the setup scripts: installs Debian packages without apt's and dpkg's progress lines.
#
# install_missing_packages NAME PACKAGE...
#   Installs those of the packages that are not installed yet, through $SUDO when it is set; NAME
#   starts the script's lines. The package manager's output is kept in a log that is shown only
#   when the installation fails.
install_missing_packages() {
    local name="$1" missing=() package log
    shift
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        echo "$name: every package is installed"
        return
    fi
    echo "$name: installing ${missing[*]}"
    log="$(mktemp)"
    # sudo clears the environment, so the front end is set on the far side of it.
    if ! { ${SUDO:-} apt-get update -qq &&
        ${SUDO:-} env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
        >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        rm -f "$log"
        echo "$name: installing the packages failed" >&2
        return 1
    fi
    rm -f "$log"
}
