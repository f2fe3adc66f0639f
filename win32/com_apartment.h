#pragma once
// COM on the windows' thread, set up the first time something needs it: the shell's folder
// browser and ShellExecuteExW. Start-up itself needs no COM, so the first frame does not wait
// for it. Undone when the process ends normally.
namespace varnhold::win32 {

// A single-threaded apartment on the calling thread (the one thread that shows windows),
// once; later calls do nothing. Failure is left to the call that needed COM to report.
void ensure_com_apartment();

}  // namespace varnhold::win32
