#pragma once
// The port box: an edit control that never holds anything but digits.
#include <windows.h>

namespace varnhold::ui {

// Filters what is typed, pasted or set into `edit`, which holds at most `max_length`
// characters (0: no limit).
void make_digits_only(HWND edit, int max_length);

// Last guard of the box, for text that reaches the edit control without passing its filter
// (an input method inserts its result directly): full-width digits become ASCII ones,
// anything else but digits is dropped.
void keep_only_digits(HWND edit, int max_length);

}  // namespace varnhold::ui
