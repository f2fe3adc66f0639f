#pragma once
// What a case is: a function named in cases.txt, the screen it is written for, and the
// Context it works in. Each case file defines its cases with E2E_CASE(area, name).
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/machine.h"
#include "tests/support/check.h"

namespace varnhold::e2e {

struct Context {
    Paths paths;
    std::wstring game = L"C:\\game";
    testing::Check check;

    std::wstring stub_log() const { return game + L"\\varnhold_stub.log"; }
};

// Set by --row: only the table rows whose name contains it run (for debugging one row).
extern std::wstring g_row_filter;

// One row of a table of cases: a row that cannot go on does not stop the rows after it.
void run_row(const std::wstring& name, const std::function<void()>& body);

// One function for each line of cases.txt, which the build turns into case_list.inc. A case
// file that defines a case missing from the list does not compile ("should have been
// declared inside"), and a listed case that no file defines does not link.
namespace cases {
#define E2E_LISTED(function, name, width, height, dpi) void function(Context& c);
#include "case_list.inc"
#undef E2E_LISTED
}  // namespace cases

// Defines the case area.name of cases.txt; its body works with `Context& c`.
#define E2E_CASE(area, name) void ::varnhold::e2e::cases::area##_##name(::varnhold::e2e::Context& c)

struct Case {
    const wchar_t* name;
    int width, height;  // the screen the case is written for
    void (*run)(Context&);
    int dpi;            // and its pixel density
};

// The cases in the order of cases.txt.
const std::vector<Case>& all_cases();
const Case* find_case(const std::wstring& name);

// The ctest tests of the host build name the cases of one cases.txt; a Windows build made
// from another would run cases that are not there or miss some. `registered` is the host
// build's list, comma-separated. 0 when both name the same cases.
int check_case_list(const std::wstring& registered);

}  // namespace varnhold::e2e
