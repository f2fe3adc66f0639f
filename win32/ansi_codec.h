#pragma once
#include <windows.h>

#include "core/ports.h"

namespace varnhold::win32 {

// The system's ANSI code page (CP_ACP), which may be UTF-8 where the user opted in.
class Win32AnsiCodec final : public AnsiCodec {
public:
    std::string encode(const std::wstring& text, bool* lossy) override;
    std::wstring decode(const std::string& bytes) override;
    bool is_lead_byte(unsigned char byte) override;
    std::uint32_t code_page() override;
};

}  // namespace varnhold::win32
