// Rebinding one imported function of a loaded module: the module then calls the hook instead of
// what the loader bound, while every other module of the process keeps calling the original.
#pragma once

#include <windows.h>

// Replaces the import address table entry of `function`, imported by `module` from `dll` (the
// name as the module's import table spells it; compared without regard to case), by `hook`.
// Returns the entry's former value, the function the loader bound, or null when the module does
// not import that function by name.
void* PatchImport(HMODULE module, const char* dll, const char* function, void* hook);
