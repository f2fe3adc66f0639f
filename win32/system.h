#pragma once
#include <windows.h>

#include "core/ports.h"

namespace varnhold::win32 {

class Win32System final : public System {
public:
    // `owner` is read at each call, so it follows Win32Ports::set_owner.
    explicit Win32System(const HWND& owner) : owner_(owner) {}

    std::wstring roaming_app_data() override;
    ShellResult shell_open(const std::wstring& file, const std::wstring& parameters,
                           const std::wstring& directory) override;
    int screen_width() override;
    int screen_height() override;
    void exit_process(int code) override;
    std::wstring error_text(std::uint32_t code) override;
    std::wstring documents_folder() override;
    std::optional<std::string> unprotect_for_user(const std::string& protected_data,
                                                  const std::string& purpose) override;
    std::optional<std::string> protect_for_user(const std::string& data, const std::string& purpose,
                                                const std::wstring& description) override;
    bool program_running(const std::wstring& path) override;
    std::size_t first_program_running(const std::vector<std::wstring>& paths) override;
    std::wstring own_program_path() override;

private:
    const HWND& owner_;
};

// The system error code for a ShellExecute result of 32 or less.
DWORD error_from_shell_result(INT_PTR result);

}  // namespace varnhold::win32
