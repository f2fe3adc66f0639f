#pragma once
// The small box that asks for a server's password before a join: a masked edit, "Remember
// for this server", OK and Cancel. The password rule's refusal shows in the box itself, so
// the player can correct the password without starting over.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "core/language.h"

namespace varnhold::ui {

struct PasswordAnswer {
    std::wstring password;
    bool remember = false;
};

// Why a password cannot be used, in a sentence; empty when it can.
using PasswordCheck = std::function<std::wstring(const std::wstring&)>;

// Overwrites a clear password and empties it; for every copy, as soon as it has been used.
inline void wipe_password(std::wstring& password) {
    if (!password.empty()) SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
    password.clear();
}

// Modal over `owner`. `offered`: a remembered password, put in the box (masked) with
// Remember ticked. None when the player cancels.
std::optional<PasswordAnswer> ask_server_password(HINSTANCE instance, HWND owner, Lang lang,
                                                  const std::wstring& server_name, const std::wstring& offered,
                                                  const PasswordCheck& check);

}  // namespace varnhold::ui
