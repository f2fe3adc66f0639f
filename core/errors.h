#pragma once
// The only exceptions the launcher throws. They stop the start-up sequence (or the
// language dialog's OK) and are shown to the player in an error box; nothing else
// crosses from core/ into the window code as an exception.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace varnhold {

class LauncherError : public std::runtime_error {
public:
    explicit LauncherError(std::wstring message)
        : std::runtime_error("varnhold error"), message_(std::move(message)) {}
    // The full text for the error box: what failed, where, and what to do.
    const std::wstring& message() const { return message_; }

private:
    std::wstring message_;
};

// Settings file input/output failure. `code` is the system error code of the failing
// call, or one of the two codes of our own below.
class SettingsIoError : public LauncherError {
public:
    static constexpr std::uint32_t kShortRead = 100;
    static constexpr std::uint32_t kShortWrite = 101;

    // `action` is what was being done ("read", "write", ...), `reason` the system's words.
    SettingsIoError(std::uint32_t code, std::wstring file, const std::wstring& action,
                    const std::wstring& reason);
    std::uint32_t code() const { return code_; }
    const std::wstring& file() const { return file_; }
    // The same failure told of `file`: the player knows the settings file, not the
    // temporary file beside it that a new one is written to first.
    SettingsIoError told_of(const std::wstring& file) const {
        return SettingsIoError(code_, file, action_, reason_);
    }

private:
    std::uint32_t code_;
    std::wstring file_;
    std::wstring action_;
    std::wstring reason_;
};

// The game's registry value exists but is not a string (damaged or foreign install).
class RegistryTypeError : public LauncherError {
public:
    RegistryTypeError(std::wstring key, std::wstring value, std::uint32_t type);
};

}  // namespace varnhold
