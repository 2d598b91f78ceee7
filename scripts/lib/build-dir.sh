# Sourced by the scripts that configure a preset. The presets' generator is Ninja; a build folder
# that another generator made (Unix Makefiles, before) can't be configured again, so it is made
# again from nothing. ccache keeps the cost of that low.
forget_other_generator() {
    local dir
    for dir in "$@"; do
        if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
            echo "$(basename "$0"): $dir was made by another generator; making it again"
            rm -rf "$dir"
        fi
    done
}
