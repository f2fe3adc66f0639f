# The one place that says how every Windows program and library of the project is built:
# the Windows API's definitions and the C and C++ runtime. Linked by each Windows target.
add_library(varnhold_windows INTERFACE)
# UTF-16 throughout. Declarations up to Windows 10, for the density messages and functions;
# everything newer than Vista is looked up at run time, so the program still starts there.
target_compile_definitions(varnhold_windows INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
if(MINGW)
  # wWinMain / wmain entry points, and the runtime linked in: nothing to carry beside a
  # program (the launcher, or a stub copied into a game folder).
  target_compile_options(varnhold_windows INTERFACE -municode)
  target_link_options(varnhold_windows INTERFACE -municode -static -static-libgcc -static-libstdc++)
endif()
# MSVC: the static runtime for every target is CMAKE_MSVC_RUNTIME_LIBRARY, set once at the top.
