// The full path of a file in the executable's own folder (the program folder).
#pragma once

#include "platform/types.h"

inline constexpr int kPathSize = 260; // characters of every path buffer, with the zero

// output: kPathSize characters. It receives the executable's drive and directory followed by
// fileName. When the executable's path cannot be read, or the result would not fit, the output
// is the empty text: a cut path would name some other file.
void GetModuleFilePath(const win::WCHAR* fileName, win::WCHAR* output);
