#pragma once

// Windows only. A DLL that a program loads by name is looked for beside the program first, and the
// program usually sits in a folder anyone can drop files into (Downloads, the temporary folder).
namespace kavrel::bundle {

// Makes every later load by name search the system folder alone, prefers the system folder's copy
// of a DLL to any other, and refuses images from a share. The first statement of each program's
// entry; its load-time imports are only the system's known DLLs, which never come from a search.
void restrict_dll_search_to_system_folder();

}  // namespace kavrel::bundle
