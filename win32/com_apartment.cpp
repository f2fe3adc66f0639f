#include "com_apartment.h"

#include <objbase.h>

namespace varnhold::win32 {

namespace {

class Apartment {
public:
    Apartment()
        : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~Apartment() {
        if (ok_) CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    bool ok_;
};

}  // namespace

void ensure_com_apartment() { static const Apartment apartment; }

}  // namespace varnhold::win32
