/*
 * Ties the shell loop to this process's id, so it deletes nothing while the caller still runs.
 */
#include "src/main/self_removal.hpp"

#include "kavrel-bundle/src/fsops/fsops.hpp"
#include "src/main/platform.hpp"

namespace kavrel {

void remove_self_later(const std::filesystem::path& file) {
    (void)start_detached(
        shell_removal_process(file, bundle::fsops::current_process_id(), process_is_elevated()));
}

}  // namespace kavrel
