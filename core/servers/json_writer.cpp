#include "core/servers/json_writer.h"

#include <charconv>

namespace varnhold {

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!has_items_.empty()) {
        if (has_items_.back()) out_ += ',';
        has_items_.back() = true;
    }
}

void JsonWriter::open(char bracket) {
    before_value();
    out_ += bracket;
    has_items_.push_back(false);
}

void JsonWriter::close(char bracket) {
    out_ += bracket;
    if (!has_items_.empty()) has_items_.pop_back();
}

void JsonWriter::key(std::string_view name) {
    string(name);
    out_ += ':';
    after_key_ = true;
}

void JsonWriter::string(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    before_value();
    out_ += '"';
    // Runs that need no escape go in whole.
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c != '"' && c != '\\' && c >= 0x20) continue;
        out_.append(utf8, plain_from, i - plain_from);
        plain_from = i + 1;
        if (c == '"' || c == '\\') {
            out_ += '\\';
            out_ += static_cast<char>(c);
        } else {
            out_ += "\\u00";
            out_ += kHex[c >> 4];
            out_ += kHex[c & 15];
        }
    }
    out_.append(utf8, plain_from, utf8.size() - plain_from);
    out_ += '"';
}

void JsonWriter::integer(std::int64_t value) {
    before_value();
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, written.ptr);
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

}  // namespace varnhold
