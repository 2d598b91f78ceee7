#include "kavrel-bundle/src/dll_search.hpp"

#include <windows.h>

namespace kavrel::bundle {

void restrict_dll_search_to_system_folder() {
    // Every supported Windows has it; a failure leaves nothing better to do than go on.
    (void)SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace kavrel::bundle
