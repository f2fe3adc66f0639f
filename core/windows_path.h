#pragma once
// What a Windows path is, decided without asking the system: whether a folder is named in
// full, and the extended-length form of a full path.
#include <string>

namespace varnhold {

// A drive letter with its root ("C:\Games", "d:/games") or a share ("\\server\share\..."),
// also in the extended-length forms "\\?\C:\..." and "\\?\UNC\server\share\...". Anything
// else ("Games\BF2", "\Games", "C:Games", a device such as "\\.\COM1") names a folder only
// relative to whatever folder or drive is current, which may be anyone's.
bool is_absolute_folder(const std::wstring& path);

// The "\\?\" form of a full path, which the file functions take up to 32767 characters long
// instead of MAX_PATH: forward slashes become backslashes and a run of backslashes one, as
// the system would have made them, since the extended form is passed on unchanged. A path
// that is not absolute, is already extended, or holds a "." or ".." step is returned as it
// was.
std::wstring extended_length_path(const std::wstring& path);

// Where a file that replaces `to` is written before it takes `to`'s place: beside it, so that the
// replacement is a rename within one folder and never a second copy across drives, and
// with `to`'s extension ("pr.varnhold-copy.exe"), since Windows decides by the extension
// whether a write under Program Files is redirected: the copy then goes where `to` goes.
std::wstring temporary_copy_path(const std::wstring& to);
// The name an older Varnhold gave the same temporary file; one may be left behind.
std::wstring old_temporary_copy_path(const std::wstring& to);

}  // namespace varnhold
