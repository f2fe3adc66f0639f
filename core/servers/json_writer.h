#pragma once
// A small JSON writer for what the program writes itself (the export, the last good list):
// commas and escapes kept right by construction. Reading JSON is RapidJSON's; its writer is
// not used because its first write does pointer arithmetic on a null buffer, which the
// sanitizers rightly stop. Pure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold {

class JsonWriter {
public:
    void start_object() { open('{'); }
    void end_object() { close('}'); }
    void start_array() { open('['); }
    void end_array() { close(']'); }
    // An object's key; the value written next belongs to it.
    void key(std::string_view name);
    // `utf8` must be valid UTF-8 (utf8_from_text makes it so); quotes, backslashes and
    // control characters are escaped.
    void string(std::string_view utf8);
    void integer(std::int64_t value);
    void boolean(bool value);
    void null();
    const std::string& text() const { return out_; }

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);

    std::string out_;
    std::vector<bool> has_items_;  // per open object or array
    bool after_key_ = false;
};

}  // namespace varnhold
