#include "kavrel-bundle/src/system/dll_search.hpp"

#include <windows.h>

namespace kavrel::bundle {

void restrict_dll_search_to_system_folder() {
    // Every supported Windows has these; a failure leaves nothing better to do than go on.
    (void)SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // A DLL that the system folder holds comes from there even when a load names it otherwise, and
    // none comes from a share.
    PROCESS_MITIGATION_IMAGE_LOAD_POLICY policy{};
    policy.PreferSystem32Images = 1;
    policy.NoRemoteImages = 1;
    (void)SetProcessMitigationPolicy(ProcessImageLoadPolicy, &policy, sizeof policy);
}

}  // namespace kavrel::bundle
