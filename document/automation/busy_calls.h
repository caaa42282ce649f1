// The calls from other programs that close, replace or open a document or end the program. While
// the user is in a modal dialog, sheet or wizard (whose window may hold that very document), the
// program refuses them as busy rather than run them underneath it:
//   Application.Quit; Documents.Add, Documents.Open, Documents.Close; Document.Close; a put of
//   Document.XML (it replaces the flock's contents).
#pragma once

#include "platform/automation/com.h"

bool ClosesOrOpensDocuments(IDispatch* object, DISPID member, WORD flags);
