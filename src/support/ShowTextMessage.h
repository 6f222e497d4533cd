// A message box whose caption is the application title and whose text is a keyed text, both
// looked up in the given text manager (the one the start-up creates on setting.ini's "Daemon").
#pragma once

#include "platform/types.h"

class CTextMgr;

// 1 when the user answers OK or Yes; 0 for Cancel, No, closing the box or a box that failed.
// Caption and text are shown with at most 259 characters each.
int ShowTextMessage(CTextMgr& textMgr, const win::WCHAR* textKey, win::UINT style);
