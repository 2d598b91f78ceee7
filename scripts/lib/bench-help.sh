# Sourced by every scripts/bench-*: given --help or -h, prints the script's opening comment (what it
# measures, its options, what it prints) and exits before anything is built.
bench_help() {
    local argument
    for argument in "$@"; do
        case $argument in
            --help | -h)
                awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "scripts/$(basename "$0")"
                exit 0
                ;;
        esac
    done
}
