/*
 * Turns the list included from case_list.inc into one table of cases, which can be searched by
 * name and compared with a list of registered names. Table rows inside a case go through run_row,
 * which keeps an Abort within the row that threw it, so the caller's loop goes on.
 */
#include "tests/e2e/case.h"

#include <set>

namespace varnhold::e2e {

using namespace varnhold::testing;

std::wstring g_row_filter;

void run_row(const std::wstring& name, const std::function<void()>& body) {
    if (!g_row_filter.empty() && name.find(g_row_filter) == std::wstring::npos) return;
    say(L"-- " + name);
    try {
        body();
    } catch (const Abort&) {
        say(L"     (row stopped here)");
    }
}
const std::vector<Case>& all_cases() {
    static const std::vector<Case> list = {
#define E2E_LISTED(function, name, width, height, dpi) {name, width, height, cases::function, dpi},
#include "case_list.inc"
#undef E2E_LISTED
    };
    return list;
}

const Case* find_case(const std::wstring& name) {
    for (const Case& cs : all_cases())
        if (name == cs.name) return &cs;
    return nullptr;
}

int check_case_list(const std::wstring& registered) {
    std::set<std::wstring> names;
    // Empty parts are skipped, so "a,,b" gives the names a and b.
    for (std::size_t at = 0; at <= registered.size();) {
        std::size_t end = registered.find(L',', at);
        if (end == std::wstring::npos) end = registered.size();
        if (end > at) names.insert(registered.substr(at, end - at));
        at = end + 1;
    }
    Check check;
    // Erasing the names found leaves in the set those registered without a case here.
    for (const Case& cs : all_cases())
        check.that(names.erase(cs.name) == 1, std::wstring(L"case ") + cs.name + L" is registered with ctest");
    for (const auto& extra : names) check.that(false, L"registered case " + extra + L" exists in the driver");
    return check.failures() ? 1 : 0;
}

}  // namespace varnhold::e2e
