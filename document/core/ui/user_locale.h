// The program's one locale: the C library's (the "%x" dates of texts and lists, month names, sorting)
// and wx's (the date pickers read and show dates by it) both taken from the user's environment.
// Called once before the first window, so that a date typed in a picker means what the texts show.
#pragma once

// False when the environment names a locale the system lacks; the C locale is used then.
bool CvlUseUserLocale();
