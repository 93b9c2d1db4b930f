# The hardening Debian builds its packages with (dpkg-buildflags with hardening=+all): stack protector,
# format checks, full RELRO with immediate binding, a position-independent executable and, where the
# optimiser runs, fortified library calls.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
# _FORTIFY_SOURCE does nothing without optimisation (and warns), and the sanitizers intercept the
# same library calls themselves.
if(NOT SANITIZE)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
