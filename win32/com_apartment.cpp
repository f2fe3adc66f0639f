#include "win32/com_apartment.h"

#include "common/win32_handles.h"

namespace varnhold::win32 {

// A function-local static: made on the first call, on the thread that shows the windows
// (the only one that calls the ports), and undone when the process ends normally.
void ensure_com_apartment() { static const ComApartment apartment; }

}  // namespace varnhold::win32
