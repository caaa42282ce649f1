// The calls from other programs that change a flock, close, replace or open a document, or end the
// program. While the user is in a modal dialog, sheet or wizard (whose window may hold that very
// record or document), the program refuses them as busy rather than run them underneath it:
//   every put of a property (a record's, an address's, an event's, the document's, the criteria's,
//   the application's); the methods Add, AddDialog, Delete (records, addresses, events, lambings,
//   tuppings, lambs, criteria), Save, SaveAs, Close (the document, Documents), Open, Quit, a
//   report view's BindColumn and ResetColumns, the addresses' BrowseDialog, and Activate (the
//   document, a window).
// Reads answer as ever.
#pragma once

#include "platform/automation/com.h"

bool ChangesOrClosesDocuments(IDispatch* object, DISPID member, WORD flags);
