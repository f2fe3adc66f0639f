#pragma once
// Before a window that the player must answer appears above another.
#include <windows.h>

namespace varnhold {

// Takes in the input that has reached this thread but not its queue yet, before a box or a
// dialog is shown above a window of ours.
//
// Under Wine, the X server's reports of the pointer (a crossing or a move over one of our
// windows) are read only when the thread next waits for a message, and each one raises
// the window it names above whatever covers that point, to match the X stacking it was
// made in. A report made while the pointer lay on a tile, still unread when that tile's
// click opens a box over the same point, would raise the disabled main window above its
// own box: a box the player cannot click. A wait of no time reads such reports now, while
// they can only restack what is already in front. Windows keeps an owned window above its
// owner whatever comes, and the call costs nothing there.
inline void take_in_pending_input() {
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace varnhold
